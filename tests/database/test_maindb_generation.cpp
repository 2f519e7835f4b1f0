// The main database's generation: every kind of write through the shared
// connection and every reopening give a new one; reads leave it as it was.
#include "CaseName.h"
#include "MainDbFixture.h"

#include <functional>

namespace {

struct GenerationCase {
  const char* name;
  std::function<void(TDBVeltrano&)> write;
};

using CasePrinter::PrintTo;

const std::vector<GenerationCase> Writes = {
    {"Insert", [](TDBVeltrano& db) { db.ExecSQL("insert into Labs(LabType,Name) values(1,'二室')"); }},
    {"Update", [](TDBVeltrano& db) { db.ExecSQL("update Labs set Name='新' where LabID=1"); }},
    {"Delete", [](TDBVeltrano& db) { db.ExecSQL("delete from Labs"); }},
    {"StatementList",
     [](TDBVeltrano& db) {
       db.ExecSQLList({"update Labs set Address='楼' where LabID=1", ""});
     }},
    // The record pages write through the connection itself, in transactions
    // of their own.
    {"ConnectionTransaction",
     [](TDBVeltrano& db) {
       TSQLite3DB& c = *db.Connection();
       TSQLite3LockGuard guard(c);
       c.BeginTransaction();
       c.ExecSQL("update Labs set LabType=2 where LabID=1");
       c.Commit();
     }},
    // The web site writes the same file through connections of its own.
    {"AnotherConnection",
     [](TDBVeltrano& db) {
       auto other = TSQLite3DB::CreateForFile(db.FileName(), db.Connection()->Password(), 1000);
       other->Open();
       other->ExecSQL("update Labs set Name='网' where LabID=1");
     }},
    {"StatusChange", [](TDBVeltrano& db) { db.SetGroupStatus(0, 4, QDate(2026, 9, 2)); }},
    {"Clear", [](TDBVeltrano& db) { db.ClearData(); }},
    {"Reopen",
     [](TDBVeltrano& db) {
       db.Connection()->Close();
       db.Connection()->Open();
     }},
    {"Compact", [](TDBVeltrano& db) { db.Compact(); }},
};

class GenerationTest : public MainDbTest, public ::testing::WithParamInterface<GenerationCase> {
protected:
  void SetUp() override
  {
    MainDbTest::SetUp();
    Exec("insert into Labs(LabID,LabType,Name) values(1,1,'一室')");
    Exec("insert into ArrangeExperiment(ExperimentID,GradeID,TermID,ExperimentDate,ArrangeDate,StatusID) "
         "values(1,2,1,0,0,1)");
  }
};

TEST_P(GenerationTest, AWriteGivesANewGeneration)
{
  const TDatabaseGeneration before = db->Generation();
  EXPECT_EQ(db->Generation(), before) << "asking again";
  db->GetTable("select * from Labs");
  db->GetInt64("select count(*) from ArrangeExperiment");
  EXPECT_EQ(db->Generation(), before) << "reads write nothing";
  GetParam().write(*db);
  const TDatabaseGeneration after = db->Generation();
  EXPECT_NE(after, before);
  EXPECT_EQ(db->Generation(), after);
}

INSTANTIATE_TEST_SUITE_P(Writes, GenerationTest, ::testing::ValuesIn(Writes), CaseName());

// A reopened connection counts its changes from 0 again: the same number of
// changes after a reopen is still another generation.
TEST_F(MainDbTest, AReopenedConnectionNeverRepeatsAGeneration)
{
  Exec("insert into Labs(LabType,Name) values(1,'一室')");
  const TDatabaseGeneration first = db->Generation();
  db->Connection()->Close();
  db->Connection()->Open();
  for (int i = 0; i < 100 && db->Generation().Changes < first.Changes; ++i)
    Exec("insert into Labs(LabType,Name) values(1,'又一室')");
  EXPECT_EQ(db->Generation().Changes, first.Changes);
  EXPECT_NE(db->Generation(), first);
}

} // namespace
