/*
 * Turns the page's year, term, week and other filters into status counts and the rows of one
 * status. Load stores the choices, reads the year row and settles the term, then runs Recount and
 * ShowStatus, which each rebuild the filter from the stored fields. Without a database or term
 * dates, Load leaves the captions bare and the list empty.
 */
#include "TPendingGrid.h"

#include "ArrangementList.h"
#include "Clock.h"
#include "DatabaseSharedState.h"
#include "Global.h"
#include "TDBVeltrano.h"
#include "VeltranoClass.h"

#include <QTabBar>

TPendingGrid::TPendingGrid(QTabBar* Tabs, ArrangementList::Model* List) : FTabs(Tabs), list_(List) {}

TPendingGrid::~TPendingGrid()
{
  FTabs = nullptr;
  list_ = nullptr;
}

void TPendingGrid::Load(int StatusIndex, int SchoolYear, int Term, int Week, int GradeID, int TypeID, int LabID)
{
  FStatusIndex = StatusIndex;
  FSchoolYear = SchoolYear;
  FWeek = Week;
  FGradeID = GradeID;
  FTypeID = TypeID;
  FLabID = LabID;
  FTerm = 1;
  FSessionCount = 10;
  // Emptied before the captions are written, so a failed load leaves no count or term date of the
  // year shown before.
  year_ = TSchoolYearData();
  FCounts = {};
  WriteCaptions();
  if (list_)
    list_->Clear();

  TDBVeltrano* db = DataModule::MainDB;
  if (!db)
    return;
  db->LoadSchoolYear(SchoolYear, year_);
  if (year_.SchoolYear > 0) {
    const QDate today = Clock::Today();
    if (Term == -1)
      FTerm = year_.Within(1, today) ? 1 : year_.Within(2, today) ? 2 : 1;
    else
      FTerm = Term == 2 ? 2 : 1;
    FSessionCount = year_.SessionCount(FTerm);
  }
  Recount();
  ShowStatus(StatusIndex);
}

TPendingFilter TPendingGrid::Filter() const
{
  TPendingFilter filter;
  if (FSchoolYear <= 0)
    return filter;
  filter.GradeID = FGradeID;
  filter.TypeID = FTypeID;
  filter.LabID = FLabID;
  if (FWeek == 0) {
    filter.From = TermStart(FTerm);
    filter.To = TermEnd(FTerm);
  } else {
    filter.From = WeekStartDate(FWeek, TermStart(FTerm));
    // Six days on is the week's seventh day: a week from the 3rd runs to the 9th.
    filter.To = filter.From.addDays(6);
  }
  return filter;
}

void TPendingGrid::Recount()
{
  const TPendingFilter filter = Filter();
  TDBVeltrano* db = DataModule::MainDB;
  // A year row without term dates counts nothing.
  if (!db || !filter.From.isValid() || !filter.To.isValid())
    return;
  FCounts = db->CountPendingStatuses(filter);
  WriteCaptions();
}

void TPendingGrid::ShowStatus(int StatusIndex)
{
  // Stored before the checks, so StatusIndex() names the chosen tab even when nothing can be
  // listed.
  FStatusIndex = StatusIndex;
  if (!list_)
    return;
  const TPendingFilter filter = Filter();
  TDBVeltrano* db = DataModule::MainDB;
  if (!db || StatusIndex < 0 || StatusIndex > 4 || !filter.From.isValid() || !filter.To.isValid()) {
    list_->Clear();
    return;
  }
  list_->SetRows(db->LoadPendingRows(filter, StatusIndex), TermStart(FTerm));
}

void TPendingGrid::WriteCaptions()
{
  if (!FTabs)
    return;
  // Bare names until a year with term dates is loaded.
  const bool counted = Filter().From.isValid() && Filter().To.isValid() && DataModule::MainDB;
  // A bar with fewer than five tabs gets as many captions as it has tabs.
  for (int s = 0; s < 5 && s < FTabs->count(); ++s)
    FTabs->setTabText(s, counted ? StatusName(s) + QStringLiteral("[%1]").arg(FCounts[size_t(s)]) : StatusName(s));
}
