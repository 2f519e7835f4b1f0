#include "TfrmDBAdmin.h"

#include "AttachmentFiles.h"
#include "DatabaseSharedState.h"
#include "DateDelegate.h"
#include "DialogService.h"
#include "EAbort.h"
#include "ElidedCaption.h"
#include "FieldSize.h"
#include "GbkCodec.h"
#include "Global.h"
#include "LikePattern.h"
#include "MapListDelegate.h"
#include "RecordTableModel.h"
#include "SecretDelegate.h"
#include "TDBStandard.h"
#include "TImageList.h"
#include "TLogFile.h"
#include "TSearchBar.h"
#include "ToolBarOverflow.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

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

QAction* MenuItem(const char* name)
{
  return sharedMenu ? sharedMenu->findChild<QAction*>(QLatin1String(name)) : nullptr;
}

} // namespace

void TfrmDBAdmin::SetShared(QMenu* mnuDBAdmin, const TImageList* ilNav)
{
  sharedMenu = mnuDBAdmin;
  sharedImages = ilNav;
}

QMenu* TfrmDBAdmin::SharedMenu() { return sharedMenu; }

const TImageList* TfrmDBAdmin::SharedImages() { return sharedImages; }

TfrmDBAdmin::TfrmDBAdmin(const TPageDescriptor& descriptor, QWidget* parent, bool window)
    : QDialog(parent), descriptor_(descriptor)
{
  if (!window)
    setWindowFlags(Qt::Widget);
  setObjectName(descriptor_.Name.isEmpty() ? QStringLiteral("frmDBAdmin") : descriptor_.Name);
  setWindowTitle(descriptor_.Caption.isEmpty() ? QStringLiteral("数据管理") : descriptor_.Caption);

  // The dataset chain: query, provider, cached dataset.
  FQuery = std::make_unique<TSQLite3Query>();
  FQuery->OnInitFieldDef = [this](const TSQLite3Column& column, TFieldDef& def) { InitFieldDef(column, def); };
  DataSetProvider.SetDataSet(FQuery.get());
  ClientDataSet.SetProvider(&DataSetProvider);
  ClientDataSet.SetPacketRecords(200);
  ClientDataSet.SetSecretFields(descriptor_.SecretFields);

  CreateActions();
  CreateComponents();
  CreateFilters();
  ConnectDataSet();
  for (int b : {nbFirst, nbPriorPage, nbPrior, nbNext, nbNextPage, nbLast, nbDelete, nbEdit, nbPost, nbCancel})
    NavAction(TNavButton(b))->setEnabled(false);

  if (descriptor_.NeedsMainDB && !DataModule::MainDB)
    return;
  if (TSqliteDataBase* db = Database())
    FQuery->SetDatabase(db->Connection());
  if (!descriptor_.SelectSQL.isEmpty() && FQuery->Database())
    FQuery->SetSelectSQL(descriptor_.SelectSQL);
  ApplyColumns();
  if (descriptor_.SearchOnCreate)
    Search();
}

TfrmDBAdmin::~TfrmDBAdmin()
{
  // The grid's model goes before the dataset it reads.
  DBGrid->setModel(nullptr);
  delete model_;
  model_ = nullptr;
}

TSqliteDataBase* TfrmDBAdmin::Database() const
{
  if (descriptor_.Standard)
    return DataModule::StandardDB;
  return DataModule::MainDB;
}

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

void TfrmDBAdmin::CreateComponents()
{
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  tbTop = new QToolBar(this);
  tbTop->setObjectName(QStringLiteral("tbTop"));
  tbTop->setFixedHeight(25);
  tbTop->setMovable(false);
  // On a small screen the bar's last actions stay within reach behind its ».
  OpenOverflowAsMenu(tbTop);
  const TSearchBar search = AddSearchBar(tbTop, this);
  lblSearch = search.Label;
  txtSearch = search.Edit;
  btnSearch = search.Button;
  layout->addWidget(tbTop);

  PanelMain = new QWidget(this);
  PanelMain->setObjectName(QStringLiteral("PanelMain"));
  auto* mainLayout = new QVBoxLayout(PanelMain);
  mainLayout->setContentsMargins(0, 0, 0, 0);
  mainLayout->setSpacing(0);
  DBGrid = new RecordGridView(PanelMain);
  DBGrid->setObjectName(QStringLiteral("DBGrid"));
  DBGrid->verticalHeader()->setDefaultSectionSize(DBGrid->fontMetrics().height() + 6);
  DBGrid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  DBGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
  DBGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  mainLayout->addWidget(DBGrid, 1);
  Splitter = new QFrame(PanelMain);
  Splitter->setObjectName(QStringLiteral("Splitter"));
  Splitter->setFrameShape(QFrame::HLine);
  Splitter->setFixedHeight(1);
  mainLayout->addWidget(Splitter);
  gbBottom = new QGroupBox(PanelMain);
  gbBottom->setObjectName(QStringLiteral("gbBottom"));
  gbBottom->setFixedHeight(descriptor_.DetailHeight > 0 ? descriptor_.DetailHeight : 120);
  auto* detailLayout = new QVBoxLayout(gbBottom);
  detailLayout->setContentsMargins(4, 2, 4, 4);
  memDetail = new QPlainTextEdit(gbBottom);
  memDetail->setObjectName(QStringLiteral("memDetail"));
  memDetail->setReadOnly(true);
  memDetail->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memDetail->setFocusPolicy(Qt::NoFocus);
  detailLayout->addWidget(memDetail);
  mainLayout->addWidget(gbBottom);
  Splitter->setVisible(descriptor_.DetailHeight > 0);
  gbBottom->setVisible(descriptor_.DetailHeight > 0);
  layout->addWidget(PanelMain, 1);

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
    connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
    nav_[size_t(i)] = button;
    navLayout->addWidget(button);
  }
  panelLayout->addWidget(navDBAdmin);
  panelLayout->addStretch(1);
  layout->addWidget(Panel);

  model_ = new RecordTableModel(&ClientDataSet);
  DBGrid->setModel(model_);
  // The row numbers show whole: five digits (the larger tables run past
  // 10,000 rows), more once that many rows are read.
  const auto fitRowNumbers = [this] {
    QHeaderView* rows = DBGrid->verticalHeader();
    const int digits = std::max(5, int(QString::number(model_->rowCount()).size()));
    const int margin = rows->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, rows);
    const int width = rows->fontMetrics().horizontalAdvance(QString(digits, QLatin1Char('0'))) + 2 * margin + 6;
    if (rows->width() != width)
      rows->setFixedWidth(width);
  };
  fitRowNumbers();
  connect(model_, &QAbstractItemModel::rowsInserted, this, fitRowNumbers);
  connect(model_, &QAbstractItemModel::modelReset, this, fitRowNumbers);

  connect(DBGrid, &RecordGridView::EditorEdited, this, [this] {
    if (!readOnly_ && DBGrid->HasTypedText())
      EnablePostCancel(true);
  });
  connect(txtSearch, &QLineEdit::textChanged, this, &TfrmDBAdmin::txtSearchChange);
  connect(btnSearch, &QPushButton::clicked, this, &TfrmDBAdmin::btnSearchClick);
  connect(DBGrid, &QAbstractItemView::doubleClicked, this, &TfrmDBAdmin::DBGridDblClick);
  connect(DBGrid, &QAbstractItemView::pressed, this, &TfrmDBAdmin::DBGridMouseDown);
  connect(DBGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    if (!readOnly_ && sharedMenu && menuOwner == this)
      sharedMenu->popup(DBGrid->viewport()->mapToGlobal(pos));
  });
  connect(DBGrid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
    if (syncing_ || !current.isValid() || current.row() == ClientDataSet.RecNo())
      return;
    if (!ClientDataSet.SetRecNo(current.row())) {
      // The row being edited could not be stored: the cursor stays on it.
      const int row = ClientDataSet.RecNo();
      QMetaObject::invokeMethod(
          this, [this, row] { DBGrid->setCurrentIndex(model_->index(row, std::max(0, CurrentColumn()))); },
          Qt::QueuedConnection);
    }
  });
}

void TfrmDBAdmin::CreateFilters()
{
  for (const TPageFilter& filter : descriptor_.Filters) {
    auto* label = new QLabel(filter.Label, tbTop);
    label->setObjectName(filter.LabelName);
    label->setContentsMargins(4, 0, 4, 0);
    auto* box = new QComboBox(tbTop);
    box->setObjectName(filter.Name);
    box->setFixedWidth(filter.Width);
    for (const auto& [text, value] : filter.Items)
      box->addItem(text, value);
    box->setCurrentIndex(0);
    AddToolBarWidget(label);
    AddToolBarWidget(box);
    AddFilter(box, filter.Condition, filter.Param);
  }
}

void TfrmDBAdmin::AddToolBarWidget(QWidget* widget)
{
  QAction* before = nullptr;
  for (QAction* a : tbTop->actions())
    if (tbTop->widgetForAction(a) == lblSearch)
      before = a;
  tbTop->insertWidget(before, widget);
}

void TfrmDBAdmin::ShowToolBarWidget(QWidget* widget, bool visible)
{
  for (QAction* a : tbTop->actions())
    if (tbTop->widgetForAction(a) == widget)
      a->setVisible(visible);
}

void TfrmDBAdmin::RefillFilter(const QString& name, const QList<std::pair<QString, QVariant>>& items)
{
  for (TPageFilter& filter : descriptor_.Filters)
    if (filter.Name == name)
      filter.Items = items;
  auto* box = tbTop->findChild<QComboBox*>(name);
  if (!box)
    return;
  const QSignalBlocker block(box);
  box->clear();
  for (const auto& [text, value] : items)
    box->addItem(text, value);
  box->setCurrentIndex(0);
}

void TfrmDBAdmin::RefillMapList(const QString& name, const QStringList& lines)
{
  for (TPageMapList& list : descriptor_.MapLists)
    if (list.Name == name)
      list.Items = lines;
  if (MapListDelegate* list = MapList(name))
    list->SetItems(lines);
  DBGrid->viewport()->update();
}

void TfrmDBAdmin::AddFilter(QComboBox* box, const QString& condition, const QString& param)
{
  filters_.append({box, condition, param});
  connect(box, &QComboBox::currentIndexChanged, this, [this] { Search(); });
}

void TfrmDBAdmin::ConnectDataSet()
{
  ClientDataSet.AfterOpen = [this](TCachedDataSet&) {
    ApplyColumns();
    ClientDataSet_Modified();
  };
  ClientDataSet.AfterInsert = [this](TCachedDataSet&) { ClientDataSet_Modified(); };
  ClientDataSet.AfterPost = [this](TCachedDataSet&) { ClientDataSet_Modified(); };
  ClientDataSet.AfterCancel = [this](TCachedDataSet&) { ClientDataSet_Modified(); };
  ClientDataSet.AfterDelete = [this](TCachedDataSet&) { ClientDataSet_Modified(); };
  ClientDataSet.AfterEdit = [this](TCachedDataSet&) { ClientDataSetAfterEdit(); };
  ClientDataSet.AfterScroll = [this](TCachedDataSet&) { ClientDataSetAfterScroll(); };
  ClientDataSet.AfterRefresh = [this](TCachedDataSet&) { ClientDataSetAfterRefresh(); };
  ClientDataSet.OnNewRecord = [this](TCachedDataSet&) { ClientDataSetNewRecord(); };
  ClientDataSet.BeforePost = [this](TCachedDataSet&) { ClientDataSetBeforePost(); };
  ClientDataSet.BeforeDelete = [this](TCachedDataSet&) {
    if (descriptor_.BeforeDelete)
      descriptor_.BeforeDelete(*this);
  };
  const auto browse = [this] { UpdateBrowseButtons(); };
  connect(&ClientDataSet, &TCachedDataSet::Reset, this, [this] {
    UpdateBrowseButtons();
    if (ClientDataSet.RecNo() >= 0) {
      syncing_ = true;
      DBGrid->setCurrentIndex(model_->index(ClientDataSet.RecNo(), 0));
      syncing_ = false;
      ShowCurrentRow();
    }
  });
  connect(&ClientDataSet, &TCachedDataSet::RowsInserted, this, browse);
  connect(&ClientDataSet, &TCachedDataSet::RowsRemoved, this, browse);
  connect(&ClientDataSet, &TCachedDataSet::StateChanged, this, browse);
  connect(&ClientDataSet, &TCachedDataSet::CurrentChanged, this, [this](int row) {
    UpdateBrowseButtons();
    if (row < 0 || DBGrid->currentIndex().row() == row)
      return;
    syncing_ = true;
    DBGrid->setCurrentIndex(model_->index(row, std::max(0, CurrentColumn())));
    syncing_ = false;
    ShowCurrentRow();
  });
}

void TfrmDBAdmin::ShowCurrentRow()
{
  const int row = ClientDataSet.RecNo();
  if (row < 0 || row >= model_->rowCount())
    return;
  DBGrid->scrollTo(model_->index(row, std::max(0, CurrentColumn())));
}

bool TfrmDBAdmin::CommitEditor() { return readOnly_ || DBGrid->CommitEditor(); }

void TfrmDBAdmin::ApplyColumns()
{
  model_->SetEditorList(descriptor_.Editors);
  model_->SetColumnList(descriptor_.Columns);
  for (int c = 0; c < model_->columnCount(); ++c) {
    QAbstractItemDelegate* delegate = nullptr;
    if (const GridEditor* editor = model_->EditorOf(c); editor && editor->Kind == GridEditor::CustomEdit) {
      delegate = MapList(editor->ControlName);
      if (!delegate)
        delegate = editorControls_.value(editor->ControlName);
    } else if (const int field = model_->FieldOf(c); field >= 0 && ClientDataSet.Fields()[size_t(field)].IsDate()) {
      auto* date = findChild<DateDelegate*>(QStringLiteral("DateDelegate"), Qt::FindDirectChildrenOnly);
      if (!date) {
        date = new DateDelegate(this);
        date->setObjectName(QStringLiteral("DateDelegate"));
      }
      delegate = date;
    } else if (field >= 0 && ClientDataSet.Fields()[size_t(field)].Secret) {
      auto* secret = findChild<SecretDelegate*>(QStringLiteral("SecretDelegate"), Qt::FindDirectChildrenOnly);
      if (!secret) {
        secret = new SecretDelegate(this);
        secret->setObjectName(QStringLiteral("SecretDelegate"));
      }
      delegate = secret;
    }
    // Setting a column's delegate lays the grid out again, even the same one.
    if (DBGrid->itemDelegateForColumn(c) != delegate)
      DBGrid->setItemDelegateForColumn(c, delegate);
  }
  FitColumnWidths();
}

void TfrmDBAdmin::FitColumnWidths()
{
  const QList<GridColumn>& columns = model_->Columns();
  const int charWidth = DBGrid->fontMetrics().horizontalAdvance(QLatin1Char('0'));
  for (int c = 0; c < model_->columnCount(); ++c) {
    // A width in characters suits the narrow digits, not a title of Chinese
    // characters such as 最小数量: the title shows whole.
    const int title = DBGrid->horizontalHeader()->sectionSizeHint(c);
    DBGrid->setColumnWidth(c, std::max({columns[c].Width * charWidth + 8, title, ColumnLeastWidth(c)}));
  }
}

int TfrmDBAdmin::ColumnLeastWidth(int) const { return 0; }

void TfrmDBAdmin::SetEditorControl(const QString& name, QAbstractItemDelegate* delegate)
{
  editorControls_.insert(name, delegate);
}

MapListDelegate* TfrmDBAdmin::MapList(const QString& name) const
{
  for (MapListDelegate* d : mapLists_)
    if (d->objectName() == name)
      return d;
  for (const TPageMapList& list : descriptor_.MapLists) {
    if (list.Name != name)
      continue;
    auto* d = new MapListDelegate(const_cast<TfrmDBAdmin*>(this));
    d->setObjectName(name);
    d->SetItems(list.Items);
    d->SetReadOnly(list.ReadOnly);
    const_cast<TfrmDBAdmin*>(this)->mapLists_.append(d);
    return d;
  }
  return nullptr;
}

void TfrmDBAdmin::InitFieldDef(const TSQLite3Column& AColumn, TFieldDef& AFieldDef)
{
  if (AFieldDef.DataType == ftLargeint && AColumn.Unique)
    AFieldDef.DataType = ftInteger;
  for (const TPageField& field : descriptor_.Fields) {
    if (field.Name.compare(AFieldDef.Name, Qt::CaseInsensitive) != 0)
      continue;
    if (field.DataType != ftUnknown) {
      AFieldDef.DataType = field.DataType;
      if (!IsTextFieldType(field.DataType))
        AFieldDef.Size = 0;
    }
    if (field.Size > 0)
      AFieldDef.Size = field.Size;
  }
}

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
    if (sharedMenu) {
      for (const auto& [name, button] : MenuItems) {
        QAction* item = MenuItem(name);
        if (!item)
          continue;
        if (menuOwner)
          QObject::disconnect(menuOwner->NavAction(button), nullptr, item, nullptr);
        QObject::disconnect(item, &QAction::triggered, nullptr, nullptr);
        QAction* action = NavAction(button);
        item->setText(action->text());
        item->setIcon(action->icon());
        connect(item, &QAction::triggered, action, &QAction::trigger);
      }
      menuOwner = this;
    }
  }
  SyncMenuItems();
}

void TfrmDBAdmin::SyncMenuItems()
{
  if (ClientDataSet.ReadOnly() || readOnly_)
    return;
  for (const auto& [name, button] : MenuItems)
    if (QAction* item = MenuItem(name))
      item->setVisible(NavAction(button)->isEnabled());
}

void TfrmDBAdmin::Fail(const QString& Text)
{
  MsgDialog(Text, TMsgDlgType::mtWarning);
  Abort();
}

void TfrmDBAdmin::EnablePostCancel(bool on)
{
  acDBadminPost->setEnabled(on);
  acDBadminCancel->setEnabled(on);
  for (const char* name : {"mnuDBadminPost", "mnuDBadminCancel"})
    if (QAction* item = MenuItem(name); item && !readOnly_ && menuOwner == this)
      item->setVisible(on);
}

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

void TfrmDBAdmin::ClientDataSet_Modified()
{
  acDBadminDelete->setEnabled(ClientDataSet.Active() && !ClientDataSet.IsEmpty());
  EnablePostCancel(ClientDataSet.ChangeCount() > 0);
  UpdateBrowseButtons();
}

void TfrmDBAdmin::ClientDataSetAfterEdit() { EnablePostCancel(true); }

void TfrmDBAdmin::ClientDataSetAfterScroll()
{
  UpdateBrowseButtons();
  SyncMenuItems();
  FillDetail();
}

void TfrmDBAdmin::ClientDataSetAfterRefresh()
{
  UpdateBrowseButtons();
  SyncMenuItems();
  FillDetail();
  emit Refreshed();
}

void TfrmDBAdmin::ClientDataSetNewRecord()
{
  --FNewID;
  if (ClientDataSet.FieldCount() > 0) {
    TField& key = ClientDataSet.FieldByName(ClientDataSet.Fields()[0].FieldName);
    const bool readOnly = key.ReadOnly;
    key.ReadOnly = false;
    ClientDataSet.DisableControls();
    const auto restore = qScopeGuard([&] {
      key.ReadOnly = readOnly;
      ClientDataSet.EnableControls();
    });
    ClientDataSet.SetValue(0, FNewID);
  }
  if (descriptor_.NewRecord)
    descriptor_.NewRecord(*this);
}

void TfrmDBAdmin::ClientDataSetBeforePost()
{
  // Nothing is cut to fit: a changed text longer than its field is refused
  // first, before a rule fills anything in, and the row stays in edit with
  // what was typed.
  if (const int field = ClientDataSet.OverSizeField(); field >= 0) {
    const TField& f = ClientDataSet.Fields()[size_t(field)];
    QString title = f.FieldName;
    for (const GridColumn& column : model_->Columns())
      if (column.FieldName.compare(f.FieldName, Qt::CaseInsensitive) == 0 && !column.Title.isEmpty())
        title = column.Derived ? column.Title.chopped(3) : column.Title;
    Fail(FieldSizeText(title, f.Size) +
         QStringLiteral("，现为%1个字节，请删减后再保存。").arg(Gbk::Length(ClientDataSet.Value(field).toString())));
  }
  for (const TPageRule& rule : descriptor_.Rules) {
    const QString message = rule(*this);
    if (!message.isEmpty())
      Fail(message);
  }
}

void TfrmDBAdmin::FillDetail()
{
  if (descriptor_.DetailHeight <= 0 || !descriptor_.ShowDetail || FBusy)
    return;
  FBusy = true;
  const auto done = qScopeGuard([this] { FBusy = false; });
  if (descriptor_.DetailClearAlways)
    SetDetail(QString(), {});
  const int key = CurrentKey();
  if (model_->columnCount() == 0 || key <= 0)
    return;
  // The box is emptied only when the row has nothing to show: emptied first
  // and filled after, its caption would come and go, and with it the room the
  // caption takes, so the memo would be laid out and painted twice a row.
  detailSet_ = false;
  descriptor_.ShowDetail(*this, key);
  if (!detailSet_)
    SetDetail(QString(), {});
}

void TfrmDBAdmin::SetDetail(const QString& caption, const QStringList& lines)
{
  // Clear of a button on the caption line, such as the arrangement page's notice button.
  const QWidget* button = gbBottom->findChild<QToolButton*>(QString(), Qt::FindDirectChildrenOnly);
  SetElidedTitle(gbBottom, caption, button ? button->width() + 12 : 0);
  memDetail->setPlainText(lines.join(QLatin1Char('\n')));
  detailSet_ = true;
}

int TfrmDBAdmin::CurrentColumn() const
{
  const QModelIndex index = DBGrid->currentIndex();
  return index.isValid() ? index.column() : -1;
}

int TfrmDBAdmin::CurrentKey() const
{
  if (!ClientDataSet.Active() || ClientDataSet.RecNo() < 0 || model_->Columns().isEmpty())
    return 0;
  const int field = model_->FieldOf(0);
  return field < 0 ? 0 : ClientDataSet.Value(field).toInt();
}

void TfrmDBAdmin::MovePage(int direction)
{
  const int rowHeight = std::max(1, DBGrid->verticalHeader()->defaultSectionSize());
  const int rows = std::max(1, DBGrid->viewport()->height() / rowHeight);
  ClientDataSet.MoveBy(direction * rows);
}

void TfrmDBAdmin::Reopen(const std::function<bool()>& prepare)
{
  try {
    // The grid goes from the old rows to the new ones in one reset.
    ClientDataSet.Reopen(
        [&] { return (!prepare || prepare()) && FQuery->Database() && !FQuery->SelectSQL().isEmpty(); });
  } catch (const std::exception& e) {
    const QString text = QString::fromUtf8(e.what());
    if (DataModule::LogFile)
      DataModule::LogFile->Log(text);
    MsgDialog(text, TMsgDlgType::mtWarning);
  }
}

void TfrmDBAdmin::OpenData(bool ReadOnly)
{
  if (descriptor_.NeedsMainDB && !DataModule::MainDB)
    return;
  if (ClientDataSet.HasPendingChanges()) {
    // Reopening would drop the changes not yet written: the user decides first.
    MsgDialog(DBAdminText::FinishFirst, TMsgDlgType::mtWarning);
    CheckBrowse();
    return;
  }
  SetupNavigator(ReadOnly);
  Reopen();
}

QString TfrmDBAdmin::SearchStatement(const QString& text, QMap<QString, QVariant>& params) const
{
  QStringList conditions = descriptor_.FixedConditions;
  for (auto it = descriptor_.FixedParams.begin(); it != descriptor_.FixedParams.end(); ++it)
    params.insert(it.key(), it.value());
  for (const TFilterBinding& filter : filters_) {
    if (!filter.Box || filter.Box->currentIndex() <= 0 || filter.Condition.isEmpty())
      continue;
    conditions << filter.Condition;
    params.insert(filter.Param, filter.Box->currentData());
  }
  if (descriptor_.SearchConditions)
    descriptor_.SearchConditions(*this, text, conditions, params);
  if (!text.isEmpty()) {
    QStringList any;
    for (const QString& column : descriptor_.SearchColumns)
      any << column + QStringLiteral(" like :Search") + QLatin1String(LikeEscapeClause);
    bool whole = false;
    const qlonglong number = text.toLongLong(&whole);
    if (!descriptor_.IndexSearchColumn.isEmpty() && whole) {
      any << descriptor_.IndexSearchColumn + QStringLiteral("=:SearchIndex");
      params.insert(QStringLiteral("SearchIndex"), number);
    }
    if (!any.isEmpty()) {
      // The index knows nothing of the whole-number match, so it may narrow
      // only a search that has none.
      if (!descriptor_.SearchIndexCondition.isEmpty() && TrigramSearchable(text) &&
          !params.contains(QStringLiteral("SearchIndex")) &&
          (!descriptor_.SearchIndexNarrows || descriptor_.SearchIndexNarrows(TrigramPhrase(text)))) {
        conditions << descriptor_.SearchIndexCondition;
        params.insert(QStringLiteral("SearchMatch"), TrigramPhrase(text));
      }
      conditions << QLatin1Char('(') + any.join(QStringLiteral(" or ")) + QLatin1Char(')');
      params.insert(QStringLiteral("Search"), LikeContains(text));
    }
  }
  QString sql = descriptor_.SearchSelect;
  if (!conditions.isEmpty())
    sql += QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
  if (!descriptor_.Order.isEmpty())
    sql += QStringLiteral(" order by ") + descriptor_.Order;
  return sql;
}

bool TfrmDBAdmin::PrepareStatement(const QString& text)
{
  QMap<QString, QVariant> params;
  const QString sql = SearchStatement(text, params);
  try {
    FQuery->SetSelectSQL(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
      FQuery->Params().ParamByName(it.key()).SetValue(it.value());
  } catch (const std::exception& e) {
    MsgDialog(QString::fromUtf8(e.what()), TMsgDlgType::mtWarning);
    return false;
  }
  return true;
}

void TfrmDBAdmin::Search()
{
  if (FSearching || descriptor_.SearchSelect.isEmpty() || !CommitEditor())
    return;
  FSearching = true;
  const auto done = qScopeGuard([this] { FSearching = false; });
  if (!FQuery->Database())
    return;
  if (ClientDataSet.HasPendingChanges()) {
    MsgDialog(DBAdminText::FinishFirst, TMsgDlgType::mtWarning);
    CheckBrowse();
    return;
  }
  Reopen([this] { return PrepareStatement(TrimBlanks(txtSearch->text())); });
}

bool TfrmDBAdmin::CheckBrowse()
{
  // Text typed into an open cell editor is an edit not yet stored, too.
  const bool typed = !readOnly_ && DBGrid->HasTypedText();
  if (!typed && (!ClientDataSet.Active() || !ClientDataSet.HasPendingChanges()))
    return true;
  EnablePostCancel(true);
  return false;
}

void TfrmDBAdmin::ReportRejected(int rejected, bool counted)
{
  QStringList reasons;
  for (const TUpdateError& error : ClientDataSet.UpdateErrors())
    reasons << error.Message;
  if (DataModule::LogFile) {
    if (counted)
      DataModule::LogFile->Log(QString::number(rejected) + QStringLiteral(" Error(s) during update"));
    for (const QString& reason : reasons)
      DataModule::LogFile->Log(reason);
  }
  MsgDialog(QStringLiteral("%1 项更改未能写入数据库：\n%2\n数据更新失败。").arg(rejected).arg(reasons.join('\n')),
            TMsgDlgType::mtWarning);
}

void TfrmDBAdmin::ApplyAndRefresh()
{
  if (!ClientDataSet.Active() || !CommitEditor())
    return;
  const int rejected = ClientDataSet.ApplyUpdates();
  if (rejected < 0)
    return;
  DeletionsStored();
  if (rejected > 0)
    ReportRejected(rejected, true);
  ClientDataSet_Modified();
  if (ClientDataSet.ChangeCount() == 0)
    ClientDataSet.Refresh();
}

void TfrmDBAdmin::DeletionsStored()
{
  if (descriptor_.AfterDeleteStored)
    for (const QVariant& key : ClientDataSet.AppliedDeletions())
      descriptor_.AfterDeleteStored(*this, key);
}

void TfrmDBAdmin::acDBadminInsertExecute()
{
  if (!ClientDataSet.Active() || readOnly_ || !CommitEditor())
    return;
  if (ClientDataSet.Append())
    EnablePostCancel(true);
}

void TfrmDBAdmin::acDBadminEditExecute()
{
  if (!ClientDataSet.Active() || readOnly_ || ClientDataSet.IsEmpty() || !CommitEditor())
    return;
  if (ClientDataSet.Edit())
    EnablePostCancel(true);
}

void TfrmDBAdmin::acDBadminPostExecute()
{
  if (!ClientDataSet.Active() || !CommitEditor())
    return;
  const int rejected = ClientDataSet.ApplyUpdates();
  if (rejected < 0)
    return; // a check failed: its warning is shown and the row stays in edit
  DeletionsStored();
  if (rejected == 0)
    FNewID = 0;
  else
    ReportRejected(rejected, true);
  ClientDataSet_Modified();
  if (ClientDataSet.ChangeCount() == 0)
    ClientDataSet.Refresh();
}

void TfrmDBAdmin::acDBadminCancelExecute()
{
  if (!ClientDataSet.Active())
    return;
  // No keeps the edits and what the open cell editor holds.
  if (MsgDialog(DBAdminText::ConfirmCancel, TMsgDlgType::mtConfirmation, TMsgDlgButtons::mbYesNo) !=
      TModalResult::mrYes)
    return;
  DBGrid->DiscardEditor();
  ClientDataSet.CancelUpdates();
  ClientDataSet_Modified();
  FNewID = 0;
}

void TfrmDBAdmin::acDBadminDeleteExecute()
{
  if (!ClientDataSet.Active() || ClientDataSet.IsEmpty() || !CommitEditor())
    return;
  if (MsgDialog(DBAdminText::ConfirmDelete, TMsgDlgType::mtConfirmation, TMsgDlgButtons::mbYesNo) !=
      TModalResult::mrYes)
    return;
  if (!ClientDataSet.Delete())
    return;
  ApplyAndRefresh();
}

void TfrmDBAdmin::txtSearchChange()
{
  if (DataModule::SearchOnType && CommitEditor())
    Search();
}

void TfrmDBAdmin::txtSearchDblClick() { txtSearch->clear(); }

bool TfrmDBAdmin::eventFilter(QObject* watched, QEvent* event)
{
  if (watched == txtSearch && event->type() == QEvent::MouseButtonDblClick) {
    txtSearchDblClick();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmDBAdmin::keyPressEvent(QKeyEvent* event)
{
  // Embedded in the main window the page is no dialog: Escape must not hide it.
  if (!isWindow() && event->key() == Qt::Key_Escape) {
    event->ignore();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TfrmDBAdmin::DBGridDblClick()
{
  const int column = CurrentColumn();
  const auto picker = descriptor_.Pickers.find(column);
  if (picker != descriptor_.Pickers.end() && *picker)
    (*picker)(*this);
}

void TfrmDBAdmin::DBGridMouseDown(const QModelIndex& index)
{
  if (!descriptor_.CellHint)
    return;
  DBGrid->setToolTip(index.isValid() ? descriptor_.CellHint(*this, index.column()) : QString());
}

TSelectResult TfrmDBAdmin::PickRecord(int column, const QString& kind, const QStringList& values)
{
  const int field = column >= 0 ? model_->FieldOf(column) : -1;
  TSelectRequest request{kind, 0, values};
  if (field >= 0 && ClientDataSet.RecNo() >= 0)
    request.CurrentID = ClientDataSet.Value(field).toInt();
  TSelectResult result;
  if (TDialogFactory& factory = DialogFactory(); factory.Select)
    result = factory.Select(request);
  if (result.ID > 0 && field >= 0) {
    acDBadminEditExecute();
    if (ClientDataSet.State() == dsEdit || ClientDataSet.State() == dsInsert)
      ClientDataSet.SetValue(field, result.ID);
  }
  SyncMenuItems();
  return result;
}

void TfrmDBAdmin::PickFile(TRecordFile file, const QString& warning)
{
  const int key = CurrentKey();
  if (key <= 0) {
    MsgDialog(warning, TMsgDlgType::mtWarning);
    return;
  }
  // The file name is written on its own, so nothing else may be waiting.
  if (ClientDataSet.HasPendingChanges()) {
    MsgDialog(DBAdminText::FinishFirst, TMsgDlgType::mtWarning);
    CheckBrowse();
    return;
  }
  const bool photo = file == TRecordFile::Photo;
  const QString column = photo ? QStringLiteral("Photo") : QStringLiteral("Seat");
  TAttachmentRequest request{key, photo ? QString() : QStringLiteral("Seat"), photo ? StaffPhotoFolder() : SeatFolder(),
                             ClientDataSet.AsString(column)};
  TDialogFactory& factory = DialogFactory();
  const auto& run = photo ? factory.Capture : factory.Attachment;
  if (!run)
    return;
  const TAttachmentResult result = run(request);
  if (!result.Modified)
    return;
  if (!DataModule::MainDB || !DataModule::MainDB->SetRecordFile(file, key, result.FileName))
    MsgDialog(QStringLiteral("文件名写入数据库失败。"), TMsgDlgType::mtWarning);
  ClientDataSet.Refresh();
}
