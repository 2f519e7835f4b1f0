#include "TAnnualGrid.h"

#include "Clock.h"
#include "Global.h"
#include "HomeGridModel.h"
#include "SQLite3Utils.h"
#include "SharedState.h"
#include "TDBVeltrano.h"
#include "TWeekTabBar.h"
#include "VeltranoClass.h"

#include <cmath>

namespace {

constexpr int DayColumns = 7;
constexpr int FrameRows = 8;

QString Flag(bool today) { return today ? QStringLiteral("1 ") : QStringLiteral("0 "); }

bool Within(const QDate& date, const QDate& start, const QDate& end)
{
  return start.isValid() && end.isValid() && start <= date && date <= end;
}

} // namespace

QString CellCountText(int TypeID, qint64 Demonstrations, qint64 Groups, bool Today)
{
  QString text;
  if (TypeID != 0) {
    const qint64 n = TypeID == 1 ? Demonstrations : TypeID == 2 ? Groups : 0;
    if (n > 0)
      text = ExperimentTypeName(TypeID).left(2) + "[" + QString::number(n) + "]";
  } else {
    if (Demonstrations > 0)
      text = QStringLiteral("演示[") + QString::number(Demonstrations) + "]";
    if (Groups > 0)
      text +=
          (text.isEmpty() ? QString() : QStringLiteral(" ")) + QStringLiteral("分组[") + QString::number(Groups) + "]";
  }
  return text.isEmpty() ? text : Flag(Today) + text;
}

QStringList SplitLessonLabels(const QString& Text)
{
  QStringList labels;
  QString rest = TrimBlanks(Text);
  while (!rest.isEmpty()) {
    QString head;
    SplitFirst(rest, QStringLiteral(" "), true, true, head);
    labels << head;
  }
  return labels;
}

TAnnualGrid::TAnnualGrid(HomeGridModel* Grid, TWeekTabBar* Tabs) : FGrid(Grid), FTabs(Tabs) {}

TAnnualGrid::~TAnnualGrid()
{
  // The grid and the tabs belong to the page.
  FGrid = nullptr;
  FTabs = nullptr;
}

QDate TAnnualGrid::WeekStart(int Week) const
{
  if (FTerm != 1 && FTerm != 2)
    return {};
  const QDate start = FTermStart[FTerm];
  return start.isValid() ? WeekStartDate(Week, start) : QDate();
}

QString TAnnualGrid::FilterText(QVariantList& values) const
{
  QString filter;
  if (DataModule::SchoolTypeID == CombinedSchoolTypeID && FGradeID != 0) {
    filter += QStringLiteral(" and GradeID=?");
    values << FGradeID;
  }
  if (FTypeID != 0) {
    filter += QStringLiteral(" and TypeID=?");
    values << FTypeID;
  }
  if (FLabID != -1) {
    filter += QStringLiteral(" and LabID=?");
    values << FLabID;
  }
  return filter;
}

void TAnnualGrid::Load(int SchoolYear, int Term, int GradeID, int TypeID, int LabID)
{
  // An empty grid without tabs, and no year loaded.
  FGrid->Reset(FrameRows, DayColumns + 1);
  FTabs->Clear();
  FSchoolYear = 0;
  FTerm = 0;
  FGradeID = GradeID;
  FTypeID = TypeID;
  FLabID = LabID;
  FWeekCount = 0;
  FCurrentWeek = -1;
  FAMCount = 0;
  FSessionCount = 0;
  FTermStart.fill(QDate());
  FTermEnd.fill(QDate());
  FAMLessons.fill(QStringList());
  FPMLessons.fill(QStringList());
  FShownWeek = 0;

  // The frame, standing alone when the year has no row.
  for (int c = 1; c <= DayColumns; ++c)
    FGrid->SetCell(c, 0, Flag(false) + WeekdayName(c - 1), false);
  for (int r = 1; r < FrameRows; ++r)
    FGrid->SetCell(0, r, QStringLiteral("\r\n第") + QString::number(r) + QStringLiteral("节"), false);
  FGrid->SetAMCount(0);

  // The year; without one the newest.
  TDBVeltrano* db = DataModule::MainDB;
  if (!db)
    return;
  std::unique_ptr<TSQLiteTable> table =
      SchoolYear != 0
          ? db->GetTable(QStringLiteral("select * from Annual where SchoolYear=? order by SchoolYear desc limit 1;"),
                         false, {SchoolYear})
          : db->GetTable(QStringLiteral("select * from Annual order by SchoolYear desc limit 1;"));
  if (!table || table->RowCount() == 0)
    return;
  table->MoveFirst();

  // Dates and lesson labels of both terms.
  FSchoolYear = int(table->FieldAsInteger(QStringLiteral("SchoolYear")));
  const char* const starts[] = {"", "Term1StartDate", "Term2StartDate"};
  const char* const ends[] = {"", "Term1EndDate", "Term2EndDate"};
  const char* const ams[] = {"", "Term1AM", "Term2AM"};
  const char* const pms[] = {"", "Term1PM", "Term2PM"};
  for (int t = 1; t <= 2; ++t) {
    FTermStart[t] = JulianDayToQDate(table->FieldAsDouble(QString::fromLatin1(starts[t])));
    FTermEnd[t] = JulianDayToQDate(table->FieldAsDouble(QString::fromLatin1(ends[t])));
    FAMLessons[t] = SplitLessonLabels(table->FieldAsString(QString::fromLatin1(ams[t])));
    FPMLessons[t] = SplitLessonLabels(table->FieldAsString(QString::fromLatin1(pms[t])));
  }

  // Without a term asked for, the one that holds today; outside both, the first.
  const QDate today = Clock::Today();
  if (Term == 1 || Term == 2)
    FTerm = Term;
  else
    FTerm = Within(today, FTermStart[2], FTermEnd[2]) ? 2 : 1;

  // Sessions: the morning's first.
  FAMCount = FAMLessons[FTerm].size();
  FSessionCount = FAMCount + FPMLessons[FTerm].size();
  FGrid->SetRowCount(FSessionCount + 1);
  FGrid->SetAMCount(FAMCount);
  const QStringList labels = FAMLessons[FTerm] + FPMLessons[FTerm];
  for (int i = 1; i <= FSessionCount; ++i)
    FGrid->SetCell(0, i, QStringLiteral("第") + QString::number(i) + QStringLiteral("节\r\n") + labels[i - 1], false);

  // Weeks and the header.
  const QDate start = FTermStart[FTerm];
  const QDate end = FTermEnd[FTerm];
  if (FSchoolYear > 0 && start.isValid() && end.isValid()) {
    FCurrentWeek = WeekOfTerm(today, start);
    FWeekCount = WeekOfTerm(end, start);
    QString header = QString::number(FSchoolYear) + QStringLiteral("学年\r\n") +
                     start.toString(QStringLiteral("yy.M.d")) + "-" + end.toString(QStringLiteral("yy.M.d")) + "\r\n" +
                     (FTerm == 2 ? QStringLiteral("第二学期") : QStringLiteral("第一学期"));
    if (FWeekCount < FCurrentWeek)
      header += QStringLiteral(" 共") + QString::number(FWeekCount) + QStringLiteral("周");
    else
      header += QStringLiteral(" 第") + QString::number(FCurrentWeek) + "/" + QString::number(FWeekCount) +
                QStringLiteral("周");
    FGrid->SetCell(0, 0, header, false);
  }
  FGrid->CellsChanged();

  // One tab per week; today's week shows itself through the tab's change.
  // Today outside the term selects no tab, and the grid keeps its frame.
  for (int n = 1; n <= FWeekCount; ++n)
    FTabs->AddTab(QStringLiteral("第") + QString::number(n) + QStringLiteral("周"));
  if (FWeekCount > 0 && FCurrentWeek >= 0 && FCurrentWeek <= FWeekCount)
    FTabs->SetCurrentIndex(FCurrentWeek - 1);
}

TAnnualGrid::CountMap TAnnualGrid::ReadCounts(const QDate& From, const QDate& To, int Session) const
{
  CountMap counts;
  TDBVeltrano* db = DataModule::MainDB;
  if (!db || !From.isValid() || !To.isValid() || To < From)
    return counts;
  // A date column holds the Julian number of its midnight; a stray fraction
  // still belongs to that day, as the day list reads it.
  QVariantList values{QDateToJulianDay(From), QDateToJulianDay(To.addDays(1))};
  QString sql = QStringLiteral("select ExperimentDate,Session,TypeID,count(*) from ArrangeExperiment "
                               "where StatusID>0 and ExperimentDate>=? and ExperimentDate<?");
  if (Session > 0) {
    sql += QStringLiteral(" and Session=?");
    values << Session;
  }
  sql += FilterText(values);
  sql += QStringLiteral(" group by ExperimentDate,Session,TypeID");
  std::unique_ptr<TSQLiteTable> table = db->GetTable(sql, false, values);
  if (!table)
    return counts;
  for (table->MoveFirst(); !table->Eof(); table->Next()) {
    const QDate date = JulianDayToQDate(table->FieldAsDouble(0));
    const int session = int(table->FieldAsInteger(1));
    const qint64 type = table->FieldAsInteger(2);
    const qint64 n = table->FieldAsInteger(3);
    Counts& cell = counts[{date.toJulianDay(), session}];
    if (type == 1)
      cell.Demonstrations += n;
    else if (type == 2)
      cell.Groups += n;
  }
  return counts;
}

QString TAnnualGrid::CellText(const CountMap& counts, const QDate& Date, int Session) const
{
  const auto it = counts.constFind({Date.toJulianDay(), Session});
  if (it == counts.constEnd())
    return {};
  return CellCountText(FTypeID, it->Demonstrations, it->Groups, Date == Clock::Today());
}

void TAnnualGrid::ShowWeek(int Week)
{
  const QDate weekStart = WeekStart(Week);
  if (!weekStart.isValid())
    return;
  FShownWeek = Week;
  const CountMap counts = ReadCounts(weekStart, weekStart.addDays(DayColumns - 1), 0);
  const QDate today = Clock::Today();
  for (int c = 1; c <= DayColumns; ++c) {
    const QDate date = weekStart.addDays(c - 1);
    FGrid->SetCell(c, 0, Flag(date == today) + WeekdayName(c - 1) + "\r\n" + DateToStr(date), false);
    for (int r = 1; r <= FSessionCount; ++r)
      FGrid->SetCell(c, r, CellText(counts, date, r), false);
  }
  FGrid->CellsChanged();
}

void TAnnualGrid::RecountCell(const QDate& Date, int Session)
{
  if (FSchoolYear <= 0 || FShownWeek <= 0 || !Date.isValid() || Session <= 0 || Session > FSessionCount)
    return;
  const int column = int(WeekStart(FShownWeek).daysTo(Date)) + 1;
  if (column < 1 || column > DayColumns)
    return;
  FGrid->SetCell(column, Session, CellText(ReadCounts(Date, Date, Session), Date, Session));
}
