/*
 * Builds the seven actions for a list of arrangements and holds the questions and writes that go
 * with them. The constructor turns each action's trigger into a signal, so the receiver decides
 * what happens; the static CheckFree, SetStatus and ConfirmDelete do the asking and storing
 * without an instance. Actions() fixes one order that the popup and SetIcons both build on.
 * TellTaken and TellUnchecked give a conflict the same wording in CheckFree and SetStatus.
 */
#include "ArrangementActions.h"

#include "DatabaseSharedState.h"
#include "DialogService.h"
#include "TDBVeltrano.h"
#include "VeltranoClass.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

ArrangementActions::ArrangementActions(QWidget* Owner, const char* MenuName, std::function<bool()> HasSelection)
    : QObject(Owner), hasSelection_(std::move(HasSelection))
{
  setObjectName(QStringLiteral("alHome"));
  // Stores the new action in the member and hands it back, so that connect can take it directly.
  auto action = [Owner](QAction*& target, const char* name, const QString& caption) {
    target = new QAction(caption, Owner);
    target->setObjectName(QLatin1String(name));
    return target;
  };
  const std::pair<QAction**, const char*> statuses[] = {
      {&acApply, "acApply"}, {&acPreparing, "acPreparing"}, {&acPrepared, "acPrepared"}, {&acFinish, "acFinish"}};
  // Status numbers start at 1 and the table at 0: s = 2 takes acPreparing and emits
  // StatusChosen(2).
  for (int s = 1; s <= 4; ++s)
    connect(action(*statuses[s - 1].first, statuses[s - 1].second, StatusName(s)), &QAction::triggered, this,
            [this, s] { emit StatusChosen(s); });
  connect(action(acAdd, "acAdd", QStringLiteral("新建实验")), &QAction::triggered, this,
          &ArrangementActions::AddChosen);
  connect(action(acEdit, "acEdit", QStringLiteral("编辑实验")), &QAction::triggered, this,
          &ArrangementActions::EditChosen);
  connect(action(acDelete, "acDelete", QStringLiteral("删除实验")), &QAction::triggered, this,
          &ArrangementActions::DeleteChosen);

  // The page's own popup, until the main window hands over its one.
  ownMenu_ = new QMenu(Owner);
  ownMenu_->setObjectName(QLatin1String(MenuName));
  ownMenu_->addActions(Actions());
  connect(ownMenu_, &QMenu::aboutToShow, this, [this] {
    // this-> is needed: the constructor's parameter has the same name and was already moved into
    // hasSelection_.
    const bool row = this->HasSelection();
    for (QAction* a : Actions())
      a->setVisible(a == acAdd || row);
  });
  // Visibility belongs to the action, not to the menu, so without this the row items would stay
  // hidden wherever else these actions are shown.
  connect(ownMenu_, &QMenu::aboutToHide, this, [this] {
    for (QAction* a : Actions())
      a->setVisible(true);
  });
  menu_ = ownMenu_;
}

QList<QAction*> ArrangementActions::Actions() const
{
  return {acApply, acPreparing, acPrepared, acFinish, acAdd, acEdit, acDelete};
}

// The menu is kept as a bare pointer: call this with null before a menu handed over here is
// destroyed.
void ArrangementActions::SetMenu(QMenu* menu) { menu_ = menu ? menu : ownMenu_; }

void ArrangementActions::Popup(const QPoint& GlobalPos)
{
  if (menu_)
    menu_->popup(GlobalPos);
}

void ArrangementActions::SetIcons(const std::function<QIcon(int)>& Icon)
{
  const QList<QAction*> actions = Actions();
  // Depends on the order in Actions(): acAdd at index 4 gets picture 5.
  for (int i = 0; i < actions.size(); ++i)
    actions[i]->setIcon(Icon(i + 1));
}

namespace {

void TellTaken() { MsgDialog(QStringLiteral("实验已经安排。"), TMsgDlgType::mtWarning, TMsgDlgButtons::mbOK); }

void TellUnchecked()
{
  MsgDialog(QStringLiteral("无法检查实验安排是否冲突，未保存。"), TMsgDlgType::mtError, TMsgDlgButtons::mbOK);
}

} // namespace

bool ArrangementActions::CheckFree(int ExcludeID, int ClassID, int ExperimentID, int Session, int LabID,
                                   double ExperimentDate)
{
  TDBVeltrano* db = DataModule::MainDB;
  if (!db)
    return false;
  switch (db->CheckArrangement(ExcludeID, ClassID, ExperimentID, Session, LabID, ExperimentDate)) {
  case TDBVeltrano::TArrangementCheck::acFree:
    return true;
  case TDBVeltrano::TArrangementCheck::acTaken:
    TellTaken();
    return false;
  case TDBVeltrano::TArrangementCheck::acFailed:
    TellUnchecked();
    return false;
  }
  // Reached only by a value outside the three cases, which counts as not free.
  return false;
}

TArrangementWrite ArrangementActions::SetStatus(int ArrangeExperimentID, int StatusID, const QDate& Today)
{
  TDBVeltrano* db = DataModule::MainDB;
  if (!db || ArrangeExperimentID <= 0)
    return TArrangementWrite::awMissing;
  const TArrangementWrite outcome = db->SetArrangementStatus(ArrangeExperimentID, StatusID, Today);
  if (outcome == TArrangementWrite::awTaken)
    TellTaken();
  else if (outcome == TArrangementWrite::awUnchecked)
    TellUnchecked();
  // Other outcomes, awMissing among them, go back to the caller without a message.
  return outcome;
}

bool ArrangementActions::ConfirmDelete(const QString& ClassName, const QString& Date, const QString& Title)
{
  const QString question = QStringLiteral("确定删除") + ClassName + QStringLiteral("安排于") + Date +
                           QStringLiteral("的实验【") + Title + QStringLiteral("】？");
  // Whatever else the box returns counts as no.
  return MsgDialog(question, TMsgDlgType::mtWarning, TMsgDlgButtons::mbYesNo) == TModalResult::mrYes;
}
