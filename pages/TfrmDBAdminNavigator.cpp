// The navigator, its actions and the shared popup menu's items that follow them.
#include "TfrmDBAdmin.h"

#include "TImageList.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QToolButton>

#include <algorithm>

namespace {

// Goes null by itself when the menu is destroyed, so code here tests it before use. sharedImages
// below is a plain pointer without that protection: the image list has to stay alive while pages
// can still read it.
QPointer<QMenu> sharedMenu;
const TImageList* sharedImages = nullptr;
// The page whose actions the shared menu's items run.
QPointer<TfrmDBAdmin> menuOwner;

struct TNavInfo {
  const char* Button;
  const char* Action;
  const char* Caption;
  int Image;
};

// The row order must match the values of TNavButton. CreateActions stores row i in actions_[i] and
// then reads the same array by enum value, so swapping two rows would put one button's caption and
// image on another's command. Captions are UTF-8 and go through fromUtf8.
const TNavInfo NavInfo[TfrmDBAdmin::NavButtonCount] = {
    {"navDBAdminFirst", "acDBadminFirst", "首页", 0},
    {"navDBAdminPriorPage", "acDBadminPriorPage", "上一页", 2},
    {"navDBAdminPrior", "acDBadminPrior", "上一条", 4},
    {"navDBAdminNext", "acDBadminNext", "下一条", 6},
    {"navDBAdminNextPage", "acDBadminNextPage", "下一页", 8},
    {"navDBAdminLast", "acDBadminLast", "末页", 10},
    {"navDBAdminInsert", "acDBadminInsert", "新增", 12},
    {"navDBAdminDelete", "acDBadminDelete", "删除", 14},
    {"navDBAdminEdit", "acDBadminEdit", "编辑", 16},
    {"navDBAdminPost", "acDBadminPost", "提交", 18},
    {"navDBAdminCancel", "acDBadminCancel", "取消", 20},
    {"navDBAdminRefresh", "acDBadminRefresh", "更新", 22},
};

// The shared menu's items and the navigator button each follows.
const std::pair<const char*, TfrmDBAdmin::TNavButton> MenuItems[] = {
    {"mnuDBadminPriorPage", TfrmDBAdmin::nbPriorPage}, {"mnuDBadminNextPage", TfrmDBAdmin::nbNextPage},
    {"mnuDBadminInsert", TfrmDBAdmin::nbInsert},       {"mnuDBadminDelete", TfrmDBAdmin::nbDelete},
    {"mnuDBadminEdit", TfrmDBAdmin::nbEdit},           {"mnuDBadminPost", TfrmDBAdmin::nbPost},
    {"mnuDBadminCancel", TfrmDBAdmin::nbCancel},       {"mnuDBadminRefresh", TfrmDBAdmin::nbRefresh},
};

// Gives null both when the menu is gone and when it has no item of that name, so a menu that lacks
// some items still works: callers skip the missing ones.
QAction* MenuItem(const char* name)
{
  return sharedMenu ? sharedMenu->findChild<QAction*>(QLatin1String(name)) : nullptr;
}

} // namespace

// Call this before pages are built. CreateActions reads the image list once per page, so actions
// made earlier keep no icon, while the menu is looked up again at each use.
void TfrmDBAdmin::SetShared(QMenu* mnuDBAdmin, const TImageList* ilNav)
{
  sharedMenu = mnuDBAdmin;
  sharedImages = ilNav;
}

const TImageList* TfrmDBAdmin::SharedImages() { return sharedImages; }

// Must run before CreateNavigator, which copies icons from actions_ and connects its buttons to
// them. The actions are children of the page and are deleted with it.
void TfrmDBAdmin::CreateActions()
{
  for (int i = 0; i < NavButtonCount; ++i) {
    auto* action = new QAction(QString::fromUtf8(NavInfo[i].Caption), this);
    action->setObjectName(QLatin1String(NavInfo[i].Action));
    if (sharedImages)
      action->setIcon(sharedImages->Icon(NavInfo[i].Image));
    actions_[size_t(i)] = action;
  }
  acDBadminFirst = actions_[nbFirst];
  acDBadminPriorPage = actions_[nbPriorPage];
  acDBadminPrior = actions_[nbPrior];
  acDBadminNext = actions_[nbNext];
  acDBadminNextPage = actions_[nbNextPage];
  acDBadminLast = actions_[nbLast];
  acDBadminInsert = actions_[nbInsert];
  acDBadminDelete = actions_[nbDelete];
  acDBadminEdit = actions_[nbEdit];
  acDBadminPost = actions_[nbPost];
  acDBadminCancel = actions_[nbCancel];
  acDBadminRefresh = actions_[nbRefresh];

  // What is typed in an open cell editor is written before any move.
  connect(acDBadminFirst, &QAction::triggered, this, [this] {
    // When CommitEditor returns false the move is dropped and the current row stays, so the other
    // five moves test it in the same way.
    if (CommitEditor())
      ClientDataSet.First();
  });
  connect(acDBadminPriorPage, &QAction::triggered, this, [this] {
    if (CommitEditor())
      MovePage(-1);
  });
  connect(acDBadminPrior, &QAction::triggered, this, [this] {
    if (CommitEditor())
      ClientDataSet.Prior();
  });
  connect(acDBadminNext, &QAction::triggered, this, [this] {
    if (CommitEditor())
      ClientDataSet.Next();
  });
  connect(acDBadminNextPage, &QAction::triggered, this, [this] {
    if (CommitEditor())
      MovePage(1);
  });
  connect(acDBadminLast, &QAction::triggered, this, [this] {
    if (CommitEditor())
      ClientDataSet.Last();
  });
  connect(acDBadminInsert, &QAction::triggered, this, &TfrmDBAdmin::acDBadminInsertExecute);
  connect(acDBadminDelete, &QAction::triggered, this, &TfrmDBAdmin::acDBadminDeleteExecute);
  connect(acDBadminEdit, &QAction::triggered, this, &TfrmDBAdmin::acDBadminEditExecute);
  connect(acDBadminPost, &QAction::triggered, this, &TfrmDBAdmin::acDBadminPostExecute);
  connect(acDBadminCancel, &QAction::triggered, this, &TfrmDBAdmin::acDBadminCancelExecute);
  connect(acDBadminRefresh, &QAction::triggered, this, &TfrmDBAdmin::acDBadminRefreshExecute);
}

// Builds the button row over the actions that CreateActions made. The buttons hold no logic of
// their own: a click triggers the action, and the action's enabled state is copied back to the
// button.
QWidget* TfrmDBAdmin::CreateNavigator()
{
  Panel = new QWidget(this);
  Panel->setObjectName(QStringLiteral("Panel"));
  Panel->setFixedHeight(41);
  auto* panelLayout = new QHBoxLayout(Panel);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  navDBAdmin = new QWidget(Panel);
  navDBAdmin->setObjectName(QStringLiteral("navDBAdmin"));
  auto* navLayout = new QHBoxLayout(navDBAdmin);
  navLayout->setContentsMargins(0, 0, 0, 0);
  navLayout->setSpacing(0);
  for (int i = 0; i < NavButtonCount; ++i) {
    auto* button = new QToolButton(navDBAdmin);
    button->setObjectName(QLatin1String(NavInfo[i].Button));
    button->setText(QString::fromUtf8(NavInfo[i].Caption));
    button->setIcon(actions_[size_t(i)]->icon());
    button->setIconSize(QSize(20, 20));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setFixedSize(50, 40);
    button->setAutoRaise(true);
    QAction* action = actions_[size_t(i)];
    connect(button, &QToolButton::clicked, action, &QAction::trigger);
    // QAction::changed fires for a change to any property, so the handler reads the enabled state
    // again. Passing the button as context ends the connection when the button is destroyed.
    connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
    nav_[size_t(i)] = button;
    navLayout->addWidget(button);
  }
  panelLayout->addWidget(navDBAdmin);
  panelLayout->addStretch(1);
  return Panel;
}

// Opens the menu just for the page its items are wired to; on another page they would run the
// owner's actions. The position arrives in viewport coordinates, hence the mapping from the
// viewport and not from the grid.
void TfrmDBAdmin::DBGridContextMenu(const QPoint& pos)
{
  if (!readOnly_ && sharedMenu && menuOwner == this)
    sharedMenu->popup(DBGrid->viewport()->mapToGlobal(pos));
}

// Puts the navigator in its starting state for a read-only or an editable page, and in the second
// case takes over the shared menu. OpenData calls it before the rows are opened, so moves, delete,
// edit, post and cancel start disabled.
void TfrmDBAdmin::SetupNavigator(bool ReadOnly)
{
  for (int b : {nbFirst, nbPriorPage, nbPrior, nbNext, nbNextPage, nbLast, nbDelete, nbEdit, nbPost, nbCancel})
    NavAction(TNavButton(b))->setEnabled(false);
  acDBadminInsert->setEnabled(true);
  acDBadminRefresh->setEnabled(true);
  readOnly_ = ReadOnly;
  if (ReadOnly) {
    ClientDataSet.SetReadOnly(true);
    for (int b : {nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh})
      NavButton(TNavButton(b))->setVisible(false);
    DBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  } else {
    ClientDataSet.SetReadOnly(false);
    for (int b : {nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh})
      NavButton(TNavButton(b))->setVisible(true);
    // A read-only page skips this block, so the menu stays wired to the page that had it before.
    if (sharedMenu) {
      for (const auto& [name, button] : MenuItems) {
        QAction* item = MenuItem(name);
        if (!item)
          continue;
        if (menuOwner)
          QObject::disconnect(menuOwner->NavAction(button), nullptr, item, nullptr);
        // Drops every receiver of the item's triggered signal before the new one is added. Without
        // this, a second SetupNavigator on the same page would make one click on the insert item
        // insert twice, and after a change of owner the former page would act as well.
        QObject::disconnect(item, &QAction::triggered, nullptr, nullptr);
        QAction* action = NavAction(button);
        // Text and icon are copied once, here; a later change to the action's caption does not
        // reach the menu item until the next SetupNavigator.
        item->setText(action->text());
        item->setIcon(action->icon());
        connect(item, &QAction::triggered, action, &QAction::trigger);
      }
      menuOwner = this;
    }
  }
  SyncMenuItems();
}

// Shows the menu items whose actions are enabled and hides the others, so the menu offers just
// what can be done now. Items are hidden, not greyed.
void TfrmDBAdmin::SyncMenuItems()
{
  if (ClientDataSet.ReadOnly() || readOnly_)
    return;
  for (const auto& [name, button] : MenuItems)
    if (QAction* item = MenuItem(name))
      item->setVisible(NavAction(button)->isEnabled());
}

// Switches post and cancel together. The actions change on any page, but the menu items follow
// just when this page owns the menu and is not read-only.
void TfrmDBAdmin::EnablePostCancel(bool on)
{
  acDBadminPost->setEnabled(on);
  acDBadminCancel->setEnabled(on);
  for (const char* name : {"mnuDBadminPost", "mnuDBadminCancel"})
    if (QAction* item = MenuItem(name); item && !readOnly_ && menuOwner == this)
      item->setVisible(on);
}

// RecNo counts from 0 here. With 10 rows fetched, row 0 disables the upward moves and row 9
// disables the downward ones, unless more rows wait to be fetched: then AllFetched is false and
// moving down stays possible from the last row held.
void TfrmDBAdmin::UpdateBrowseButtons()
{
  const bool rows = ClientDataSet.Active() && !ClientDataSet.IsEmpty();
  const int row = ClientDataSet.RecNo();
  const bool up = rows && row > 0;
  const bool down = rows && (row < ClientDataSet.RecordCount() - 1 || !ClientDataSet.AllFetched());
  for (int b : {nbFirst, nbPriorPage, nbPrior})
    NavAction(TNavButton(b))->setEnabled(up);
  for (int b : {nbNext, nbNextPage, nbLast})
    NavAction(TNavButton(b))->setEnabled(down);
  if (!readOnly_)
    acDBadminEdit->setEnabled(rows);
}

// Moves by the number of whole rows that fit the viewport: 400 pixels with rows of 30 gives 13.
// Both lower bounds of 1 matter, the first against division by zero, the second so that a very low
// grid still moves one row.
void TfrmDBAdmin::MovePage(int direction)
{
  const int rowHeight = std::max(1, DBGrid->verticalHeader()->defaultSectionSize());
  const int rows = std::max(1, DBGrid->viewport()->height() / rowHeight);
  ClientDataSet.MoveBy(direction * rows);
}
