#include "TfrmHome.h"

#include "ArrangementList.h"
#include "Clock.h"
#include "DatabaseSharedState.h"
#include "DayListModel.h"
#include "DialogService.h"
#include "FilterBar.h"
#include "Global.h"
#include "HomeGridDelegate.h"
#include "HomeGridModel.h"
#include "ItemViewKeys.h"
#include "TAnnualGrid.h"
#include "TComboBoxFiller.h"
#include "TDBVeltrano.h"
#include "TImageList.h"
#include "TWeekTabBar.h"
#include "VeltranoClass.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QShowEvent>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

using namespace ArrangementList;

namespace {

constexpr int DayColumns = 7;

// Stand-in pictures while no shared image list is handed over: a dot in the
// status colour, and a sign for new, edit and delete.
QIcon DrawnStatusIcon(int index)
{
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  static const QColor dots[] = {QColor("#bbbbbb"), QColor("#3070d0"), QColor("#cc6600"), QColor("#2e9a2e"),
                                QColor("#808080")};
  if (index >= 0 && index < 5) {
    p.setPen(dots[index].darker(130));
    p.setBrush(dots[index]);
    p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
  } else {
    static const char* const signs[] = {"+", "✎", "×"};
    p.setPen(index == 7 ? QColor("#c03030") : QColor("#303030"));
    QFont f = p.font();
    f.setPixelSize(14);
    f.setBold(true);
    p.setFont(f);
    p.drawText(pixmap.rect(), Qt::AlignCenter, QString::fromUtf8(signs[qBound(0, index - 5, 2)]));
  }
  return QIcon(pixmap);
}

} // namespace

TfrmHome::TfrmHome(QWidget* parent) : QWidget(parent)
{
  setObjectName("frmHome");
  CreateComponents();
}

TfrmHome::~TfrmHome() = default;

void TfrmHome::CreateComponents()
{
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  tbHome = new QToolBar(this);
  tbHome->setObjectName("tbHome");
  tbHome->setMovable(false);
  filters_.AddTermFilters(tbHome);
  filters_.AddArrangementFilters(tbHome);
  filters_.AddSearchButton(tbHome);
  layout->addWidget(tbHome);

  tcWeeks = new TWeekTabBar(this);
  tcWeeks->setObjectName("tcWeeks");
  layout->addWidget(tcWeeks);

  Splitter = new QSplitter(Qt::Vertical, this);
  Splitter->setObjectName("Splitter");
  Splitter->setChildrenCollapsible(false);

  gridModel_ = new HomeGridModel(this);
  sgAnnual = new QTableView(Splitter);
  sgAnnual->setObjectName("sgAnnual");
  sgAnnual->setModel(gridModel_);
  sgAnnual->setItemDelegate(new HomeGridDelegate(sgAnnual));
  sgAnnual->horizontalHeader()->hide();
  sgAnnual->verticalHeader()->hide();
  sgAnnual->horizontalHeader()->setDefaultSectionSize(120);
  sgAnnual->verticalHeader()->setDefaultSectionSize(60);
  sgAnnual->horizontalHeader()->setMinimumSectionSize(20);
  sgAnnual->verticalHeader()->setMinimumSectionSize(20);
  sgAnnual->setEditTriggers(QAbstractItemView::NoEditTriggers);
  sgAnnual->setSelectionMode(QAbstractItemView::SingleSelection);
  sgAnnual->setSelectionBehavior(QAbstractItemView::SelectItems);
  sgAnnual->setShowGrid(true);
  sgAnnual->setWordWrap(true);
  Splitter->addWidget(sgAnnual);

  pnlDetail = new QWidget(Splitter);
  pnlDetail->setObjectName("pnlDetail");
  auto* detailLayout = new QVBoxLayout(pnlDetail);
  detailLayout->setContentsMargins(0, 0, 0, 0);
  dayModel_ = new DayListModel(this);
  lvDetail = new QTableView(pnlDetail);
  lvDetail->setObjectName("lvDetail");
  lvDetail->setModel(dayModel_);
  Setup(*lvDetail);
  detailLayout->addWidget(lvDetail);
  Splitter->addWidget(pnlDetail);
  Splitter->setStretchFactor(0, 1);
  Splitter->setStretchFactor(1, 0);
  Splitter->setSizes({400, 210});
  layout->addWidget(Splitter, 1);

  // alHome.
  actions_ = new ArrangementActions(this, "mnuDetail", [this] { return SelectedDetailRow() >= 0; });
  connect(actions_, &ArrangementActions::StatusChosen, this, &TfrmHome::SetStatus);
  connect(actions_, &ArrangementActions::AddChosen, this, &TfrmHome::acAddExecute);
  connect(actions_, &ArrangementActions::EditChosen, this, &TfrmHome::acEditExecute);
  connect(actions_, &ArrangementActions::DeleteChosen, this, &TfrmHome::acDeleteExecute);
  // The status pictures come with the window's image list, given right after
  // the page is made; the page draws its own only if it is shown without one.
  connect(lvDetail, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { actions_->Popup(lvDetail->viewport()->mapToGlobal(pos)); });

  connect(filters_.btnSearch, &QPushButton::clicked, this, &TfrmHome::btnSearchClick);
  connect(tcWeeks, &TWeekTabBar::CurrentChanged, this, &TfrmHome::tcWeeksChange);
  // A click lists its day; so does moving the current cell by keyboard. A
  // mouse press that moves the cell lists it at once, and its click then
  // does not list it twice. Every press starts afresh: a drag or a press
  // released off the grid brings no click, and must not swallow the next one.
  sgAnnual->viewport()->installEventFilter(this);
  connect(sgAnnual->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    if (FBusy)
      return;
    clickHandled_ = QApplication::mouseButtons() != Qt::NoButton;
    sgAnnualClick();
  });
  connect(sgAnnual, &QAbstractItemView::clicked, this, [this] {
    if (clickHandled_) {
      clickHandled_ = false;
      return;
    }
    sgAnnualClick();
  });
  connect(sgAnnual, &QAbstractItemView::doubleClicked, this, &TfrmHome::sgAnnualDblClick);
  OnCurrentItemKeys(sgAnnual, ReturnKeys() << Qt::Key_Space, [this] { sgAnnualDblClick(); });
  connect(lvDetail, &QAbstractItemView::doubleClicked, this, &TfrmHome::lvDetailDblClick);

  FAnnualGrid = std::make_unique<TAnnualGrid>(gridModel_, tcWeeks);
  FAnnualGrid->Load(-1, 0, 0, 0, -1, Clock::Today()); // the bare frame until the first showing
}

void TfrmHome::SetStatusImages(const TImageList* images)
{
  statusImages_ = images;
  ApplyImages();
}

QIcon TfrmHome::StatusIcon(int index) const
{
  if (statusImages_ && index < statusImages_->Count())
    return statusImages_->Icon(index);
  return DrawnStatusIcon(index);
}

void TfrmHome::ApplyImages()
{
  imagesApplied_ = true;
  actions_->SetIcons([this](int index) { return StatusIcon(index); });
  dayModel_->SetStatusIcons({StatusIcon(0), StatusIcon(1), StatusIcon(2), StatusIcon(3), StatusIcon(4)});
}

void TfrmHome::showEvent(QShowEvent* event)
{
  QWidget::showEvent(event);
  // Restoring a minimised window shows the page again without it becoming the shown page.
  if (!event->spontaneous())
    FormShow();
}

void TfrmHome::FormShow()
{
  if (!imagesApplied_)
    ApplyImages();
  Reload();
}

bool TfrmHome::eventFilter(QObject* watched, QEvent* event)
{
  if (watched == sgAnnual->viewport() &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick))
    clickHandled_ = false;
  return QWidget::eventFilter(watched, event);
}

void TfrmHome::LoadSchoolYears()
{
  filters_.selSchoolYear->clear();
  if (!DataModule::MainDB)
    return;
  TComboBoxFiller filler(*filters_.selSchoolYear);
  DataModule::MainDB->FillSchoolYears(filler, false);
}

void TfrmHome::LoadLabs()
{
  if (filters_.selLabs->count() == 0)
    filters_.selLabs->addItem(QStringLiteral("不限"), -1);
  if (!DataModule::MainDB) {
    while (filters_.selLabs->count() > 1)
      filters_.selLabs->removeItem(filters_.selLabs->count() - 1);
    filters_.selLabs->setCurrentIndex(0);
    return;
  }
  TComboBoxFiller filler(*filters_.selLabs);
  DataModule::MainDB->FillLabs(filler);
}

void TfrmHome::Reload()
{
  // Setting the lists and the current cell below must not list a day of its own.
  FBusy = true;
  // One today for the whole page: its header, cells and day list agree on it
  // even when the clock passes midnight while they are built.
  const QDate today = Clock::Today();

  FAnnualGrid = std::make_unique<TAnnualGrid>(gridModel_, tcWeeks);

  LoadSchoolYears();
  filters_.selTerm->setCurrentIndex(0);

  // Grades: a combined school filters by its two levels, any other school has its own one.
  filters_.selGrade->clear();
  const int schoolType = DataModule::SchoolTypeID;
  if (schoolType == CombinedSchoolTypeID) {
    filters_.selGrade->addItem(QStringLiteral("不限"), 0);
    filters_.selGrade->addItem(SchoolTypeName(2), 2);
    filters_.selGrade->addItem(SchoolTypeName(3), 3);
  } else if (schoolType > 0) {
    filters_.selGrade->addItem(SchoolTypeName(schoolType), schoolType);
  }
  filters_.selGrade->setCurrentIndex(filters_.selGrade->count() > 0 ? 0 : -1);

  filters_.selType->clear();
  filters_.selType->addItem(QStringLiteral("不限"), 0);
  filters_.selType->addItem(ExperimentTypeName(1), 1);
  filters_.selType->addItem(ExperimentTypeName(2), 2);
  filters_.selType->setCurrentIndex(0);

  LoadLabs();

  // Between two terms, or before the first, the year of the term that comes
  // next rather than the newest.
  if (DataModule::MainDB)
    if (const int ahead = DataModule::MainDB->SchoolYearAhead(today); ahead > 0)
      if (const int index = filters_.selSchoolYear->findText(QString::number(ahead)); index >= 0)
        filters_.selSchoolYear->setCurrentIndex(index);
  // The chosen year (the newest when there is none) in the term of today,
  // today's weekday as the current column.
  const int year = filters_.selSchoolYear->count() > 0 ? filters_.selSchoolYear->currentText().toInt() : 0;
  {
    // Today's column may lie past the right edge of a small screen: the grid
    // still opens at its left edge, where the lessons are named.
    sgAnnual->setAutoScroll(false);
    const auto scroll = qScopeGuard([this] { sgAnnual->setAutoScroll(true); });
    LoadGrid(year, 0, 0, 0, -1, today, today.dayOfWeek() % 7 + 1);
  }
  sgAnnual->horizontalScrollBar()->setValue(0);

  const int yearIndex = filters_.selSchoolYear->findText(QString::number(FAnnualGrid->SchoolYear()));
  if (yearIndex >= 0)
    filters_.selSchoolYear->setCurrentIndex(yearIndex);
  filters_.selTerm->setCurrentIndex(FAnnualGrid->Term() == 2 ? 1 : 0);

  ClearDayList();

  // Within a term the page opens on today's arrangements.
  if (FAnnualGrid->SchoolYear() > 0 && FAnnualGrid->SessionCount() > 0) {
    auto within = [&](int term) {
      const QDate start = FAnnualGrid->TermStart(term), end = FAnnualGrid->TermEnd(term);
      return start.isValid() && end.isValid() && start <= today && today <= end;
    };
    if (within(1) || within(2))
      ShowDayList(0, today);
  }

  FBusy = false;
}

void TfrmHome::btnSearchClick()
{
  if (filters_.selSchoolYear->count() == 0)
    return;
  const int year = filters_.selSchoolYear->currentText().toInt();
  const int term = filters_.selTerm->currentText() == QStringLiteral("第二学期") ? 2 : 1;
  const int grade = filters_.selGrade->currentData().isValid() ? filters_.selGrade->currentData().toInt() : 0;
  const int type = filters_.selType->currentData().isValid() ? filters_.selType->currentData().toInt() : 0;
  const int lab = filters_.selLabs->currentIndex() <= 0 ? -1 : filters_.selLabs->currentData().toInt();
  // Nothing is painted until the new term stands.
  tcWeeks->setUpdatesEnabled(false);
  sgAnnual->setUpdatesEnabled(false);
  LoadGrid(year, term, grade, type, lab, Clock::Today(), -1);
  sgAnnual->setUpdatesEnabled(true);
  tcWeeks->setUpdatesEnabled(true);
}

void TfrmHome::LoadGrid(int SchoolYear, int Term, int GradeID, int TypeID, int LabID, const QDate& Today, int Column)
{
  // The grid keeps its current cell across a load as far as the new frame
  // reaches; placing it again lists no day.
  const QModelIndex before = sgAnnual->currentIndex();
  const int row = before.isValid() ? before.row() : 0;
  const int column = Column >= 0 ? Column : before.isValid() ? before.column() : 0;
  FAnnualGrid->Load(SchoolYear, Term, GradeID, TypeID, LabID, Today);
  const bool wasBusy = FBusy;
  FBusy = true;
  sgAnnual->setCurrentIndex(
      gridModel_->index(qBound(0, row, gridModel_->rowCount() - 1), qBound(0, column, gridModel_->columnCount() - 1)));
  FBusy = wasBusy;
}

void TfrmHome::tcWeeksChange(int index)
{
  ClearDayList();
  FAnnualGrid->ShowWeek(index + 1);
}

bool TfrmHome::WeekShown() const
{
  return FAnnualGrid->SchoolYear() > 0 && tcWeeks->Count() > 0 && tcWeeks->CurrentIndex() >= 0;
}

QDate TfrmHome::ColumnDate(int column) const
{
  if (column < 1 || column > DayColumns || !WeekShown())
    return {};
  const QDate weekStart = FAnnualGrid->WeekStart(tcWeeks->CurrentIndex() + 1);
  return weekStart.isValid() ? weekStart.addDays(column - 1) : QDate();
}

void TfrmHome::sgAnnualClick()
{
  if (FBusy)
    return;
  FBusy = true;
  const QModelIndex current = sgAnnual->currentIndex();
  if (current.isValid() && current.column() > 0) {
    // Without a shown week the grid has no dates to list.
    const QDate date = ColumnDate(current.column());
    if (date.isValid())
      ShowDayList(current.row() > 0 ? current.row() : 0, date);
  }
  FBusy = false;
}

void TfrmHome::sgAnnualDblClick()
{
  const QModelIndex current = sgAnnual->currentIndex();
  if (current.isValid() && current.row() > 0 && current.column() > 0)
    OpenArrangeDialog(false, 0);
}

void TfrmHome::lvDetailDblClick() { acEditExecute(); }

void TfrmHome::acAddExecute() { OpenArrangeDialog(false, 0); }

void TfrmHome::acEditExecute()
{
  const int id = SelectedArrangementID();
  if (id > 0)
    OpenArrangeDialog(true, id);
}

void TfrmHome::OpenArrangeDialog(bool IsEdit, int ArrangeExperimentID)
{
  if (FAnnualGrid->SchoolYear() <= 0 || FAnnualGrid->SessionCount() <= 0)
    return;
  TArrangeDialogRequest request;
  request.IsEdit = IsEdit;
  request.ArrangeExperimentID = ArrangeExperimentID;
  request.SessionCount = FAnnualGrid->SessionCount();
  // A new arrangement from a day header has no session yet, one from a
  // session label no date yet: the dialog lets the user choose them.
  const QModelIndex current = sgAnnual->currentIndex();
  if (current.isValid() && WeekShown()) {
    request.Date = ColumnDate(current.column());
    request.Session = current.row();
  }
  if (!arrangeDialog_)
    return;
  const bool saved = arrangeDialog_(request);
  QApplication::processEvents();
  if (saved) {
    btnSearchClick();
    emit ArrangementsChanged();
  }
}

void TfrmHome::ClearDayList() { dayModel_->Clear(); }

int TfrmHome::SelectedDetailRow() const { return SelectedRow(*lvDetail); }

int TfrmHome::SelectedArrangementID() const { return Key(*lvDetail, SelectedDetailRow()); }

void TfrmHome::ShowDayList(int Session, const QDate& Date)
{
  ClearDayList();
  TDBVeltrano* db = DataModule::MainDB;
  if (!db || !Date.isValid())
    return;
  std::vector<TArrangementListRow> rows = db->DayArrangements(Date, Session);

  const TAnnualGrid& grid = *FAnnualGrid;
  const QDate termStart = grid.TermStart(grid.Term());
  const bool showWeek =
      grid.WeekCount() > 0 && grid.CurrentWeek() >= 0 && grid.CurrentWeek() <= grid.WeekCount() && termStart.isValid();
  QString weekText, weekdayText;
  if (showWeek) {
    const int week = WeekOfTerm(Date, termStart);
    weekText = QStringLiteral("第") + QString::number(week) + QStringLiteral("周");
    weekdayText = WeekdayName(int(WeekStartDate(week, termStart).daysTo(Date)));
  }

  dayModel_->SetDay(std::move(rows), weekText, weekdayText);
}

void TfrmHome::SetStatus(int StatusID)
{
  const int row = SelectedDetailRow();
  const int id = SelectedArrangementID();
  TDBVeltrano* db = DataModule::MainDB;
  if (row < 0 || id <= 0 || !db || StatusID < 1 || StatusID > 4)
    return;
  // SetStatus tells a conflict itself; a failed write shows nothing.
  const QDate today = Clock::Today();
  if (ArrangementActions::SetStatus(id, StatusID, today) != TArrangementWrite::awDone)
    return;
  dayModel_->SetStatus(row, StatusID, today);
}

void TfrmHome::acDeleteExecute()
{
  const int row = SelectedDetailRow();
  const int id = SelectedArrangementID();
  TDBVeltrano* db = DataModule::MainDB;
  if (row < 0 || id <= 0 || !db)
    return;
  if (!ArrangementActions::ConfirmDelete(Text(*lvDetail, row, colClass), Text(*lvDetail, row, colDate),
                                         Text(*lvDetail, row, colTitle)))
    return;
  if (!db->DeleteArrangement(id))
    return;
  // The cell the arrangement was counted in, whether the list shows its
  // session or the whole day.
  const QDate date = dayModel_->Row(row).ExperimentDate;
  const int session = dayModel_->Row(row).Session;
  dayModel_->RemoveRow(row);
  FAnnualGrid->RecountCell(date, session);
  emit ArrangementsChanged();
}
