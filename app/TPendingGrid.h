#pragma once
// Works for the progress page: loads one school year's term dates and lesson
// timetables, and under the page's filters counts the arrangements of each of
// the five statuses into the status tabs' captions and reads those of the
// shown status into the page's list. Only the shown status is read: the
// others wait for their tab to be chosen.
#include "PendingRecords.h"

#include <QDate>
#include <array>
#include <vector>

class QTabBar;
namespace ArrangementList {
class Model;
}

class TPendingGrid {
public:
  // Tabs: the page's five status tabs; List: the page's list (neither owned,
  // either may be null).
  explicit TPendingGrid(QTabBar* Tabs, ArrangementList::Model* List = nullptr);
  ~TPendingGrid();
  TPendingGrid(const TPendingGrid&) = delete;
  TPendingGrid& operator=(const TPendingGrid&) = delete;

  // Term -1 chooses the term that contains today (the first when neither
  // does). Week 0 is the whole term. GradeID 0, TypeID 0 and LabID -1 filter
  // nothing; the grade counts only at a combined school.
  void Load(int StatusIndex, int SchoolYear, int Term, int Week, int GradeID, int TypeID, int LabID);
  // The list of another status under the loaded filters.
  void ShowStatus(int StatusIndex);
  // The counts again, after an arrangement left the shown status.
  void Recount();

  int StatusIndex() const { return FStatusIndex; }
  int SchoolYear() const { return FSchoolYear; }
  int Term() const { return FTerm; }
  int Week() const { return FWeek; }
  int GradeID() const { return FGradeID; }
  int TypeID() const { return FTypeID; }
  int LabID() const { return FLabID; }
  // Lessons of a day in the loaded term; 10 until a year row is read.
  int SessionCount() const { return FSessionCount; }
  QDate TermStart(int term) const { return year_.TermStart[size_t(term == 2 ? 2 : 1)]; }
  QDate TermEnd(int term) const { return year_.TermEnd[size_t(term == 2 ? 2 : 1)]; }
  qint64 Count(int status) const { return status >= 0 && status < 5 ? FCounts[size_t(status)] : 0; }

private:
  // The filter of the loaded year, term and week; no dates without a year.
  TPendingFilter Filter() const;
  void WriteCaptions();

  QTabBar* FTabs;
  ArrangementList::Model* list_;
  TSchoolYearData year_;
  int FStatusIndex = 0;
  int FSchoolYear = 0;
  int FTerm = 1;
  int FWeek = 0;
  int FGradeID = 0;
  int FTypeID = 0;
  int FLabID = -1;
  int FSessionCount = 10;
  std::array<qint64, 5> FCounts{};
};
