#pragma once
// The progress page: the arrangements of one school year and term, or of one
// week of it, under grade, type and place filters, in five status tabs whose
// captions count them. From the list an arrangement moves to another status
// (after the conflict test), is added or edited through the arrangement
// dialog, or is deleted.
#include "FilterBar.h"
#include "TArrangementListPage.h"

#include <QList>
#include <QWidget>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTabBar;
class QTableView;
class QToolBar;
class TImageList;
class TPendingGrid;
namespace ArrangementList {
class Model;
}

class TfrmPending : public QWidget, public TArrangementListPage {
  Q_OBJECT

public:
  // Creating the page runs Reset: its lists and counts stand before it is shown.
  explicit TfrmPending(QWidget* parent = nullptr);
  ~TfrmPending() override;

  void LoadSchoolYears();
  void LoadLabs();
  // Rebuilds the page: lists, filters, tabs and the term that contains today.
  void Reset();
  // Loads again with the current filters and shows the selected tab's list.
  void Refresh();

  // Handlers.
  void selSchoolYearChange();
  void selTermChange();
  void FilterChange();
  void btnSearchClick() { Refresh(); }
  void tcStatusChange(int index);
  void acApplyExecute() { SetStatus(1); }
  void acPreparingExecute() { SetStatus(2); }
  void acPreparedExecute() { SetStatus(3); }
  void acFinishExecute() { SetStatus(4); }
  void acAddExecute() { OpenArrangeDialog(false, 0); }
  void acEditExecute();
  void acDeleteExecute();

  // For the main window: its popup binds its items to these actions, in their
  // order, and shows the row items only while a row is selected.
  ArrangementActions& ListActions() override { return *actions_; }
  void SetStatusImages(const TImageList* images) override;
  void SetArrangeDialog(TArrangeDialogRunner runner) override { arrangeDialog_ = std::move(runner); }

  const TPendingGrid* PendingGrid() const { return FPendingGrid.get(); }

signals:
  // Arrangements were changed here: the calendar reloads its grid.
  void ArrangementsChanged();

private:
  void CreateComponents();
  void Query(bool AutoTerm);
  void ShowStatusList(int TabIndex);
  // The week list of the selected year and term; Refresh afterwards unless resetting.
  void LoadWeeks();
  void SetStatus(int StatusID);
  void OpenArrangeDialog(bool IsEdit, int ArrangeExperimentID);
  QIcon StatusIcon(int index) const;
  void ApplyImages();
  int SelectedRow() const;

  QToolBar* tbPending = nullptr;
  TFilterBar filters_;
  QLabel* lblWeek = nullptr;
  QComboBox* selWeek = nullptr;
  QTabBar* tcStatus = nullptr;
  QTableView* lvPending = nullptr;
  ArrangementList::Model* pendingModel_ = nullptr;
  ArrangementActions* actions_ = nullptr;

  bool FResetting = false;
  std::unique_ptr<TPendingGrid> FPendingGrid;
  bool FRefreshing = false;
  // The lists are being filled: their change handlers wait.
  bool filling_ = false;
  const TImageList* statusImages_ = nullptr;
  std::unique_ptr<TImageList> ownImages_; // until the shared ones are handed over
  TArrangeDialogRunner arrangeDialog_;
};
