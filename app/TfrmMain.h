#pragma once
// The main window: two navigation bars on the left, the page area with the tool
// bar (web server port, session time-out, template, service and maintenance
// buttons) above and the status bar (server state, connection gauge) below. It
// owns the menus and picture lists the pages share, runs the start-up when it
// is created and the orderly shutdown when it closes.
#include "TArrangeDialogRequest.h"
#include "TDatabaseMaintenance.h"
#include "TImageList.h"

#include <QMainWindow>
#include <QPointer>
#include <QUrl>
#include <array>
#include <functional>
#include <memory>
#include <mutex>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QProgressBar;
class QSplitter;
class QStatusBar;
class QToolBar;
class QToolButton;
class TEmbeddedFormPanel;
class THttpServerLabs;
class TNumericEdit;
class TTrayIcon;
class TXPBar;
class TXPContainer;
class TdmMain;
class TArrangementListPage;
class TfrmHome;
class TfrmPending;

// A record page as the main window reaches it: the page itself, the reopening
// of its data and its browse check (true when it holds no unsaved edits).
struct TRecordPage {
  QWidget* Page = nullptr;
  std::function<void(bool ReadOnly)> OpenData;
  std::function<bool()> CheckBrowse;
  // Writes what the page's open cell editor holds; false when it was refused.
  std::function<bool()> CommitEditor;
};

// The record pages in the order the program makes them; the close guard asks
// them in this order.
enum class TRecordPageKind {
  ArrangeExperiment,
  BookEx,
  TopicEx,
  ExperimentEx,
  InstrumentInOut,
  Lab,
  Staff,
  Class,
  Annual,
};
constexpr int RecordPageCount = 9;

class TfrmMain : public QMainWindow, public TMaintenanceWindow {
  Q_OBJECT
public:
  explicit TfrmMain(TdmMain* dm, QWidget* parent = nullptr);
  ~TfrmMain() override;

  // The creation work: date formats, the whole start-up, the gauge's range and
  // the folders of the file dialogs. False after a fatal start-up error (its
  // message shown, the shutdown done without saving): the program ends with
  // the data module's exit code.
  bool FormCreate();
  // Makes the pages ready to be shown, after FormCreate; each page is made
  // (and reads the open databases) when it is first shown.
  void CreatePages();

  void ShowPage(const QString& Caption, QWidget* FormLink, bool ShowToolBar);
  // Bindings: "address:port" of each binding of the running server.
  void SetServerState(bool Stopped, const QStringList& Bindings = QStringList());
  void RefreshAll() override;
  // True when no record page holds unsaved edits; else shows the first such page.
  bool ShowUnsavedPage();
  // Before the window switches pages or runs a command: the record page on
  // show writes what its open cell editor holds. False when the value was
  // refused (the page shows why and keeps the editor open).
  bool CommitShownPage();
  // True when no record page holds unwritten changes; else the first such
  // page is shown with the warning to finish them.
  bool RecordPagesFinished() override;
  // Attaches a record page: its action becomes usable and shows it.
  void SetRecordPage(TRecordPageKind kind, const TRecordPage& page);

  // A second start asked for the window: back from the task bar when minimised,
  // then in front. The running copy never ends on such a request.
  void RestoreFromPeer();

  // The calendar and the progress page once they have been shown, else null.
  TfrmHome* frmHome() const { return frmHome_; }
  TfrmPending* frmPending() const { return frmPending_; }
  TdmMain* DataModule() const override { return dm_; }
  // The compact, backup, restore and clear commands behind mnuQuick.
  TDatabaseMaintenance* Maintenance() const { return maintenance_.get(); }

  // Handlers.
  void FormShow();
  // When editing of the box ends empty: 80, and 0 for the time-out.
  void edtPortChange(const QString& text);
  void edtSessionTimeoutChange(const QString& text);
  // Both boxes hold a value within their range; else the first that does not is
  // named in a warning and the answer is false.
  bool ToolBarValuesInRange();
  void mnuDetailPopup();
  void mnuPendingPopup();
  void acHomeExecute();
  void acPendingExecute();
  void acServiceExecute();
  void acWebsiteExecute();
  // The web server whose connections the gauge shows; its counts arrive on
  // the connection threads and are queued to this window's thread.
  void AttachServer(THttpServerLabs* server);
  // Opens an address in the desktop's browser; tests replace it.
  std::function<void(const QUrl&)> OpenUrl;
  void TrayIconClick();

  // Left column.
  QFrame* WinXPBar;
  TXPContainer* XPContainer;
  TXPBar* Bar1;
  TXPBar* Bar2;
  QSplitter* nsCenter;
  // Right part.
  QWidget* pnlMain;
  QToolBar* ToolBar;
  TEmbeddedFormPanel* EmbeddedFormPanel;
  QStatusBar* StatusBar;
  QLabel* lblPort;
  TNumericEdit* edtPort;
  QLabel* lblTimeout;
  TNumericEdit* edtSessionTimeout;
  QLabel* lblTemplate;
  QComboBox* selTemplate;
  QToolButton* btnService;
  QToolButton* btnQuick;
  QLabel* imgActive;
  QProgressBar* gauConnetcions;
  TTrayIcon* TrayIcon;

  // Actions.
  QAction* acHome;
  QAction* acPending;
  QAction* acWebsite;
  QAction* acService;
  QAction* acZipData;
  QAction* acClearData;
  QAction* acBackupData;
  QAction* acRestoreData;
  QAction* acAdminArrangeExperiment;
  QAction* acAdminInstrumentInOut;
  QAction* acAdminAnnual;
  QAction* acAdminLab;
  QAction* acAdminStaff;
  QAction* acAdminClass;
  QAction* acAdminBookEx;
  QAction* acAdminTopicEx;
  QAction* acAdminExperimentEx;

  // Menus.
  QMenu* mnuQuick;
  QMenu* mnuDetail;
  QMenu* mnuPending;
  QMenu* mnuDBAdmin;

  // Picture lists.
  TImageList ilMain;
  TImageList ilStatus{QSize(16, 16)};
  TImageList ilTray{QSize(16, 16)};

  // The folder the restore and backup dialogs open in.
  QString OpenDialogInitialDir;
  QString SaveDialogInitialDir;
  QWidget& CommandWidget() override { return *this; }
  QString& OpenDialogFolder() override { return OpenDialogInitialDir; }
  QString& SaveDialogFolder() override { return SaveDialogInitialDir; }

  // Shows or hides the window; after its first showing, the calendar.
  void setVisible(bool visible) override;

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override; // FormCloseQuery, then FormClose

private:
  void CreateActions();
  void CreateComponents();
  void CreateMenus();
  // The tool bar shows and edits the data module's settings and the state of
  // its web server.
  void LinkDataModule();
  QAction* NewAction(const char* name, const QString& caption, int picture);
  bool FormCloseQuery();
  void FormClose();
  void ShowRecordPage(TRecordPageKind kind);
  // The window's caption: the subject's first character and the page's caption.
  void ShowCaption();
  // The calendar and the progress page, made on their first showing.
  TfrmHome* HomePage();
  TfrmPending* PendingPage();
  TArrangeDialogRunner ArrangeDialog();
  template <class Page>
  Page* AddRecordPage(TRecordPageKind kind);
  template <class Page>
  Page* BuiltRecordPage(TRecordPageKind kind) const;
  // What makes a record page on its first showing; its action is usable from now.
  void SetRecordBuilder(TRecordPageKind kind, std::function<void()> build);
  // The calendar and the progress page alike: the status pictures, the menu's
  // items bound to the page's list actions in their order, the menu as its popup.
  void LinkArrangementList(TArrangementListPage& page, QMenu* menu);
  // The row items of a list's popup show only while the page has a selected row.
  static void ArrangementListPopup(TArrangementListPage* page, QMenu* menu);
  static constexpr int NewArrangementItem = 4;

  TdmMain* dm_;
  TfrmHome* frmHome_ = nullptr;       // a child of the page area
  TfrmPending* frmPending_ = nullptr; // a child of the page area
  std::unique_ptr<TDatabaseMaintenance> maintenance_;
  // Where the server's connection threads post their counts. The window
  // clears it when it goes, so a count arriving later is dropped instead of
  // being posted to a destroyed window; the server may outlive the window.
  struct TCountTarget {
    std::mutex Lock;
    QObject* Window = nullptr;
  };
  std::shared_ptr<TCountTarget> countTarget_;

  std::array<QAction*, RecordPageCount> recordActions_{};
  std::array<TRecordPage, RecordPageCount> recordPages_{};
  std::array<std::function<void()>, RecordPageCount> recordBuilders_{};
  bool pagesReady_ = false;
  bool shownOnce_ = false;
  bool firstPageDue_ = false; // the calendar, once the window is mapped
  QString pageCaption_;       // the caption of the page on show, for the window's caption
  bool closed_ = false;
};

// The program's one main window, while it exists.
extern TfrmMain* frmMain;
