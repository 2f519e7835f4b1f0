#pragma once
// The common record page: one table's rows in a grid over a cached dataset,
// with the search box, the twelve-button navigator mirrored in the main
// window's shared popup menu, the detail box, temporary keys for new rows, the
// ordered checks before a row is stored and the change log written on 提交.
// A page is this form run by its descriptor (TPageDescriptor); the record
// picker is the same form opened read-only.
#include "RecordGridView.h"
#include "TCachedDataSet.h"
#include "TDBVeltrano.h"
#include "TDataSetProvider.h"
#include "TDialogFactory.h"
#include "TPageDescriptor.h"
#include "TSQLite3Query.h"

#include <QAbstractItemDelegate>
#include <QDialog>
#include <QPointer>
#include <array>
#include <memory>

class MapListDelegate;

class QAction;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QToolBar;
class QToolButton;
class RecordTableModel;
class TImageList;
class TSearchBar;
class TSqliteDataBase;

class TfrmDBAdmin : public QDialog {
  Q_OBJECT
public:
  // The navigator's buttons (and actions) in their order on the navigator.
  enum TNavButton {
    nbFirst,
    nbPriorPage,
    nbPrior,
    nbNext,
    nbNextPage,
    nbLast,
    nbInsert,
    nbDelete,
    nbEdit,
    nbPost,
    nbCancel,
    nbRefresh,
  };
  static constexpr int NavButtonCount = 12;

  // A page made from its descriptor; embedded in the main window's page area
  // (a child widget) unless made as a window (the record picker).
  explicit TfrmDBAdmin(const TPageDescriptor& descriptor, QWidget* parent = nullptr, bool window = false);
  ~TfrmDBAdmin() override;

  // What every page shares with the main window: its record-page popup menu
  // (items found by name) and the navigator pictures. Set before pages are made.
  static void SetShared(QMenu* mnuDBAdmin, const TImageList* ilNav);
  static const TImageList* SharedImages();

  // Virtual operations.
  virtual void InitFieldDef(const TSQLite3Column& AColumn, TFieldDef& AFieldDef);
  // Prepares the navigator and reopens the data. Refused, with a message, while
  // the page holds changes not yet submitted or cancelled.
  virtual void OpenData(bool ReadOnly);
  // Builds the statement from the search box, the filters and the descriptor and reopens the data.
  virtual void Search();
  // Rebuilds the lists made from the school's set-up (its grades and terms,
  // its subject) once a clear or a restore has set the school up anew. They
  // search nothing; the rows follow when the page is opened. Nothing here.
  virtual void LoadSchoolLists() {}

  void SetupNavigator(bool ReadOnly);
  void SyncMenuItems();
  // Shows Text as a warning, then aborts the running operation silently.
  [[noreturn]] void Fail(const QString& Text);
  void ApplyAndRefresh();
  // True when the page holds no unsaved edit: closed, or browsing with an
  // empty change log. Else enables 提交 and 取消, shows their menu items and
  // answers false.
  bool CheckBrowse();
  // Writes what an open cell editor holds into the row (which goes into edit).
  // False when the value was refused: its warning is shown, the editor stays
  // open on the text, and the caller stops. Every action of the page, and the
  // main window before it switches pages or runs a command, calls this first.
  bool CommitEditor();

  // The picker protocol for the record picker on a column: the column's value
  // (0 when empty) is preselected; a chosen key is written with the row in
  // edit. Answers the picker's result.
  TSelectResult PickRecord(int column, const QString& kind, const QStringList& values = {});
  // The seat-plan or photo dialog for the current row: only for a stored row
  // (else the warning is shown) without pending changes; a changed file name
  // is written to the record at once and the rows are read again.
  void PickFile(TRecordFile file, const QString& warning);
  // Where the grid stands: its current cell and both scroll bars. A picker or
  // dialog the page opens takes the mouse and the focus away and gives them
  // back, and the page's edits lay the grid out again; the place is put back
  // afterwards, so the next double-click lands on the cell the user saw.
  struct TGridPlace {
    int Row = -1;
    int Column = -1;
    int Across = 0;
    int Down = 0;
  };
  TGridPlace GridPlace() const;
  // The current cell on the dataset's current row in the column it had; the
  // scroll bars as they were (the rows too while the row is the same one).
  void RestoreGridPlace(const TGridPlace& place);
  // Runs a picker or dialog of the page and puts the grid's place back after it.
  void KeepingGridPlace(const std::function<void()>& run);

  // Handlers.
  void txtSearchDblClick();
  void btnSearchClick();
  void acDBadminInsertExecute();
  void acDBadminDeleteExecute();
  void acDBadminEditExecute();
  void acDBadminPostExecute();
  void acDBadminCancelExecute();
  void acDBadminRefreshExecute() { ApplyAndRefresh(); }
  virtual void DBGridDblClick();
  virtual void DBGridMouseDown(const QModelIndex& index);

  const TPageDescriptor& Descriptor() const { return descriptor_; }
  TPageDescriptor& Descriptor() { return descriptor_; }
  TCachedDataSet& DataSet() { return ClientDataSet; }
  TSQLite3Query& Query() { return *FQuery; }
  RecordTableModel* Model() const { return model_; }
  // The data column of the current cell, -1 when none.
  int CurrentColumn() const;
  // The key in the first grid column of the current row; 0 when empty or no row.
  int CurrentKey() const;
  // The database the page reads, nullptr when it is not there.
  TSqliteDataBase* Database() const;
  // Re-applies the descriptor's column and editor lists to the grid.
  void ApplyColumns();
  // Each column as wide as its list says, and never narrower than its title
  // or than what the page needs it to show (ColumnLeastWidth).
  void FitColumnWidths();
  // Pixels a column of the grid needs at least beyond its list width; none in the base.
  virtual int ColumnLeastWidth(int column) const;
  // A map list control of the in-cell editors, by name.
  MapListDelegate* MapList(const QString& name) const;
  // An in-cell control of the editor list that is no map list (a lookup list),
  // by name; the page keeps it for the grid from the next ApplyColumns on.
  void SetEditorControl(const QString& name, QAbstractItemDelegate* delegate);
  QToolButton* NavButton(TNavButton button) const { return nav_[size_t(button)]; }
  QAction* NavAction(TNavButton button) const { return actions_[size_t(button)]; }
  void SetDetail(const QString& caption, const QStringList& lines);

  qint32 FNewID = 0;
  std::unique_ptr<TSQLite3Query> FQuery;
  bool FSearching = false;
  bool FBusy = false;
  // The row's detail was written since FillDetail began.
  bool detailSet_ = false;

  QToolBar* tbTop;
  TSearchBar* SearchBar;
  QLabel* lblSearch;
  QLineEdit* txtSearch;
  QPushButton* btnSearch;
  QWidget* Panel;
  QWidget* navDBAdmin;
  QWidget* PanelMain;
  RecordGridView* DBGrid;
  QFrame* Splitter;
  QGroupBox* gbBottom;
  QPlainTextEdit* memDetail;
  TDataSetProvider DataSetProvider;
  TCachedDataSet ClientDataSet;

  QAction* acDBadminFirst;
  QAction* acDBadminPriorPage;
  QAction* acDBadminPrior;
  QAction* acDBadminNext;
  QAction* acDBadminNextPage;
  QAction* acDBadminLast;
  QAction* acDBadminInsert;
  QAction* acDBadminDelete;
  QAction* acDBadminEdit;
  QAction* acDBadminPost;
  QAction* acDBadminCancel;
  QAction* acDBadminRefresh;

signals:
  // After every refresh of the rows (a submit, a deletion, 更新).
  void Refreshed();

protected:
  // A tool-bar filter: adds its condition while an item past the first is chosen.
  void AddFilter(QComboBox* box, const QString& condition, const QString& param);
  // Puts a widget on the tool bar before the search box.
  void AddToolBarWidget(QWidget* widget);
  // Shows or hides a widget of the tool bar (through its action there).
  void ShowToolBarWidget(QWidget* widget, bool visible);
  // New items for a tool-bar filter of the descriptor, the first one chosen, without a search.
  void RefillFilter(const QString& name, const QList<std::pair<QString, QVariant>>& items);
  // New lines for a map list of the descriptor's in-cell editors.
  void RefillMapList(const QString& name, const QStringList& lines);
  void keyPressEvent(QKeyEvent* event) override;
  // Shows a rejected change as a warning and logs it; counted is the submit's form.
  void ReportRejected(int rejected, bool counted);
  // The descriptor's statement for a search text, with the values its
  // parameters take; narrowed gets the names of those the search index's
  // narrowing bound.
  QString SearchStatement(const QString& text, QMap<QString, QVariant>& params, QStringList* narrowed = nullptr) const;
  // Gives the query the statement of a search text with its values bound; false when it could not.
  bool PrepareStatement(const QString& text);

private:
  struct TFilterBinding {
    QPointer<QComboBox> Box;
    QString Condition;
    QString Param;
  };

  void CreateComponents();
  void CreateActions();
  // The panel under the grid with the navigator's buttons.
  QWidget* CreateNavigator();
  // The shared popup menu, while this page's actions run its items.
  void DBGridContextMenu(const QPoint& pos);
  void CreateFilters();
  void ConnectDataSet();
  void Reopen(const std::function<bool()>& prepare = {});
  void ClientDataSet_Modified();
  void ClientDataSetAfterEdit();
  void ClientDataSetAfterScroll();
  void ClientDataSetAfterRefresh();
  // Binds the narrowing's parameters of the statement as they are to be read now.
  void ClientDataSetBeforeRefresh();
  void ClientDataSetNewRecord();
  void ClientDataSetBeforePost();
  void EnablePostCancel(bool on);
  void UpdateBrowseButtons();
  void FillDetail();
  // Runs the descriptor's AfterDeleteStored for each deletion the last apply stored.
  void DeletionsStored();
  void MovePage(int direction);
  // Scrolls the grid to the dataset's current row.
  void ShowCurrentRow();

  TPageDescriptor descriptor_;
  RecordTableModel* model_ = nullptr;
  QList<MapListDelegate*> mapLists_;
  QMap<QString, QPointer<QAbstractItemDelegate>> editorControls_;
  QList<TFilterBinding> filters_;
  std::array<QToolButton*, NavButtonCount> nav_{};
  std::array<QAction*, NavButtonCount> actions_{};
  bool readOnly_ = false;
  bool syncing_ = false;
  // The parameters the search index's narrowing bound in the statement the query holds.
  QStringList narrowedParams_;
};

// "确定删除？" and the other texts of the common page.
namespace DBAdminText {
inline const QString ConfirmDelete = QStringLiteral("确定删除？");
inline const QString ConfirmCancel = QStringLiteral("取消更新？");
inline const QString FinishFirst = QStringLiteral("请先点击【提交】或【取消】按钮完成当前的数据更新。");
} // namespace DBAdminText
