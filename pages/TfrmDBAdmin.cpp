// Making the common page: its tool bar, the grid over the dataset chain and the
// detail box. The navigator, the search, the grid's columns and the editing are
// each in a TfrmDBAdmin*.cpp of their own.
#include "TfrmDBAdmin.h"

#include "DatabaseSharedState.h"
#include "RecordTableModel.h"
#include "TDBStandard.h"
#include "TSearchBar.h"
#include "ToolBarOverflow.h"

#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

// Builds a page from its descriptor in a set order: the query, provider and cached dataset are
// chained first, then the actions, widgets and filters are made, and the dataset's events are
// connected last, because their handlers use those widgets and the model. Rows flow from the query
// through the provider into ClientDataSet, which the grid reads through model_. The current row is
// kept in step both ways: a move in the grid calls SetRecNo, and a move in the dataset sets the
// grid's current cell. syncing_ marks the second kind, so that it does not start the first again.
TfrmDBAdmin::TfrmDBAdmin(const TPageDescriptor& descriptor, QWidget* parent, bool window)
    : QDialog(parent), descriptor_(descriptor)
{
  // A QDialog is a window by default even with a parent; these flags make it a plain child that
  // lies inside the page area.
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
  // No data is open yet, so the buttons that need a row or a pending change start disabled; only
  // insert and refresh are left out of this list.
  for (int b : {nbFirst, nbPriorPage, nbPrior, nbNext, nbNextPage, nbLast, nbDelete, nbEdit, nbPost, nbCancel})
    NavAction(TNavButton(b))->setEnabled(false);

  // Without the main database the page stays an empty shell: its widgets exist, but no connection,
  // statement or columns are set and no search runs.
  if (descriptor_.NeedsMainDB && !DataModule::MainDB)
    return;
  if (TSqliteDataBase* db = Database())
    FQuery->SetDatabase(db->Connection());
  if (!descriptor_.SelectSQL.isEmpty() && FQuery->Database())
    FQuery->SetSelectSQL(descriptor_.SelectSQL);
  ApplyColumns();
  // While the constructor runs, a virtual call reaches this class's own Search, not the override
  // of a derived page.
  if (descriptor_.SearchOnCreate)
    Search();
}

TfrmDBAdmin::~TfrmDBAdmin()
{
  // The grid's model goes before the dataset it reads.
  DBGrid->setModel(nullptr);
  // ClientDataSet is a member and is destroyed right after this body, while the grid, a child
  // widget, lives on until the base class goes. The model links the two and was given no parent,
  // so it is deleted by hand here.
  delete model_;
  model_ = nullptr;
}

// Reads the shared pointer at each call instead of keeping it, so a caller must test the result
// for null, as the constructor does.
TSqliteDataBase* TfrmDBAdmin::Database() const
{
  if (descriptor_.Standard)
    return DataModule::StandardDB;
  return DataModule::MainDB;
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
  SearchBar = new TSearchBar(tbTop);
  lblSearch = SearchBar->Label;
  txtSearch = SearchBar->Edit;
  btnSearch = SearchBar->Button;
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
  // The box and its memo are made even for a page without details, because SetDetail writes to
  // them unchecked. A DetailHeight of 0 gives a box of 120 pixels that is then hidden below.
  gbBottom->setFixedHeight(descriptor_.DetailHeight > 0 ? descriptor_.DetailHeight : 120);
  auto* detailLayout = new QVBoxLayout(gbBottom);
  detailLayout->setContentsMargins(4, 2, 4, 4);
  memDetail = new QPlainTextEdit(gbBottom);
  memDetail->setObjectName(QStringLiteral("memDetail"));
  memDetail->setReadOnly(true);
  // Each row's text replaces the last; nothing to undo.
  memDetail->setUndoRedoEnabled(false);
  memDetail->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memDetail->setFocusPolicy(Qt::NoFocus);
  detailLayout->addWidget(memDetail);
  mainLayout->addWidget(gbBottom);
  Splitter->setVisible(descriptor_.DetailHeight > 0);
  gbBottom->setVisible(descriptor_.DetailHeight > 0);
  layout->addWidget(PanelMain, 1);

  layout->addWidget(CreateNavigator());

  model_ = new RecordTableModel(&ClientDataSet);
  DBGrid->setModel(model_);
  // The row numbers show whole: five digits (the larger tables run past
  // 10,000 rows), more once that many rows are read.
  const auto fitRowNumbers = [this] {
    QHeaderView* rows = DBGrid->verticalHeader();
    // Five digits are the least: 800 rows still get the width of 00000, while 123456 rows get that
    // of six zeros.
    const int digits = std::max(5, int(QString::number(model_->rowCount()).size()));
    const int margin = rows->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, rows);
    const int width = rows->fontMetrics().horizontalAdvance(QString(digits, QLatin1Char('0'))) + 2 * margin + 6;
    if (rows->width() != width)
      rows->setFixedWidth(width);
  };
  // Fitted once for the empty model, then after each insertion or reset. Removing rows does not
  // narrow the header until one of these comes again.
  fitRowNumbers();
  connect(model_, &QAbstractItemModel::rowsInserted, this, fitRowNumbers);
  connect(model_, &QAbstractItemModel::modelReset, this, fitRowNumbers);

  // Typed text reaches the row only when the editor is committed, so the buttons are enabled from
  // the editor's own signal rather than from a dataset event.
  connect(DBGrid, &RecordGridView::EditorEdited, this, [this] {
    if (!readOnly_ && DBGrid->HasTypedText())
      EnablePostCancel(true);
  });
  // What is typed in an open cell editor is written before a search.
  SearchBar->BeforeSearch = [this] { return CommitEditor(); };
  connect(SearchBar, &TSearchBar::Search, this, [this] { Search(); });
  connect(DBGrid, &QAbstractItemView::doubleClicked, this, &TfrmDBAdmin::DBGridDblClick);
  connect(DBGrid, &QAbstractItemView::pressed, this, &TfrmDBAdmin::DBGridMouseDown);
  connect(DBGrid, &QWidget::customContextMenuRequested, this, &TfrmDBAdmin::DBGridContextMenu);
  // setModel gives the view a new selection model, so this connection has to come after it.
  connect(DBGrid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
    // Skips moves the page makes itself, a cleared current cell, and moves along the same row:
    // going from column 2 to column 3 of row 7 leaves the dataset alone.
    if (syncing_ || !current.isValid() || current.row() == ClientDataSet.RecNo())
      return;
    if (!ClientDataSet.SetRecNo(current.row())) {
      // The row being edited could not be stored: the cursor stays on it.
      const int row = ClientDataSet.RecNo();
      // Queued, because the view is still in the middle of changing its current cell. The row is
      // taken now and the column when the call runs, so only the row jumps back.
      QMetaObject::invokeMethod(
          this, [this, row] { DBGrid->setCurrentIndex(model_->index(row, std::max(0, CurrentColumn()))); },
          Qt::QueuedConnection);
    }
  });
}

void TfrmDBAdmin::ConnectDataSet()
{
  // ApplyColumns picks the date and secret editors from the dataset's fields, so it runs again for
  // the fields just opened.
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
  ClientDataSet.BeforeRefresh = [this](TCachedDataSet&) { ClientDataSetBeforeRefresh(); };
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
      // A reset puts the grid on the first column, whereas the plain change of row below keeps the
      // column the user was in.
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
    // When the move began in the grid, its current cell is already on this row, and the round
    // between grid and dataset ends here.
    if (row < 0 || DBGrid->currentIndex().row() == row)
      return;
    syncing_ = true;
    DBGrid->setCurrentIndex(model_->index(row, std::max(0, CurrentColumn())));
    syncing_ = false;
    ShowCurrentRow();
  });
}

// A read-only page answers true without asking the grid, so callers that only need to go on
// require no test of their own.
bool TfrmDBAdmin::CommitEditor() { return readOnly_ || DBGrid->CommitEditor(); }

void TfrmDBAdmin::keyPressEvent(QKeyEvent* event)
{
  // Embedded in the main window the page is no dialog: Escape must not hide it.
  if (!isWindow() && event->key() == Qt::Key_Escape) {
    // Ignored, the key passes on to the parent widget.
    event->ignore();
    return;
  }
  QDialog::keyPressEvent(event);
}
