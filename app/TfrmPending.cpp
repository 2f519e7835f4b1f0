/*
 * Lists the arrangements matching the chosen year, term, week, grade, type and lab under five
 * status tabs, and lets the user move, add, edit or delete them. A filter change ends in Refresh,
 * whose Query turns the boxes into one Load of FPendingGrid, which works on the tabs and the
 * table's model. Year and term go through LoadWeeks first, because the week list depends on them.
 * filling_ silences the box handlers while code fills the lists; FResetting holds back tab changes
 * and the query at the end of LoadWeeks during Reset.
 */
#include "TfrmPending.h"

#include "ArrangementList.h"
#include "Clock.h"
#include "DatabaseSharedState.h"
#include "DialogService.h"
#include "FilterBar.h"
#include "Global.h"
#include "MainImages.h"
#include "PanelColour.h"
#include "TComboBoxFiller.h"
#include "TDBVeltrano.h"
#include "TImageList.h"
#include "TPendingGrid.h"
#include "VeltranoClass.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

using namespace ArrangementList;

// CreateComponents has to come first: Reset fills the boxes and tabs it makes and builds
// FPendingGrid on them.
TfrmPending::TfrmPending(QWidget* parent) : QWidget(parent)
{
  setObjectName("frmPending");
  CreateComponents();
  Reset();
}

TfrmPending::~TfrmPending() = default;

void TfrmPending::CreateComponents()
{
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  tbPending = new QToolBar(this);
  tbPending->setObjectName("tbPending");
  tbPending->setMovable(false);
  filters_.AddTermFilters(tbPending);
  lblWeek = AddToolLabel(tbPending, "lblWeek", QStringLiteral("周次"));
  selWeek = AddToolCombo(tbPending, "selWeek", 80);
  // Entry 0 starts as the no-limit choice here and in the grade and type boxes. Reset and
  // LoadWeeks trim the lists back to it but do not add it again.
  selWeek->addItem(QStringLiteral("不限"));
  filters_.AddArrangementFilters(tbPending);
  filters_.selGrade->addItem(QStringLiteral("不限"), 0);
  filters_.selType->addItem(QStringLiteral("不限"), 0);
  // The lists query as they change; the button stays for callers that click it.
  filters_.AddSearchButton(tbPending)->setVisible(false);
  layout->addWidget(tbPending);

  auto* body = new QWidget(this);
  body->setObjectName("pnlStatus");
  auto* bodyLayout = new QVBoxLayout(body);
  bodyLayout->setContentsMargins(2, 2, 2, 2);
  bodyLayout->setSpacing(0);
  tcStatus = new QTabBar(body);
  tcStatus->setObjectName("tcStatus");
  tcStatus->setExpanding(false);
  tcStatus->setDrawBase(false);
  tcStatus->setStyleSheet(QStringLiteral("QTabBar::tab{background:#D8D8EB;border:1px solid #7EA6E4;"
                                         "border-bottom:none;padding:3px 12px;}"
                                         "QTabBar::tab:selected{background:#F2F7FD;}"));
  bodyLayout->addWidget(tcStatus);
  pendingModel_ = new Model(this);
  lvPending = new QTableView(body);
  lvPending->setObjectName("lvPending");
  lvPending->setModel(pendingModel_);
  Setup(*lvPending);
  bodyLayout->addWidget(lvPending, 1);
  SetPanelColour(*body, QColor(0xd1, 0xdf, 0xf5), {tcStatus, lvPending});
  layout->addWidget(body, 1);

  // alHome.
  actions_ = new ArrangementActions(this, "mnuPending", [this] { return SelectedRow() >= 0; });
  connect(actions_, &ArrangementActions::StatusChosen, this, &TfrmPending::SetStatus);
  connect(actions_, &ArrangementActions::AddChosen, this, &TfrmPending::acAddExecute);
  connect(actions_, &ArrangementActions::EditChosen, this, &TfrmPending::acEditExecute);
  connect(actions_, &ArrangementActions::DeleteChosen, this, &TfrmPending::acDeleteExecute);
  ApplyImages();
  connect(lvPending, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { actions_->Popup(lvPending->viewport()->mapToGlobal(pos)); });

  // Connected only after the boxes have their first entries: adding to an empty box changes its
  // index, and FilterChange would then reach Query while FPendingGrid is still null.
  connect(filters_.selSchoolYear, &QComboBox::currentIndexChanged, this, &TfrmPending::selSchoolYearChange);
  connect(filters_.selTerm, &QComboBox::currentIndexChanged, this, &TfrmPending::selTermChange);
  for (QComboBox* box : {selWeek, filters_.selGrade, filters_.selType, filters_.selLabs})
    connect(box, &QComboBox::currentIndexChanged, this, &TfrmPending::FilterChange);
  connect(filters_.btnSearch, &QPushButton::clicked, this, &TfrmPending::btnSearchClick);
  connect(tcStatus, &QTabBar::currentChanged, this, &TfrmPending::tcStatusChange);
}

int TfrmPending::SelectedRow() const { return ArrangementList::SelectedRow(*lvPending); }

// The list is kept by pointer and not owned, so it must outlive its use here. Null switches back
// to the page's own pictures.
void TfrmPending::SetStatusImages(const TImageList* images)
{
  statusImages_ = images;
  ApplyImages();
}

QIcon TfrmPending::StatusIcon(int index) const
{
  if (statusImages_)
    return statusImages_->Icon(index);
  // The page's own pictures are built on first need and kept; the const_cast lets this const
  // method fill that cache.
  if (!ownImages_)
    const_cast<TfrmPending*>(this)->ownImages_ = std::make_unique<TImageList>(MakeStatusImages());
  return ownImages_->Icon(index);
}

void TfrmPending::ApplyImages()
{
  actions_->SetIcons([this](int index) { return StatusIcon(index); });
  std::array<QIcon, 5> icons;
  for (int s = 0; s < 5; ++s)
    icons[size_t(s)] = StatusIcon(s);
  pendingModel_->SetStatusIcons(icons);
}

// The old filling_ is put back rather than cleared, because Reset calls this with the flag set and
// goes on filling. Called on its own, it reloads neither the weeks nor the list.
void TfrmPending::LoadSchoolYears()
{
  const bool wasFilling = filling_;
  filling_ = true;
  filters_.selSchoolYear->clear();
  if (DataModule::MainDB) {
    TComboBoxFiller filler(*filters_.selSchoolYear);
    DataModule::MainDB->FillSchoolYears(filler, false);
  }
  filling_ = wasFilling;
}

void TfrmPending::LoadLabs()
{
  const bool wasFilling = filling_;
  filling_ = true;
  if (DataModule::MainDB) {
    TComboBoxFiller filler(*filters_.selLabs);
    DataModule::MainDB->FillLabs(filler);
  } else {
    // Without a database only entry 0 stays, which Query passes on as lab -1.
    while (filters_.selLabs->count() > 1)
      filters_.selLabs->removeItem(filters_.selLabs->count() - 1);
    filters_.selLabs->setCurrentIndex(0);
  }
  filling_ = wasFilling;
}

// The order matters: the grid and the filter lists must stand before Query uses them, and the term
// must be known before LoadWeeks counts its weeks.
void TfrmPending::Reset()
{
  FRefreshing = false;
  FResetting = true;
  filling_ = true;

  FPendingGrid = std::make_unique<TPendingGrid>(tcStatus, pendingModel_);

  LoadSchoolYears();

  // Grades: a combined school filters by its two stages; any other school
  // shows its own type, which filters nothing.
  while (filters_.selGrade->count() > 1)
    filters_.selGrade->removeItem(filters_.selGrade->count() - 1);
  const int schoolType = DataModule::SchoolTypeID;
  if (schoolType == CombinedSchoolTypeID) {
    filters_.selGrade->setItemText(0, QStringLiteral("不限"));
    filters_.selGrade->setItemData(0, 0);
    filters_.selGrade->addItem(SchoolTypeName(2), 2);
    filters_.selGrade->addItem(SchoolTypeName(3), 3);
  } else {
    filters_.selGrade->setItemText(0, SchoolTypeName(schoolType));
    filters_.selGrade->setItemData(0, schoolType);
  }
  filters_.selGrade->setCurrentIndex(0);

  while (filters_.selType->count() > 1)
    filters_.selType->removeItem(filters_.selType->count() - 1);
  filters_.selType->setItemData(0, 0);
  filters_.selType->addItem(ExperimentTypeName(1), 1);
  filters_.selType->addItem(ExperimentTypeName(2), 2);
  filters_.selType->setCurrentIndex(0);

  LoadLabs();

  {
    const QSignalBlocker block(tcStatus);
    while (tcStatus->count() > 0)
      tcStatus->removeTab(0);
    // Tabs are added in status order, so a tab's index is its status ID; Query and SetStatus count
    // on that.
    for (int s = 0; s < 5; ++s)
      tcStatus->addTab(StatusName(s));
    tcStatus->setCurrentIndex(0);
  }

  // Only a reset chooses the term by today; afterwards the term list decides.
  Query(true);
  ShowStatusList(0);
  // Copies the term the grid settled on into the box: term 2 is index 1, anything else index 0.
  // LoadWeeks reads it from there.
  filters_.selTerm->setCurrentIndex(FPendingGrid->Term() == 2 ? 1 : 0);

  LoadWeeks();
  filling_ = false;
  FResetting = false;
}

void TfrmPending::selSchoolYearChange()
{
  // No Refresh is needed here, since LoadWeeks queries once the week list is rebuilt.
  if (!filling_)
    LoadWeeks();
}

void TfrmPending::selTermChange()
{
  if (!filling_)
    LoadWeeks();
}

void TfrmPending::FilterChange()
{
  if (!filling_)
    Refresh();
}

// Rebuilds the week list so that an entry's index is its week number, as Query expects: with 20
// weeks the box holds 21 entries and index 20 is week 20. The selection returns to entry 0, so a
// week chosen in another term is not carried over.
void TfrmPending::LoadWeeks()
{
  const bool wasFilling = filling_;
  filling_ = true;
  while (selWeek->count() > 1)
    selWeek->removeItem(selWeek->count() - 1);
  TDBVeltrano* db = DataModule::MainDB;
  if (db && filters_.selSchoolYear->currentIndex() >= 0 && filters_.selTerm->currentIndex() >= 0) {
    TSchoolYearData year;
    db->LoadSchoolYear(filters_.selSchoolYear->currentText().toInt(), year);
    const int term = filters_.selTerm->currentIndex() + 1;
    // The term dates are read at index 1 or 2. Without a positive year and two valid dates, only
    // entry 0 remains.
    if (year.SchoolYear > 0 && year.TermStart[term].isValid() && year.TermEnd[term].isValid()) {
      // The last week is the one that holds the term's end.
      const int weeks = WeekOfTerm(year.TermEnd[term], year.TermStart[term]);
      for (int n = 1; n <= weeks; ++n)
        selWeek->addItem(QStringLiteral("第%1周").arg(n));
    }
  }
  selWeek->setCurrentIndex(0);
  filling_ = wasFilling;
  if (!FResetting)
    Refresh();
}

// Turns the boxes into the arguments of one Load. The values for "no choice" differ: year 0, week
// 0, lab -1, and term -1 when the grid is to pick the term. With 2024, the second term and week 3
// selected, Load gets 2024, 2 and 3.
void TfrmPending::Query(bool AutoTerm)
{
  bool isYear = false;
  const int year = filters_.selSchoolYear->count() > 0 ? filters_.selSchoolYear->currentText().toInt(&isYear) : 0;
  const int term = AutoTerm ? -1 : filters_.selTerm->currentIndex() + 1;
  const int week = qMax(0, selWeek->currentIndex());
  const int grade = filters_.selGrade->currentData().toInt();
  const int type = filters_.selType->currentData().toInt();
  const int lab = filters_.selLabs->currentIndex() <= 0 ? -1 : filters_.selLabs->currentData().toInt();
  FPendingGrid->Load(tcStatus->currentIndex(), isYear ? year : 0, term, week, grade, type, lab);
}

void TfrmPending::ShowStatusList(int TabIndex)
{
  // A tab bar without tabs reports index -1.
  if (TabIndex < 0 || !FPendingGrid)
    return;
  // The loaded list is the tab's already.
  if (TabIndex != FPendingGrid->StatusIndex())
    FPendingGrid->ShowStatus(TabIndex);
}

void TfrmPending::tcStatusChange(int index)
{
  if (!FResetting)
    ShowStatusList(index);
}

// Query already asks for the current tab's status, so ShowStatusList has work only if the grid
// holds another one. A nested call made during the load is dropped, not repeated later.
void TfrmPending::Refresh()
{
  if (FRefreshing)
    return;
  FRefreshing = true;
  Query(false);
  ShowStatusList(tcStatus->currentIndex());
  FRefreshing = false;
}

// Moves the selected arrangement to StatusID, then updates the counts and takes out one row
// instead of reloading. On tab 2 a request for status 2 returns without a write.
void TfrmPending::SetStatus(int StatusID)
{
  const int row = SelectedRow();
  const int id = Key(*lvPending, row);
  TDBVeltrano* db = DataModule::MainDB;
  // The tab shown already holds the arrangements of that status.
  if (row < 0 || id <= 0 || !db || tcStatus->currentIndex() == StatusID)
    return;
  switch (ArrangementActions::SetStatus(id, StatusID, Clock::Today())) {
  case TArrangementWrite::awDone:
    // The row leaves the shown status; the rest of the list stays as it is.
    FPendingGrid->Recount();
    pendingModel_->RemoveRow(row);
    emit ArrangementsChanged();
    break;
  case TArrangementWrite::awFailed:
    MsgDialog(QStringLiteral("实验进度更新失败。"), TMsgDlgType::mtWarning);
    break;
  // These results show no message here and leave the list and counts as they are.
  case TArrangementWrite::awMissing:
  case TArrangementWrite::awTaken:
  case TArrangementWrite::awUnchecked:
    break;
  }
}

void TfrmPending::acEditExecute()
{
  const int id = Key(*lvPending, SelectedRow());
  if (id > 0)
    OpenArrangeDialog(true, id);
}

// An add comes with ID 0. Nothing opens until the grid has a school year and sessions and a dialog
// runner has been set.
void TfrmPending::OpenArrangeDialog(bool IsEdit, int ArrangeExperimentID)
{
  if (FPendingGrid->SchoolYear() <= 0 || FPendingGrid->SessionCount() <= 0 || !arrangeDialog_)
    return;
  TArrangeDialogRequest request;
  request.IsEdit = IsEdit;
  request.ArrangeExperimentID = ArrangeExperimentID;
  request.SessionCount = FPendingGrid->SessionCount();
  const bool saved = arrangeDialog_(request);
  QApplication::processEvents();
  if (saved) {
    Refresh();
    emit ArrangementsChanged();
  }
}

// The row goes only after the database reports success, so a failed deletion leaves the list
// unchanged. The signal comes last, after this page has reloaded.
void TfrmPending::acDeleteExecute()
{
  const int row = SelectedRow();
  const int id = Key(*lvPending, row);
  TDBVeltrano* db = DataModule::MainDB;
  if (row < 0 || id <= 0 || !db)
    return;
  if (!ArrangementActions::ConfirmDelete(Text(*lvPending, row, colClass), Text(*lvPending, row, colDate),
                                         Text(*lvPending, row, colTitle)))
    return;
  if (!db->DeleteArrangement(id)) {
    MsgDialog(QStringLiteral("删除实验失败。"), TMsgDlgType::mtWarning);
    return;
  }
  pendingModel_->RemoveRow(row);
  Refresh();
  emit ArrangementsChanged();
}
