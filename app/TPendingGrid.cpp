#include "TPendingGrid.h"

#include "Clock.h"
#include "DatabaseSharedState.h"
#include "Global.h"
#include "TDBVeltrano.h"
#include "VeltranoClass.h"

#include <QTabBar>

TPendingGrid::TPendingGrid(QTabBar* Tabs) : FTabs(Tabs) {}

TPendingGrid::~TPendingGrid() { FTabs = nullptr; }

const std::vector<TArrangementListRow>& TPendingGrid::Rows(int status) const
{
  static const std::vector<TArrangementListRow> none;
  return status >= 0 && status < 5 ? FTables[size_t(status)] : none;
}

void TPendingGrid::Load(int StatusIndex, int SchoolYear, int Term, int Week, int GradeID, int TypeID, int LabID)
{
  if (FTabs)
    for (int s = 0; s < 5 && s < FTabs->count(); ++s)
      FTabs->setTabText(s, StatusName(s));

  FStatusIndex = StatusIndex;
  FSchoolYear = SchoolYear;
  FWeek = Week;
  FGradeID = GradeID;
  FTypeID = TypeID;
  FLabID = LabID;
  FTerm = 1;
  FSessionCount = 10;
  FYear = TSchoolYearData();
  FCounts = {};
  FTables = {};

  TDBVeltrano* db = DataModule::MainDB;
  if (!db)
    return;
  db->LoadSchoolYear(SchoolYear, FYear);
  if (FYear.SchoolYear > 0) {
    const QDate today = Clock::Today();
    if (Term == -1)
      FTerm = FYear.Within(1, today) ? 1 : FYear.Within(2, today) ? 2 : 1;
    else
      FTerm = Term == 2 ? 2 : 1;
    FSessionCount = FYear.SessionCount(FTerm);
  }
  if (FSchoolYear <= 0)
    return;

  TPendingFilter filter;
  filter.GradeID = FGradeID;
  filter.TypeID = FTypeID;
  filter.LabID = FLabID;
  if (FWeek == 0) {
    filter.From = TermStart(FTerm);
    filter.To = TermEnd(FTerm);
  } else {
    filter.From = WeekStartDate(FWeek, TermStart(FTerm));
    filter.To = filter.From.addDays(6);
  }
  // A year row without term dates lists nothing.
  if (!filter.From.isValid() || !filter.To.isValid())
    return;
  FTables = db->LoadPendingLists(filter);
  for (int s = 0; s < 5; ++s) {
    FCounts[size_t(s)] = qint64(FTables[size_t(s)].size());
    if (FTabs && s < FTabs->count())
      FTabs->setTabText(s, StatusName(s) + QStringLiteral("[%1]").arg(FCounts[size_t(s)]));
  }
}

int TPendingGrid::WeekOf(const QDate& Date) const { return WeekOfTerm(Date, TermStart(FTerm)); }
