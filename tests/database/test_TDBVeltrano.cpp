// The daily finishing of past arrangements: an arrangement whose day is over
// and that is under way (applied for, being prepared or prepared) is finished
// on the day it was finished; today's and later ones, and those still waiting
// for the desk as web applications, stay as they are.
#include "CaseName.h"
#include "MainDbFixture.h"

namespace {

struct FinishCase {
  const char* name;
  QDate ExperimentDate;
  int Status;
  int StatusAfter;
};

using CasePrinter::PrintTo;

const QDate Today(2016, 3, 10);

const FinishCase FinishCases[] = {
    {"YesterdayApplied", Today.addDays(-1), 1, 4},
    {"YesterdayPreparing", Today.addDays(-1), 2, 4},
    {"YesterdayPrepared", Today.addDays(-1), 3, 4},
    {"LastYearApplied", Today.addYears(-1), 1, 4},
    {"YesterdayWaitingApplication", Today.addDays(-1), 0, 0},
    {"YesterdayFinished", Today.addDays(-1), 4, 4},
    {"TodayApplied", Today, 1, 1},
    {"TodayPrepared", Today, 3, 3},
    {"TomorrowApplied", Today.addDays(1), 1, 1},
};

class FinishPastTest : public MainDbTest, public ::testing::WithParamInterface<FinishCase> {};

TEST_P(FinishPastTest, StatusAndFinishingDay)
{
  const FinishCase& c = GetParam();
  InZones([&] {
    Exec("delete from ArrangeExperiment");
    Exec("insert into ArrangeExperiment(ArrangeExperimentID,ExperimentID,GradeID,TermID,ClassID,ExperimentDate,"
         "Session,StatusID,ArrangeDate) values(1,1,2,3,1,?,1,?,?)",
         {QDateToJulianDay(c.ExperimentDate), c.Status, J(2015, 9, 1)});
    db->FinishPastArrangements(Today);
    EXPECT_EQ(db->GetInt64("select StatusID from ArrangeExperiment where ArrangeExperimentID=1"), c.StatusAfter);
    const double arranged = db->GetDouble("select ArrangeDate from ArrangeExperiment where ArrangeExperimentID=1");
    EXPECT_EQ(arranged, c.StatusAfter != c.Status ? QDateToJulianDay(Today) : J(2015, 9, 1));
  });
}

INSTANTIATE_TEST_SUITE_P(Cases, FinishPastTest, ::testing::ValuesIn(FinishCases), CaseName());

} // namespace
