#include "TfrmMain.h"

#include "ActionItem.h"
#include "DataModule.h"
#include "DialogService.h"
#include "Global.h"
#include "MainImages.h"
#include "PanelColour.h"
#include "ShowModal.h"
#include "TDatabaseMaintenance.h"
#include "TDialogFactory.h"
#include "TEmbeddedFormPanel.h"
#include "THttpServerLabs.h"
#include "TNumericEdit.h"
#include "TTrayIcon.h"
#include "TXPBar.h"
#include "TXPContainer.h"
#include "TfrmAdminAnnual.h"
#include "TfrmAdminArrangeExperiment.h"
#include "TfrmAdminBookEx.h"
#include "TfrmAdminClass.h"
#include "TfrmAdminExperimentEx.h"
#include "TfrmAdminInstrumentInOut.h"
#include "TfrmAdminLab.h"
#include "TfrmAdminStaff.h"
#include "TfrmAdminTopicEx.h"
#include "TfrmArrangeExperiment.h"
#include "TfrmHome.h"
#include "TfrmPending.h"
#include "TfrmSetStatus.h"
#include "VeltranoClass.h"
#include "WebSharedState.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TfrmMain* frmMain = nullptr;

namespace {

// The title format has two text places: the subject's initial, then the page.
QString FormatTitle(const QString& format, const QString& first, const QString& second)
{
  QString out;
  int place = 0;
  for (qsizetype i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size()) {
      if (format[i + 1] == 's') {
        out += place == 0 ? first : place == 1 ? second : QString();
        ++place;
        ++i;
        continue;
      }
      if (format[i + 1] == '%') {
        out += '%';
        ++i;
        continue;
      }
    }
    out += format[i];
  }
  return out;
}

// A menu item with a caption of its own that follows an action's state and runs it.
QAction* MenuItem(QMenu* menu, const char* name, const QString& caption, QAction* action, const QIcon& icon)
{
  QAction* item = menu->addAction(icon, caption);
  item->setObjectName(QLatin1String(name));
  item->setEnabled(action->isEnabled());
  QObject::connect(action, &QAction::changed, item, [item, action] { item->setEnabled(action->isEnabled()); });
  QObject::connect(item, &QAction::triggered, action, [action] { action->trigger(); });
  return item;
}

// A caption on the tool bar, set off from the edit it names.
QLabel* ToolBarLabel(QToolBar* bar, const char* name, const QString& caption)
{
  auto* label = new QLabel(caption, bar);
  label->setObjectName(QLatin1String(name));
  label->setContentsMargins(6, 0, 3, 0);
  return label;
}

// A number box on the tool bar with its range, its first value and its width.
TNumericEdit* ToolBarNumber(QToolBar* bar, const char* name, int min, int max, int value, int width)
{
  auto* edit = new TNumericEdit(min, max, bar);
  edit->setObjectName(QLatin1String(name));
  edit->SetValue(value);
  edit->setFixedWidth(width);
  return edit;
}

// A record page as the main window reaches it.
template <class Page>
TRecordPage RecordPageOf(Page* page)
{
  return {page, [page](bool ReadOnly) { page->OpenData(ReadOnly); }, [page] { return page->CheckBrowse(); },
          [page] { return page->CommitEditor(); }};
}

} // namespace

TfrmMain::TfrmMain(TdmMain* dm, QWidget* parent) : QMainWindow(parent), dm_(dm)
{
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(QStringLiteral("澜栖实验室管理系统"));
  frmMain = this;
  ilMain = MakeMainImages(*style());
  ilStatus = MakeStatusImages();
  ilTray = MakeTrayImages();
  CreateActions();
  CreateComponents();
  CreateMenus();
}

TfrmMain::~TfrmMain()
{
  if (countTarget_) {
    std::lock_guard lock(countTarget_->Lock);
    countTarget_->Window = nullptr;
  }
  if (frmMain == this)
    frmMain = nullptr;
}

QAction* TfrmMain::NewAction(const char* name, const QString& caption, int picture)
{
  auto* action = new QAction(ilMain.Icon(picture), caption, this);
  action->setObjectName(QLatin1String(name));
  return action;
}

void TfrmMain::CreateActions()
{
  acHome = NewAction("acHome", QStringLiteral("实验室年历表"), 12);
  acPending = NewAction("acPending", QStringLiteral("实验进度跟踪"), 13);
  acWebsite = NewAction("acWebsite", QStringLiteral("实验室网站"), 11);
  acService = NewAction("acService", QStringLiteral("开始服务"), 5);
  acZipData = NewAction("acZipData", QStringLiteral("压缩数据"), 7);
  acClearData = NewAction("acClearData", QStringLiteral("清除数据"), 8);
  acBackupData = NewAction("acBackupData", QStringLiteral("备份数据"), 9);
  acRestoreData = NewAction("acRestoreData", QStringLiteral("还原数据"), 10);
  acAdminArrangeExperiment = NewAction("acAdminArrangeExperiment", QStringLiteral("实验安排"), 0);
  acAdminInstrumentInOut = NewAction("acAdminInstrumentInOut", QStringLiteral("仪器药品管理"), 0);
  acAdminAnnual = NewAction("acAdminAnnual", QStringLiteral("学年管理"), 0);
  acAdminLab = NewAction("acAdminLab", QStringLiteral("实验室管理"), 0);
  acAdminStaff = NewAction("acAdminStaff", QStringLiteral("教职工管理"), 0);
  acAdminClass = NewAction("acAdminClass", QStringLiteral("班级管理"), 0);
  acAdminBookEx = NewAction("acAdminBookEx", QStringLiteral("教材管理"), 0);
  acAdminTopicEx = NewAction("acAdminTopicEx", QStringLiteral("课题管理"), 0);
  acAdminExperimentEx = NewAction("acAdminExperimentEx", QStringLiteral("实验管理"), 0);

  recordActions_ = {acAdminArrangeExperiment,
                    acAdminBookEx,
                    acAdminTopicEx,
                    acAdminExperimentEx,
                    acAdminInstrumentInOut,
                    acAdminLab,
                    acAdminStaff,
                    acAdminClass,
                    acAdminAnnual};

  // The progress page enables its action once it is made.
  acPending->setEnabled(false);
  // The maintenance commands follow the server state once it is first set.
  for (QAction* a : {acZipData, acClearData, acBackupData, acRestoreData})
    a->setEnabled(false);
  for (QAction* a : recordActions_)
    a->setEnabled(false);

  connect(acHome, &QAction::triggered, this, &TfrmMain::acHomeExecute);
  connect(acPending, &QAction::triggered, this, &TfrmMain::acPendingExecute);
  maintenance_ = std::make_unique<TDatabaseMaintenance>(*this);
  TDatabaseMaintenance* m = maintenance_.get();
  connect(acZipData, &QAction::triggered, this, [this, m] {
    if (CommitShownPage())
      m->acZipDataExecute();
  });
  connect(acBackupData, &QAction::triggered, this, [this, m] {
    if (CommitShownPage())
      m->acBackupDataExecute();
  });
  connect(acRestoreData, &QAction::triggered, this, [this, m] {
    if (CommitShownPage())
      m->acRestoreDataExecute();
  });
  connect(acClearData, &QAction::triggered, this, [this, m] {
    if (CommitShownPage())
      m->acClearDataExecute();
  });
  connect(acService, &QAction::triggered, this, &TfrmMain::acServiceExecute);
  connect(acWebsite, &QAction::triggered, this, &TfrmMain::acWebsiteExecute);
  OpenUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  for (size_t i = 0; i < recordActions_.size(); ++i)
    connect(recordActions_[i], &QAction::triggered, this, [this, i] { ShowRecordPage(TRecordPageKind(i)); });
}

void TfrmMain::CreateComponents()
{
  nsCenter = new QSplitter(Qt::Horizontal, this);
  nsCenter->setObjectName(QStringLiteral("nsCenter"));
  nsCenter->setChildrenCollapsible(true);
  nsCenter->setHandleWidth(6);
  setCentralWidget(nsCenter);

  // Left column: the two navigation bars.
  WinXPBar = new QFrame(nsCenter);
  WinXPBar->setObjectName(QStringLiteral("WinXPBar"));
  WinXPBar->setMinimumWidth(150);
  auto* columnLayout = new QVBoxLayout(WinXPBar);
  columnLayout->setContentsMargins(0, 0, 0, 0);
  XPContainer = new TXPContainer(WinXPBar);
  // The bars' area paints the window's own colour.
  SetPanelColour(*WinXPBar, QColor(0xd6, 0xdf, 0xf7), {XPContainer});
  columnLayout->addWidget(XPContainer);
  Bar1 = new TXPBar(QStringLiteral("系统功能"));
  Bar1->setObjectName(QStringLiteral("Bar1"));
  Bar1->SetGrouped(true);
  Bar2 = new TXPBar(QStringLiteral("管理后台"));
  Bar2->setObjectName(QStringLiteral("Bar2"));
  Bar2->SetGrouped(true);
  for (QAction* a : {acHome, acPending, acWebsite})
    Bar1->AddAction(a);
  for (QAction* a : {acAdminArrangeExperiment, acAdminInstrumentInOut, acAdminAnnual, acAdminLab, acAdminStaff,
                     acAdminClass, acAdminBookEx, acAdminTopicEx, acAdminExperimentEx})
    Bar2->AddAction(a);
  XPContainer->AddBar(Bar1);
  XPContainer->AddBar(Bar2);

  // Right part: tool bar, page area, status bar.
  pnlMain = new QWidget(nsCenter);
  pnlMain->setObjectName(QStringLiteral("pnlMain"));
  auto* mainLayout = new QVBoxLayout(pnlMain);
  mainLayout->setContentsMargins(0, 0, 0, 0);
  mainLayout->setSpacing(0);

  ToolBar = new QToolBar(pnlMain);
  ToolBar->setObjectName(QStringLiteral("ToolBar"));
  ToolBar->setMovable(false);
  ToolBar->setFloatable(false);
  ToolBar->setIconSize(QSize(16, 16));
  ToolBar->setMinimumHeight(25);
  lblPort = ToolBarLabel(ToolBar, "lblPort", QStringLiteral("端口"));
  edtPort = ToolBarNumber(ToolBar, "edtPort", 1, 65535, 80, 48);
  edtPort->SetRangeMessage(
      QStringLiteral("端口必须是%1到%2之间的整数。").arg(edtPort->MinValue()).arg(edtPort->MaxValue()));
  lblTimeout = ToolBarLabel(ToolBar, "lblTimeout", QStringLiteral("超时"));
  edtSessionTimeout = ToolBarNumber(ToolBar, "edtSessionTimeout", 0, 2880, 60, 40);
  edtSessionTimeout->SetRangeMessage(QStringLiteral("超时必须是%1到%2之间的分钟数。")
                                         .arg(edtSessionTimeout->MinValue())
                                         .arg(edtSessionTimeout->MaxValue()));
  lblTemplate = ToolBarLabel(ToolBar, "lblTemplate", QStringLiteral("模板"));
  selTemplate = new QComboBox(ToolBar);
  selTemplate->setObjectName(QStringLiteral("selTemplate"));
  selTemplate->addItem(QStringLiteral("Default"));
  selTemplate->model()->sort(0);
  btnService = new QToolButton(ToolBar);
  btnService->setObjectName(QStringLiteral("btnService"));
  btnService->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  btnService->setMinimumWidth(80);
  btnService->setDefaultAction(acService);
  btnQuick = new QToolButton(ToolBar);
  btnQuick->setObjectName(QStringLiteral("btnQuick"));
  btnQuick->setIcon(ilMain.Icon(7));
  btnQuick->setPopupMode(QToolButton::InstantPopup);
  btnQuick->setEnabled(false);
  for (QWidget* w :
       std::initializer_list<QWidget*>{lblPort, edtPort, lblTimeout, edtSessionTimeout, lblTemplate, selTemplate})
    ToolBar->addWidget(w);
  ToolBar->addSeparator();
  ToolBar->addWidget(btnService);
  ToolBar->addWidget(btnQuick);
  mainLayout->addWidget(ToolBar);

  EmbeddedFormPanel = new TEmbeddedFormPanel(pnlMain);
  EmbeddedFormPanel->setObjectName(QStringLiteral("EmbeddedFormPanel"));
  mainLayout->addWidget(EmbeddedFormPanel, 1);

  StatusBar = new QStatusBar(pnlMain);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  StatusBar->setSizeGripEnabled(false);
  StatusBar->setMinimumHeight(21);
  imgActive = new QLabel(StatusBar);
  imgActive->setObjectName(QStringLiteral("imgActive"));
  imgActive->setFixedSize(21, 21);
  imgActive->setAlignment(Qt::AlignCenter);
  imgActive->setCursor(Qt::PointingHandCursor);
  gauConnetcions = new QProgressBar(StatusBar);
  gauConnetcions->setObjectName(QStringLiteral("gauConnetcions"));
  gauConnetcions->setFixedWidth(40);
  gauConnetcions->setRange(0, 100);
  gauConnetcions->setValue(0);
  gauConnetcions->setTextVisible(true);
  gauConnetcions->setFormat(QStringLiteral("%v"));
  gauConnetcions->setAlignment(Qt::AlignCenter);
  StatusBar->addWidget(imgActive);
  StatusBar->addWidget(gauConnetcions);
  mainLayout->addWidget(StatusBar);

  nsCenter->addWidget(WinXPBar);
  nsCenter->addWidget(pnlMain);
  nsCenter->setStretchFactor(0, 0);
  nsCenter->setStretchFactor(1, 1);
  nsCenter->setSizes({150, 850});

  TrayIcon = new TTrayIcon(this);
  TrayIcon->setObjectName(QStringLiteral("TrayIcon"));
  QList<QIcon> frames;
  for (int i = 0; i < ilTray.Count(); ++i)
    frames << ilTray.Icon(i);
  TrayIcon->SetFrames(frames);
  TrayIcon->SetHint(windowTitle());
  connect(TrayIcon, &TTrayIcon::Click, this, &TfrmMain::TrayIconClick);

  // An emptied box takes its default only when editing ends: while typing,
  // a default put back would run into the digits typed next ("80" + "808").
  connect(edtPort, &TNumericEdit::EditingEnded, this, [this] { edtPortChange(edtPort->text()); });
  connect(edtSessionTimeout, &TNumericEdit::EditingEnded, this,
          [this] { edtSessionTimeoutChange(edtSessionTimeout->text()); });
}

void TfrmMain::CreateMenus()
{
  mnuQuick = new QMenu(this);
  mnuQuick->setObjectName(QStringLiteral("mnuQuick"));
  MenuItem(mnuQuick, "mnuZipdata", QStringLiteral("压缩数据库"), acZipData, ilMain.Icon(7));
  MenuItem(mnuQuick, "mnuCleardata", QStringLiteral("清空数据库"), acClearData, ilMain.Icon(8));
  MenuItem(mnuQuick, "mnuBackup", QStringLiteral("备份数据库"), acBackupData, ilMain.Icon(9));
  MenuItem(mnuQuick, "mnuRetore", QStringLiteral("还原数据库"), acRestoreData, ilMain.Icon(10));
  btnQuick->setMenu(mnuQuick);

  // The calendar's day list: bound to the calendar page's actions once it exists.
  mnuDetail = new QMenu(this);
  mnuDetail->setObjectName(QStringLiteral("mnuDetail"));
  for (const char* name : {"mnuApply", "mnuPreparing", "mnuPrepared", "mnuFinish", "mnuAdd", "mnuEdit", "mnuDelete"}) {
    QAction* item = mnuDetail->addAction(QString());
    item->setObjectName(QLatin1String(name));
    item->setEnabled(false);
  }
  connect(mnuDetail, &QMenu::aboutToShow, this, &TfrmMain::mnuDetailPopup);

  // The progress list's popup: bound to the progress page's actions once it exists.
  mnuPending = new QMenu(this);
  mnuPending->setObjectName(QStringLiteral("mnuPending"));
  const std::pair<const char*, int> pending[] = {{"mnuApplyP", 1},  {"mnuPreparingP", 2}, {"mnuPreparedP", 3},
                                                 {"mnuFinishP", 4}, {"mnuAddP", 5},       {"mnuEditP", 6},
                                                 {"mnuDeleteP", 7}};
  const QStringList pendingCaptions = {StatusName(1),
                                       StatusName(2),
                                       StatusName(3),
                                       StatusName(4),
                                       QStringLiteral("新建实验"),
                                       QStringLiteral("编辑实验"),
                                       QStringLiteral("删除实验")};
  for (int i = 0; i < 7; ++i) {
    QAction* item = mnuPending->addAction(ilStatus.Icon(pending[i].second), pendingCaptions[i]);
    item->setObjectName(QLatin1String(pending[i].first));
    item->setEnabled(false);
  }
  connect(mnuPending, &QMenu::aboutToShow, this, &TfrmMain::mnuPendingPopup);

  // The record pages' grid popup: each page binds the items to its own actions.
  mnuDBAdmin = new QMenu(this);
  mnuDBAdmin->setObjectName(QStringLiteral("mnuDBAdmin"));
  const std::pair<const char*, int> dbAdmin[] = {
      {"mnuDBadminPriorPage", 2}, {"mnuDBadminNextPage", 8}, {"mnuDBadminInsert", 12}, {"mnuDBadminDelete", 14},
      {"mnuDBadminEdit", 16},     {"mnuDBadminPost", 18},    {"mnuDBadminCancel", 20}, {"mnuDBadminRefresh", 22}};
  for (const auto& [name, picture] : dbAdmin) {
    QAction* item = mnuDBAdmin->addAction(dm_ ? dm_->ilNav.Icon(picture) : QIcon(), QString());
    item->setObjectName(QLatin1String(name));
  }
}

bool TfrmMain::FormCreate()
{
  SetDateFormats();
  if (!dm_)
    return false;
  LinkDataModule();
  if (!dm_->Startup(this))
    return false;
  gauConnetcions->setMaximum(20);
  OpenDialogInitialDir = DataModule::AppPath + QStringLiteral("Database/");
  SaveDialogInitialDir = OpenDialogInitialDir;
  return true;
}

void TfrmMain::LinkDataModule()
{
  TProgramSettings* settings = &dm_->Settings();
  connect(settings, &TProgramSettings::Changed, this, [this, settings] {
    const TConfig& values = settings->Values();
    edtPort->SetValue(values.Port);
    edtSessionTimeout->SetValue(values.SessionTimeout);
    const int index = selTemplate->findText(values.Template, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
      selTemplate->setCurrentIndex(index);
  });
  // What the boxes hold at exit, whether or not their editing ended; a value
  // outside the range still being typed leaves the last good one.
  connect(settings, &TProgramSettings::EditsWanted, this, [this, settings] {
    settings->TakeEdits(edtPort->GoodText(), edtSessionTimeout->GoodText(), selTemplate->currentText());
  });
  connect(dm_, &TdmMain::ServerMade, this, &TfrmMain::AttachServer);
  connect(dm_, &TdmMain::ServerStateChanged, this, &TfrmMain::SetServerState);
}

void TfrmMain::CreatePages()
{
  if (pagesReady_)
    return;
  pagesReady_ = true;
  // The record pages share the grid popup, the navigator pictures and the
  // dialogs owned by this window.
  TfrmDBAdmin::SetShared(mnuDBAdmin, dm_ ? &dm_->ilNav : nullptr);
  DialogFactory().Owner = this;
  DialogFactory().CopyFile = &TDatabaseMaintenance::CopyFileWithProgress;
  // The arrangement dialog chooses through the record picker.
  TfrmArrangeExperiment::SetDefaultPicker([](const QString& kind, int currentID) {
    const TSelectResult chosen = DialogFactory().Select({kind, currentID, {}});
    return TPickResult{chosen.ID, chosen.Text, chosen.Values};
  });
  // The arrangement page opens this window's arrangement and status-by-group
  // dialogs.
  DialogFactory().ArrangeDialog = [this](int session, int sessionCount, const QDate& date) {
    return TfrmArrangeExperiment::Run({false, 0, session, sessionCount, date}, this);
  };
  DialogFactory().SetGroupStatus = [this] {
    TfrmSetStatus dialog(this);
    Modal::Show(dialog);
    return dialog.FSaved;
  };

  // Each page is made when it is first shown, so the window comes up without
  // waiting for pages the user may never open. A page made later reads the
  // data as it is then; a page that is not made yet has nothing to reload, so
  // the links between pages look their target up when they fire.
  SetRecordBuilder(TRecordPageKind::Lab, [this] {
    auto* lab = AddRecordPage<TfrmAdminLab>(TRecordPageKind::Lab);
    connect(lab, &TfrmDBAdmin::Refreshed, this, [this] {
      if (frmHome_)
        frmHome_->LoadLabs();
      if (frmPending_)
        frmPending_->LoadLabs();
    });
  });
  SetRecordBuilder(TRecordPageKind::Staff, [this] { AddRecordPage<TfrmAdminStaff>(TRecordPageKind::Staff); });
  SetRecordBuilder(TRecordPageKind::Class, [this] { AddRecordPage<TfrmAdminClass>(TRecordPageKind::Class); });
  SetRecordBuilder(TRecordPageKind::ArrangeExperiment, [this] {
    auto* arrangements = AddRecordPage<TfrmAdminArrangeExperiment>(TRecordPageKind::ArrangeExperiment);
    // Its changes reload the calendar and the progress page.
    connect(arrangements, &TfrmAdminArrangeExperiment::ArrangementsChanged, this, [this] {
      if (frmHome_)
        frmHome_->btnSearchClick();
      if (frmPending_)
        frmPending_->Refresh();
    });
  });
  SetRecordBuilder(TRecordPageKind::Annual, [this] {
    // A stored or deleted school year reloads every year list, then the whole window once.
    auto* annual = AddRecordPage<TfrmAdminAnnual>(TRecordPageKind::Annual);
    connect(annual, &TfrmDBAdmin::Refreshed, this, [this] {
      if (frmHome_)
        frmHome_->LoadSchoolYears();
      if (frmPending_)
        frmPending_->LoadSchoolYears();
      if (auto* arrangements = BuiltRecordPage<TfrmAdminArrangeExperiment>(TRecordPageKind::ArrangeExperiment))
        arrangements->LoadSchoolYears();
    });
    connect(annual, &TfrmAdminAnnual::RefreshAllRequested, this, &TfrmMain::RefreshAll);
  });
  SetRecordBuilder(TRecordPageKind::InstrumentInOut,
                   [this] { AddRecordPage<TfrmAdminInstrumentInOut>(TRecordPageKind::InstrumentInOut); });
  SetRecordBuilder(TRecordPageKind::ExperimentEx,
                   [this] { AddRecordPage<TfrmAdminExperimentEx>(TRecordPageKind::ExperimentEx); });
  SetRecordBuilder(TRecordPageKind::TopicEx, [this] { AddRecordPage<TfrmAdminTopicEx>(TRecordPageKind::TopicEx); });
  SetRecordBuilder(TRecordPageKind::BookEx, [this] {
    auto* books = AddRecordPage<TfrmAdminBookEx>(TRecordPageKind::BookEx);
    // Stored textbook changes reach the topic and experiment pages' textbook lists.
    connect(books, &TfrmDBAdmin::Refreshed, this, [this] {
      if (auto* topics = BuiltRecordPage<TfrmAdminTopicEx>(TRecordPageKind::TopicEx))
        topics->BooksChanged();
      if (auto* experiments = BuiltRecordPage<TfrmAdminExperimentEx>(TRecordPageKind::ExperimentEx))
        experiments->BooksChanged();
    });
  });
  acPending->setEnabled(true);
}

TfrmHome* TfrmMain::HomePage()
{
  if (frmHome_ || !pagesReady_)
    return frmHome_;
  frmHome_ = new TfrmHome(EmbeddedFormPanel);
  frmHome_->setObjectName(QStringLiteral("frmHome"));
  // Kept in the page area but not shown: it rebuilds itself when it becomes the shown page.
  EmbeddedFormPanel->addWidget(frmHome_);
  LinkArrangementList(*frmHome_, mnuDetail);
  frmHome_->SetArrangeDialog(ArrangeDialog());
  // Each page reloads the other after its changes: the calendar its grid
  // with the current filters, the progress page its lists.
  connect(frmHome_, &TfrmHome::ArrangementsChanged, this, [this] {
    if (frmPending_)
      frmPending_->Refresh();
  });
  return frmHome_;
}

TfrmPending* TfrmMain::PendingPage()
{
  if (frmPending_ || !pagesReady_)
    return frmPending_;
  frmPending_ = new TfrmPending(EmbeddedFormPanel);
  EmbeddedFormPanel->addWidget(frmPending_);
  LinkArrangementList(*frmPending_, mnuPending);
  frmPending_->SetArrangeDialog(ArrangeDialog());
  connect(frmPending_, &TfrmPending::ArrangementsChanged, this, [this] {
    if (frmHome_)
      frmHome_->btnSearchClick();
  });
  return frmPending_;
}

TArrangeDialogRunner TfrmMain::ArrangeDialog()
{
  return [this](const TArrangeDialogRequest& request) { return TfrmArrangeExperiment::Run(request, this); };
}

template <class Page>
Page* TfrmMain::AddRecordPage(TRecordPageKind kind)
{
  auto* page = new Page(EmbeddedFormPanel);
  EmbeddedFormPanel->addWidget(page);
  SetRecordPage(kind, RecordPageOf(page));
  return page;
}

template <class Page>
Page* TfrmMain::BuiltRecordPage(TRecordPageKind kind) const
{
  return qobject_cast<Page*>(recordPages_[size_t(kind)].Page);
}

void TfrmMain::SetRecordBuilder(TRecordPageKind kind, std::function<void()> build)
{
  const size_t i = size_t(kind);
  recordBuilders_[i] = std::move(build);
  recordActions_[i]->setEnabled(recordPages_[i].Page || recordBuilders_[i]);
}

void TfrmMain::showEvent(QShowEvent* event)
{
  QMainWindow::showEvent(event);
  if (!event->spontaneous() && !shownOnce_) {
    shownOnce_ = true;
    FormShow();
  }
}

void TfrmMain::FormShow()
{
  // The window takes the work area as a whole, frame and caption included: a
  // window manager keeps a maximised window's caption on the screen, where a
  // client area the size of the work area would push the caption above it.
  setWindowState(windowState() | Qt::WindowMaximized);
  Bar1->SetCollapsed(false);
  firstPageDue_ = true;
}

void TfrmMain::setVisible(bool visible)
{
  QMainWindow::setVisible(visible);
  // The calendar is made once the window is on the screen: the window comes
  // up without waiting for it, and it is there before the window's first
  // paint, which only the message loop delivers.
  if (firstPageDue_) {
    firstPageDue_ = false;
    acHome->trigger();
  }
}

void TfrmMain::ShowPage(const QString& Caption, QWidget* FormLink, bool ShowToolBar)
{
  pageCaption_ = Caption;
  ShowCaption();
  EmbeddedFormPanel->SetFormLink(FormLink);
  ToolBar->setVisible(ShowToolBar);
}

void TfrmMain::ShowCaption()
{
  const int subject = DataModule::SubjectID;
  const QString initial = subject > 0 ? SubjectCaption(subject).left(1) : QString();
  setWindowTitle(FormatTitle(DataModule::TitleFormat, initial, pageCaption_));
}

void TfrmMain::acHomeExecute()
{
  if (pagesReady_ && CommitShownPage())
    ShowPage(acHome->text().trimmed(), HomePage(), true);
}

void TfrmMain::acPendingExecute()
{
  if (!pagesReady_ || !CommitShownPage())
    return;
  ShowPage(acPending->text().trimmed(), PendingPage(), true);
  frmPending_->Refresh();
}

void TfrmMain::SetRecordPage(TRecordPageKind kind, const TRecordPage& page)
{
  const size_t i = size_t(kind);
  recordPages_[i] = page;
  recordBuilders_[i] = nullptr;
  recordActions_[i]->setEnabled(page.Page != nullptr);
}

void TfrmMain::ShowRecordPage(TRecordPageKind kind)
{
  const size_t i = size_t(kind);
  if ((!recordPages_[i].Page && !recordBuilders_[i]) || !CommitShownPage())
    return;
  if (!recordPages_[i].Page) {
    const std::function<void()> build = std::move(recordBuilders_[i]);
    build();
  }
  const TRecordPage& page = recordPages_[i];
  if (page.OpenData)
    page.OpenData(false);
  ShowPage(recordActions_[size_t(kind)]->text(), page.Page, false);
}

bool TfrmMain::CommitShownPage()
{
  QWidget* shown = EmbeddedFormPanel ? EmbeddedFormPanel->FormLink() : nullptr;
  for (const TRecordPage& page : recordPages_)
    if (page.Page && page.Page == shown && page.CommitEditor)
      return page.CommitEditor();
  return true;
}

bool TfrmMain::ShowUnsavedPage()
{
  for (size_t i = 0; i < recordPages_.size(); ++i) {
    const TRecordPage& page = recordPages_[i];
    if (!page.Page || !page.CheckBrowse || page.CheckBrowse())
      continue;
    ShowPage(recordActions_[i]->text(), page.Page, false);
    return false;
  }
  return true;
}

void TfrmMain::RefreshAll()
{
  UpdateArrangeStatus();
  // The subject in the caption is the one of the file now open.
  if (!pageCaption_.isEmpty())
    ShowCaption();
  if (frmHome_)
    frmHome_->Reload();
  if (frmPending_)
    frmPending_->Reset();
  // A clear sets the school up anew and a restore brings its own set-up: every
  // record page builds its grade, term and year lists again before it reads rows.
  for (const TRecordPage& page : recordPages_)
    if (auto* records = qobject_cast<TfrmDBAdmin*>(page.Page))
      records->LoadSchoolLists();
  // The record page on show would otherwise keep the rows of the file that
  // was replaced or cleared; the others reopen when they are shown.
  for (const TRecordPage& page : recordPages_)
    if (page.Page && page.OpenData && page.Page == EmbeddedFormPanel->FormLink())
      page.OpenData(false);
  QCoreApplication::processEvents();
}

void TfrmMain::SetServerState(bool Stopped, const QStringList& Bindings)
{
  for (QWidget* w : std::initializer_list<QWidget*>{edtPort, edtSessionTimeout, selTemplate, btnQuick})
    w->setEnabled(Stopped);
  // No server thread may use the main database while maintenance closes it.
  for (QAction* a : {acZipData, acClearData, acBackupData, acRestoreData})
    a->setEnabled(Stopped);
  if (Stopped) {
    imgActive->setPixmap(ilMain.Pixmap(3));
    imgActive->setToolTip(QStringLiteral("已断开"));
    acService->setText(QStringLiteral("开始服务"));
    acService->setIcon(ilMain.Icon(5));
  } else {
    imgActive->setPixmap(ilMain.Pixmap(2));
    imgActive->setToolTip(Bindings.join(QStringLiteral(" ; ")));
    acService->setText(QStringLiteral("停止服务"));
    acService->setIcon(ilMain.Icon(6));
  }
  imgActive->update();
  btnService->setDefaultAction(acService);
  TrayIcon->SetActive(!Stopped);
}

void TfrmMain::AttachServer(THttpServerLabs* server)
{
  if (!server)
    return;
  QPointer<QProgressBar> gauge = gauConnetcions;
  if (!countTarget_) {
    countTarget_ = std::make_shared<TCountTarget>();
    countTarget_->Window = this;
  }
  server->OnConnectionCount = [target = countTarget_, gauge](int count) {
    // Posting under the lock keeps the window alive until the event is queued;
    // a queued event of a destroyed object is discarded by Qt.
    std::lock_guard lock(target->Lock);
    if (!target->Window)
      return;
    QMetaObject::invokeMethod(
        target->Window,
        [gauge, count] {
          if (!gauge)
            return;
          gauge->setValue(count);
          gauge->setFormat(QString::number(count));
        },
        Qt::QueuedConnection);
  };
}

void TfrmMain::acServiceExecute()
{
  if (!CommitShownPage())
    return;
  THttpServerLabs* server = DataModule::HttpServer;
  if (!server)
    return;
  btnService->setEnabled(false);
  if (server->IsActive()) {
    if (server->Stop())
      SetServerState(true);
  } else {
    if (!ToolBarValuesInRange()) {
      btnService->setEnabled(true);
      return;
    }
    server->SetBinding(QString(), edtPort->Value(), edtSessionTimeout->Value() * 60000);
    if (server->Start())
      SetServerState(false, server->ActiveBindings());
  }
  btnService->setEnabled(true);
}

void TfrmMain::acWebsiteExecute()
{
  if (!CommitShownPage())
    return;
  THttpServerLabs* server = DataModule::HttpServer;
  const QUrl site(QStringLiteral("http://localhost:%1").arg(edtPort->Value()));
  if (server && server->IsActive()) {
    OpenUrl(site);
    return;
  }
  if (MsgDialog(QStringLiteral("澜栖实验室服务器已停止，是否启动？"), TMsgDlgType::mtConfirmation,
                TMsgDlgButtons::mbYesNo) != TModalResult::mrYes)
    return;
  acService->trigger();
  OpenUrl(site);
}

bool TfrmMain::ToolBarValuesInRange()
{
  // A box puts its last good value back when editing ends; an emptied box
  // still being edited, or a value set from elsewhere, is refused here.
  for (TNumericEdit* box : {edtPort, edtSessionTimeout}) {
    if (!box->InRange()) {
      MsgDialog(box->RangeMessage(), TMsgDlgType::mtWarning);
      return false;
    }
  }
  return true;
}

void TfrmMain::edtPortChange(const QString& text)
{
  if (text.isEmpty())
    edtPort->SetValue(80);
}

void TfrmMain::edtSessionTimeoutChange(const QString& text)
{
  if (text.isEmpty())
    edtSessionTimeout->SetValue(0);
}

void TfrmMain::LinkArrangementList(TArrangementListPage& page, QMenu* menu)
{
  page.SetStatusImages(&ilStatus);
  const QList<QAction*> actions = page.ListActions().Actions();
  const QList<QAction*> items = menu->actions();
  for (int i = 0; i < items.size() && i < actions.size(); ++i)
    LinkToAction(items[i], actions[i]);
  page.ListActions().SetMenu(menu);
}

void TfrmMain::ArrangementListPopup(TArrangementListPage* page, QMenu* menu)
{
  // Only "新建实验" needs no selected row.
  const bool row = page && page->ListActions().HasSelection();
  const QList<QAction*> items = menu->actions();
  for (int i = 0; i < items.size(); ++i)
    items[i]->setVisible(i == NewArrangementItem || row);
}

void TfrmMain::mnuDetailPopup() { ArrangementListPopup(frmHome_, mnuDetail); }

void TfrmMain::mnuPendingPopup() { ArrangementListPopup(frmPending_, mnuPending); }

void TfrmMain::TrayIconClick()
{
  if (isMinimized() || !isVisible()) {
    showNormal();
    raise();
    activateWindow();
  } else {
    showMinimized();
  }
}

void TfrmMain::RestoreFromPeer()
{
  // Still starting up (the first-run dialog or the port prompt is open): that
  // dialog comes to the front; the window itself shows when the start-up is done.
  if (!shownOnce_) {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      modal->raise();
      modal->activateWindow();
    }
    return;
  }
  // Back in the state it had before it was minimised: a window that took the
  // whole work area keeps it rather than falling back to its normal size.
  if (isMinimized())
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  if (!isVisible())
    show();
  raise();
  activateWindow();
}

bool TfrmMain::FormCloseQuery() { return RecordPagesFinished(); }

bool TfrmMain::RecordPagesFinished()
{
  if (ShowUnsavedPage())
    return true;
  MsgDialog(QStringLiteral("请点击【提交】或【取消】按钮以完成数据更新。"), TMsgDlgType::mtWarning);
  return false;
}

void TfrmMain::FormClose()
{
  if (closed_)
    return;
  closed_ = true;
  if (dm_)
    dm_->Shutdown(true);
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
  if (!closed_ && !FormCloseQuery()) {
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
}
