// The lesson slots of a day: a date belongs to a term, and a lesson exists
// only up to the day's count of morning and afternoon lessons.
#include "CaseName.h"
#include "MainDbFixture.h"

namespace {

// The texts are the database class's own, read when a case runs: a table of
// statics cannot copy another file's statics.
enum class Slot { Usable, BeyondTheDay, OutsideTheTerms };

struct SlotCase {
  const char* Name;
  QDate Date;
  int Session;
  Slot Problem;
};

QString ProblemText(Slot problem)
{
  switch (problem) {
  case Slot::BeyondTheDay:
    return TDBVeltrano::SessionBeyondDayText;
  case Slot::OutsideTheTerms:
    return TDBVeltrano::DateOutsideTermsText;
  case Slot::Usable:
    break;
  }
  return {};
}

using CasePrinter::PrintTo;

// Term 1 has three morning and two afternoon lessons (5), term 2 two and one (3).
const SlotCase SlotCases[] = {
    {"Term1FirstLesson", QDate(2015, 9, 2), 1, Slot::Usable},
    {"Term1LastMorningLesson", QDate(2015, 9, 2), 3, Slot::Usable},
    {"Term1FirstAfternoonLesson", QDate(2015, 9, 2), 4, Slot::Usable},
    {"Term1LastLessonOfTheDay", QDate(2015, 9, 2), 5, Slot::Usable},
    {"Term1OneBeyondTheDay", QDate(2015, 9, 2), 6, Slot::BeyondTheDay},
    {"Term1LastDay", QDate(2016, 1, 20), 5, Slot::Usable},
    {"Term2LastLessonOfTheDay", QDate(2016, 2, 21), 3, Slot::Usable},
    {"Term2OneBeyondTheDay", QDate(2016, 2, 21), 4, Slot::BeyondTheDay},
    {"DayBeforeTerm1", QDate(2015, 9, 1), 1, Slot::OutsideTheTerms},
    {"BetweenTheTerms", QDate(2016, 2, 1), 1, Slot::OutsideTheTerms},
    {"DayAfterTerm2", QDate(2016, 7, 11), 1, Slot::OutsideTheTerms},
};

class LessonSlotTest : public MainDbTest, public ::testing::WithParamInterface<SlotCase> {};

TEST_P(LessonSlotTest, ProblemOfTheSlot)
{
  AddYear(*db, 2015, "2015-09-02", "2016-01-20", "2016-02-21", "2016-07-10", "08:00-08:45 09:00-09:45 10:00-10:45",
          "14:00-14:45 15:00-15:45", "07:50-08:35 09:45-10:30", "14:30-15:15");
  const SlotCase& c = GetParam();
  InZones([&] {
    EXPECT_EQ(db->LessonSlotProblem(QDateToJulianDay(c.Date), c.Session), ProblemText(c.Problem));
    EXPECT_EQ(db->GetSessionTime(c.Session, QDateToJulianDay(c.Date)).isEmpty(), c.Problem != Slot::Usable);
  });
}

INSTANTIATE_TEST_SUITE_P(Cases, LessonSlotTest, ::testing::ValuesIn(SlotCases), CaseName());

} // namespace
