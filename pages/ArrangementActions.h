#pragma once
// The actions on a list of arrangements, as the calendar's day list and the
// progress list offer them: the four statuses after "申请中" (each after the
// conflict test), a new arrangement, editing and deleting the selected one,
// with the shared pictures. The list's popup shows the row items only while a
// row is selected; the page's own popup serves until a main window hands over
// its one. What the actions do to one arrangement is here too, so the pages
// and the arrangement page ask and store alike.
#include "PendingRecords.h"

#include <QIcon>
#include <QList>
#include <QObject>
#include <functional>

class QAction;
class QMenu;
class QPoint;
class QWidget;

class ArrangementActions : public QObject {
  Q_OBJECT

public:
  // Owner: the page, which owns the actions and the popup (MenuName is the
  // popup's object name). HasSelection answers whether a row is selected.
  ArrangementActions(QWidget* Owner, const char* MenuName, std::function<bool()> HasSelection);

  // In the popup's order: the statuses 1..4, new, edit, delete.
  QList<QAction*> Actions() const;
  bool HasSelection() const { return hasSelection_(); }
  // The popup the list shows; null gives back the page's own.
  void SetMenu(QMenu* menu);
  void Popup(const QPoint& GlobalPos);
  // The pictures of the actions: Icon(i + 1) for action i (the shared list's
  // 1..4 statuses, 5 new, 6 edit, 7 delete).
  void SetIcons(const std::function<QIcon(int)>& Icon);

  // The conflict test of an arrangement about to be stored (ExcludeID > 0
  // leaves the edited one out): true when it may be stored. Else the user is
  // told why: an identical arrangement exists, or the test could not be read
  // (which never counts as free).
  static bool CheckFree(int ExcludeID, int ClassID, int ExperimentID, int Session, int LabID, double ExperimentDate);
  // One arrangement to StatusID with Today as its status date, after the
  // conflict test; a conflict is told to the user as CheckFree tells it.
  static TArrangementWrite SetStatus(int ArrangeExperimentID, int StatusID, const QDate& Today);
  // Asks whether to delete the arrangement of ClassName on Date (as the list
  // shows it) titled Title; true when the user answered yes.
  static bool ConfirmDelete(const QString& ClassName, const QString& Date, const QString& Title);

  QAction* acApply = nullptr;
  QAction* acPreparing = nullptr;
  QAction* acPrepared = nullptr;
  QAction* acFinish = nullptr;
  QAction* acAdd = nullptr;
  QAction* acEdit = nullptr;
  QAction* acDelete = nullptr;

signals:
  // StatusID 1..4.
  void StatusChosen(int StatusID);
  void AddChosen();
  void EditChosen();
  void DeleteChosen();

private:
  std::function<bool()> hasSelection_;
  QMenu* ownMenu_ = nullptr;
  QMenu* menu_ = nullptr;
};
