#include "TAnnualGrid.h"

#include "DatabaseSharedState.h"
#include "Global.h"
#include "TDBVeltrano.h"
#include "TWeekTabBar.h"
#include "VeltranoClass.h"

#include <algorithm>

namespace {

constexpr int DayColumns = 7;
constexpr int FrameRows = 8;

bool Within(const QDate& date, const QDate& start, const QDate& end)
{
  return start.isValid() && end.isValid() && start <= date && date <= end;
}

} // namespace

QString CellCountText(int TypeID, qint64 Demonstrations, qint64 Groups)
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
  return text;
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

void TAnnualGrid::Load(int SchoolYear, int Term, int GradeID, int TypeID, int LabID, const QDate& Today)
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
  today_ = Today;
  shownWeek_ = 0;

  // The frame, standing alone when the year has no row.
  for (int c = 1; c <= DayColumns; ++c)
    FGrid->SetCell(c, 0, {WeekdayName(c - 1)}, false);
  for (int r = 1; r < FrameRows; ++r)
    FGrid->SetCell(0, r, {QStringLiteral("\r\n第") + QString::number(r) + QStringLiteral("节")}, false);
  FGrid->SetAMCount(0);

  // The year; without one the newest.
  TDBVeltrano* db = DataModule::MainDB;
  if (!db)
    return;
  TSchoolYearData year;
  db->LoadCalendarYear(SchoolYear, year);
  if (year.SchoolYear == 0)
    return;

  // Dates and lesson labels of both terms.
  FSchoolYear = year.SchoolYear;
  FTermStart = year.TermStart;
  FTermEnd = year.TermEnd;
  FAMLessons = year.AMLessons;
  FPMLessons = year.PMLessons;

  // Without a term asked for, the one that holds today; between the terms the
  // second, which comes next; before the year the first, after it the second.
  if (Term == 1 || Term == 2)
    FTerm = Term;
  else
    FTerm = Within(today_, FTermStart[1], FTermEnd[1]) || (FTermStart[1].isValid() && today_ < FTermStart[1]) ? 1 : 2;

  // Sessions: the morning's first.
  FAMCount = FAMLessons[FTerm].size();
  FSessionCount = FAMCount + FPMLessons[FTerm].size();
  FGrid->SetRowCount(FSessionCount + 1);
  FGrid->SetAMCount(FAMCount);
  const QStringList labels = FAMLessons[FTerm] + FPMLessons[FTerm];
  for (int i = 1; i <= FSessionCount; ++i)
    FGrid->SetCell(0, i, {QStringLiteral("第") + QString::number(i) + QStringLiteral("节\r\n") + labels[i - 1]}, false);

  // Weeks and the header.
  const QDate start = FTermStart[FTerm];
  const QDate end = FTermEnd[FTerm];
  if (FSchoolYear > 0 && start.isValid() && end.isValid()) {
    FCurrentWeek = WeekOfTerm(today_, start);
    FWeekCount = WeekOfTerm(end, start);
    QString header = QString::number(FSchoolYear) + QStringLiteral("学年\r\n") +
                     start.toString(QStringLiteral("yy.M.d")) + "-" + end.toString(QStringLiteral("yy.M.d")) + "\r\n" +
                     (FTerm == 2 ? QStringLiteral("第二学期") : QStringLiteral("第一学期"));
    // Today outside the term has no week of it: the header gives the weeks.
    if (FCurrentWeek < 1 || FWeekCount < FCurrentWeek)
      header += QStringLiteral(" 共") + QString::number(FWeekCount) + QStringLiteral("周");
    else
      header += QStringLiteral(" 第") + QString::number(FCurrentWeek) + "/" + QString::number(FWeekCount) +
                QStringLiteral("周");
    FGrid->SetCell(0, 0, {header}, false);
  }
  FGrid->CellsChanged();

  // One tab per week; today's week shows itself through the tab's change.
  // Today before the term opens its first week, after it its last: never a
  // week outside the term.
  for (int n = 1; n <= FWeekCount; ++n)
    FTabs->AddTab(QStringLiteral("第") + QString::number(n) + QStringLiteral("周"));
  if (FWeekCount > 0)
    FTabs->SetCurrentIndex(std::clamp(FCurrentWeek, 1, FWeekCount) - 1);
}

TAnnualGrid::CountMap TAnnualGrid::ReadCounts(const QDate& From, const QDate& To, int Session) const
{
  CountMap counts;
  TDBVeltrano* db = DataModule::MainDB;
  if (!db)
    return counts;
  TPendingFilter filter;
  filter.GradeID = FGradeID;
  filter.TypeID = FTypeID;
  filter.LabID = FLabID;
  filter.From = From;
  filter.To = To;
  for (const TCalendarCount& cell : db->CalendarCounts(filter, Session))
    counts.insert({cell.Date.toJulianDay(), cell.Session}, cell);
  return counts;
}

HomeGridCell TAnnualGrid::CountCell(const CountMap& counts, const QDate& Date, int Session) const
{
  const auto it = counts.constFind({Date.toJulianDay(), Session});
  if (it == counts.constEnd())
    return {};
  const QString text = CellCountText(FTypeID, it->Demonstrations, it->Groups);
  return {text, !text.isEmpty() && Date == today_};
}

void TAnnualGrid::ShowWeek(int Week)
{
  const QDate weekStart = WeekStart(Week);
  if (!weekStart.isValid())
    return;
  shownWeek_ = Week;
  const CountMap counts = ReadCounts(weekStart, weekStart.addDays(DayColumns - 1), 0);
  for (int c = 1; c <= DayColumns; ++c) {
    const QDate date = weekStart.addDays(c - 1);
    FGrid->SetCell(c, 0, {WeekdayName(c - 1) + "\r\n" + DateToStr(date), date == today_}, false);
    for (int r = 1; r <= FSessionCount; ++r)
      FGrid->SetCell(c, r, CountCell(counts, date, r), false);
  }
  FGrid->CellsChanged();
}

void TAnnualGrid::RecountCell(const QDate& Date, int Session)
{
  if (FSchoolYear <= 0 || shownWeek_ <= 0 || !Date.isValid() || Session <= 0 || Session > FSessionCount)
    return;
  const int column = int(WeekStart(shownWeek_).daysTo(Date)) + 1;
  if (column < 1 || column > DayColumns)
    return;
  FGrid->SetCell(column, Session, CountCell(ReadCounts(Date, Date, Session), Date, Session));
}
