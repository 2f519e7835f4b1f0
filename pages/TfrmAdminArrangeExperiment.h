#pragma once
// The arrangement page: every arrangement (table ArrangeExperiment) in a grid,
// filtered by school year and term, term of the experiment, type and status,
// with the pickers that fill an arrangement's experiment, class, place and
// staff, its checks and conflict test, the detail box with the notice button,
// and three tool-bar actions: a new arrangement through the arrangement
// dialog, deleting a whole group and setting a group's status. After every
// change of arrangements the calendar and the progress page reload (the main
// window connects them to ArrangementsChanged), and so does this page.
#include "ArrangeRecords.h"
#include "TfrmDBAdmin.h"

class QAction;
class QComboBox;
class QToolButton;

class TfrmAdminArrangeExperiment : public TfrmDBAdmin {
  Q_OBJECT
public:
  explicit TfrmAdminArrangeExperiment(QWidget* parent = nullptr);

  static TPageDescriptor MakeDescriptor();

  // Refills the school-year filter ("不限" and the years, newest first) and chooses "不限".
  void LoadSchoolYears();
  // The term lists for the school type and the year list, after a clear or a restore.
  void LoadSchoolLists() override;
  // Loads the arrangement of a stored key into FDetail and the detail box.
  void ShowDetail(int key);
  // True when the page holds no edit or unsubmitted change; else shows why not.
  bool RequireBrowse();
  // Reloads the calendar and the progress page, then this page with its filters.
  void RefreshAll();

  // Handlers.
  void acAddsExecute();
  void acDelsExecute();
  void acSetStatusExecute();
  void btnOuputClick();

  // The arrangement the detail box shows; the notice is made from it.
  TArrangeExperimentData FDetail;

  QComboBox* selSchoolYear = nullptr;
  QComboBox* selTermEx = nullptr;
  QComboBox* sesTerm = nullptr;
  QComboBox* sesType = nullptr;
  QComboBox* sesStatus = nullptr;
  QAction* acAdds = nullptr;
  QAction* acDels = nullptr;
  QAction* acSetStatus = nullptr;
  QToolButton* btnAdds = nullptr;
  QToolButton* btnDels = nullptr;
  QToolButton* btnSetStatus = nullptr;
  QToolButton* btnOuput = nullptr;

signals:
  // Arrangements were stored, deleted or changed here.
  void ArrangementsChanged();

private:
  QAction* AddToolBarAction(const char* name, const char* button, const QString& caption, int picture);

  bool refreshingAll_ = false;
};
