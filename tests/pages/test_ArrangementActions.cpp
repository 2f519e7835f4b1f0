// What the shared arrangement actions tell the user when the conflict test
// stops a write: before storing an arrangement and before a status change.
#include "ArrangementActions.h"
#include "PagesFixture.h"

#include <sqlite3.h>

namespace {

// Arrangement 1: class 1, experiment 1, 2026-09-03, lesson 4, laboratory 1;
// arrangement 2 the same in the classroom.
void SeedArrangements(TDBVeltrano& db)
{
  // Both rows agree in everything but LabID (1 and 0), so a case picks its conflict through the
  // laboratory alone. ASSERT_TRUE leaves only this helper when an insert fails; the calling test
  // runs on.
  ASSERT_TRUE(db.ExecSQLList({
      "insert into ArrangeExperiment(ArrangeExperimentID,ExperimentID,GradeID,TermID,ClassID,ExperimentDate,Session,"
      "LabID,ArrangeDate) values(1,1,2,1,1,julianday('2026-09-03'),4,1,julianday('2026-09-01'))",
      "insert into ArrangeExperiment(ArrangeExperimentID,ExperimentID,GradeID,TermID,ClassID,ExperimentDate,Session,"
      "LabID,ArrangeDate) values(2,1,2,1,1,julianday('2026-09-03'),4,0,julianday('2026-09-01'))",
  }));
}

// The conflict test's count cannot be read while the rows themselves can.
int RefuseCount(void*, int action, const char*, const char* function, const char*, const char*)
{
  // SQLite asks the authorizer while it compiles a statement, and for SQLITE_FUNCTION the
  // function's name comes in the second string argument. Denying "count" makes every statement
  // that uses it fail to prepare, while plain selects and updates still pass. The pointer is
  // tested first because other actions may pass null there.
  return action == SQLITE_FUNCTION && function && QByteArray(function) == "count" ? SQLITE_DENY : SQLITE_OK;
}

enum class Told { Nothing, Taken, Unchecked };

// Checks the whole exchange with the user: the number of messages as well as text, kind and
// buttons. The size is asserted before messages[0] is read, so a missing message fails the test
// instead of indexing an empty list.
void ExpectTold(const ScriptedDialogService& dialogs, Told told)
{
  switch (told) {
  case Told::Nothing:
    EXPECT_TRUE(dialogs.messages.isEmpty());
    break;
  case Told::Taken:
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].text, "实验已经安排。");
    EXPECT_EQ(dialogs.messages[0].kind, TMsgDlgType::mtWarning);
    EXPECT_EQ(dialogs.messages[0].buttons, TMsgDlgButtons::mbOK);
    break;
  case Told::Unchecked:
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].text, "无法检查实验安排是否冲突，未保存。");
    EXPECT_EQ(dialogs.messages[0].kind, TMsgDlgType::mtError);
    EXPECT_EQ(dialogs.messages[0].buttons, TMsgDlgButtons::mbOK);
    break;
  }
}

// One call of CheckFree and its expected result. An excludeID of 0 matches no seeded row, so it
// leaves nothing out; free is the return value and told the message that must go with it.
struct FreeCheckCase {
  std::string name;
  int excludeID, labID;
  bool countRefused;
  bool free;
  Told told;
};
// GoogleTest finds this overload by the argument's type and prints the case's name in a failure
// instead of the raw bytes of the struct.
void PrintTo(const FreeCheckCase& c, std::ostream* os) { *os << c.name; }

class CheckFreeTest : public PagesTest, public ::testing::WithParamInterface<FreeCheckCase> {};

TEST_P(CheckFreeTest, TellsWhyAnArrangementMayNotBeStored)
{
  const FreeCheckCase& c = GetParam();
  SeedArrangements(*db);
  sqlite3* handle = db->Connection()->Handle();
  if (c.countRefused)
    sqlite3_set_authorizer(handle, RefuseCount, nullptr);
  // The fixed arguments repeat the seeded rows' class, experiment, lesson 4 and date, so only
  // excludeID and labID decide whether a row collides.
  EXPECT_EQ(ArrangementActions::CheckFree(c.excludeID, 1, 1, 4, c.labID, J(2026, 9, 3)), c.free);
  // Passing null removes the authorizer, so statements run after the call are no longer refused.
  sqlite3_set_authorizer(handle, nullptr, nullptr);
  ExpectTold(dialogs, c.told);
}

// The seed holds laboratory 1 in row 1 and 0 in row 2. Leaving out row 1 frees laboratory 1, but
// asking for 0 while editing row 1 still meets row 2. "Unchecked" asks for laboratory 2, which
// "Free" shows to be unoccupied, so its refusal can come only from the unreadable count.
INSTANTIATE_TEST_SUITE_P(Cases, CheckFreeTest,
                         ::testing::Values(FreeCheckCase{"Free", 0, 2, false, true, Told::Nothing},
                                           FreeCheckCase{"EditedRowLeftOut", 1, 1, false, true, Told::Nothing},
                                           FreeCheckCase{"Taken", 0, 1, false, false, Told::Taken},
                                           FreeCheckCase{"TakenByAnotherWhileEditing", 1, 0, false, false, Told::Taken},
                                           FreeCheckCase{"Unchecked", 0, 2, true, false, Told::Unchecked}),
                         CaseName());

TEST_F(PagesTest, WithoutADatabaseNothingIsFreeAndNothingIsTold)
{
  // Without a database the answer is still false but no message goes with it, unlike a conflict or
  // a failed check. A caller cannot take every refusal as already explained to the user.
  DataModule::MainDB = nullptr;
  EXPECT_FALSE(ArrangementActions::CheckFree(0, 1, 1, 4, 1, J(2026, 9, 3)));
  EXPECT_TRUE(dialogs.messages.isEmpty());
}

// One status change: the arrangement's key, an optional statement that alters the seeded rows
// beforehand, and the expected outcome and message. A null before runs nothing.
struct StatusCase {
  std::string name;
  int id;
  const char* before; // run first
  bool countRefused;
  TArrangementWrite outcome;
  Told told;
};
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class SetStatusTest : public PagesTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(SetStatusTest, TellsAConflictAndAnswersTheOutcome)
{
  const StatusCase& c = GetParam();
  SeedArrangements(*db);
  // Runs before the authorizer is installed, so the preparation is never subject to the refusal.
  if (c.before)
    Exec(c.before);
  sqlite3* handle = db->Connection()->Handle();
  if (c.countRefused)
    sqlite3_set_authorizer(handle, RefuseCount, nullptr);
  EXPECT_EQ(ArrangementActions::SetStatus(c.id, 2, QDate(2026, 9, 2)), c.outcome);
  // Must come before the check of the table below, since that query uses count(*) itself and would
  // be refused too.
  sqlite3_set_authorizer(handle, nullptr, nullptr);
  ExpectTold(dialogs, c.told);
  // The seed names no StatusID, so a count of 1 means exactly one arrangement got status 2, and 0
  // means that a refused or missing change wrote nothing.
  EXPECT_EQ(db->GetInt64("select count(*) from ArrangeExperiment where StatusID=2"),
            c.outcome == TArrangementWrite::awDone ? 1 : 0);
}

// Arrangement 1 can change although arrangement 2 has the same class and lesson, because their
// laboratories differ. "Taken" adds arrangement 3 with laboratory 1 as well, which makes the
// conflict. "Missing" and "NoKey" use keys that no row has, and both end in awMissing without a
// message.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetStatusTest,
    ::testing::Values(StatusCase{"Done", 1, nullptr, false, TArrangementWrite::awDone, Told::Nothing},
                      StatusCase{"Taken", 1,
                                 "insert into ArrangeExperiment(ArrangeExperimentID,ExperimentID,GradeID,TermID,"
                                 "ClassID,ExperimentDate,Session,LabID,ArrangeDate) "
                                 "values(3,1,2,1,1,julianday('2026-09-03'),4,1,julianday('2026-09-01'))",
                                 false, TArrangementWrite::awTaken, Told::Taken},
                      StatusCase{"Unchecked", 1, nullptr, true, TArrangementWrite::awUnchecked, Told::Unchecked},
                      StatusCase{"Missing", 99, nullptr, false, TArrangementWrite::awMissing, Told::Nothing},
                      StatusCase{"NoKey", 0, nullptr, false, TArrangementWrite::awMissing, Told::Nothing}),
    CaseName());

} // namespace
