#pragma once
// Works for the calendar page: loads one school year's term dates and lesson
// timetable, lays out the grid's frame and the week tabs, and fills the grid
// for one week. A week's counts come from one grouped query each time the week
// is shown, so the grid never shows counts older than the tab switch. Today is
// the date a load was given: the header, the tabs and every week shown after
// it agree on it, even when the clock passes midnight in between.
#include "CalendarRecords.h"
#include "HomeGridModel.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <array>

class TWeekTabBar;

// The text of a data cell: without a type filter "演示[n]" and/or "分组[m]"
// joined by a blank, with one the first two characters of that type's name and
// its count; empty when nothing is counted.
QString CellCountText(int TypeID, qint64 Demonstrations, qint64 Groups);

class TAnnualGrid {
public:
  TAnnualGrid(HomeGridModel* Grid, TWeekTabBar* Tabs);
  virtual ~TAnnualGrid();
  TAnnualGrid(const TAnnualGrid&) = delete;
  TAnnualGrid& operator=(const TAnnualGrid&) = delete;

  // SchoolYear 0: the newest year. Term 0: the term that contains Today, else
  // the first. GradeID 0, TypeID 0 and LabID -1 filter nothing.
  void Load(int SchoolYear, int Term, int GradeID, int TypeID, int LabID, const QDate& Today);
  void ShowWeek(int Week);
  // Counts one cell of a date and session again, after an arrangement left it.
  void RecountCell(const QDate& Date, int Session);

  int SchoolYear() const { return FSchoolYear; }
  int Term() const { return FTerm; }
  int GradeID() const { return FGradeID; }
  int TypeID() const { return FTypeID; }
  int LabID() const { return FLabID; }
  int WeekCount() const { return FWeekCount; }
  int CurrentWeek() const { return FCurrentWeek; }
  int SessionCount() const { return FSessionCount; }
  // The today of the last load.
  QDate Today() const { return today_; }
  // Of term 1 or 2; an invalid date before a load.
  QDate TermStart(int term) const { return term == 1 || term == 2 ? FTermStart[term] : QDate(); }
  QDate TermEnd(int term) const { return term == 1 || term == 2 ? FTermEnd[term] : QDate(); }
  QStringList AMLessons(int term) const { return term == 1 || term == 2 ? FAMLessons[term] : QStringList(); }
  QStringList PMLessons(int term) const { return term == 1 || term == 2 ? FPMLessons[term] : QStringList(); }
  // The Sunday that opens a week of the loaded term; invalid without a year.
  QDate WeekStart(int Week) const;

private:
  using CellKey = std::pair<qint64, int>; // Julian day number of the date, session
  using CountMap = QHash<CellKey, TCalendarCount>;

  // The counts of the dates in [From, To] (of one session, when above 0) under
  // the loaded filters; nothing when the query fails.
  CountMap ReadCounts(const QDate& From, const QDate& To, int Session) const;
  HomeGridCell CountCell(const CountMap& counts, const QDate& Date, int Session) const;

  HomeGridModel* FGrid;
  TWeekTabBar* FTabs;
  std::array<QDate, 3> FTermStart;
  std::array<QDate, 3> FTermEnd;
  std::array<QStringList, 3> FAMLessons;
  std::array<QStringList, 3> FPMLessons;
  int FSchoolYear = 0;
  int FTerm = 0;
  int FGradeID = 0;
  int FTypeID = 0;
  int FLabID = -1;
  int FWeekCount = 0;
  int FCurrentWeek = -1;
  int FAMCount = 0;
  int FSessionCount = 0;

  QDate today_;
  int shownWeek_ = 0;
};
