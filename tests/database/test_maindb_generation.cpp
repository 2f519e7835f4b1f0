// The main database's generation: every kind of write through the shared
// connection and every reopening give a new one; reads leave it as it was.
#include "CaseName.h"
#include "ChildProcess.h"
#include "MainDbFixture.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <functional>

// Another program's write: a process of its own opens the file with the key
// and runs one statement. The parent waits for it to end, so the write has
// ended before the next generation is asked for.
TEST_CHILD(GenerationWriteElsewhere)
{
  const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  auto other = TSQLite3DB::CreateForFile(env.value("GENERATION_FILE"), env.value("GENERATION_KEY"), 1000);
  other->Open();
  other->ExecSQL(env.value("GENERATION_SQL"));
  other->Close();
  return 0;
}

namespace {

void WriteInAnotherProcess(TDBVeltrano& db, const QString& sql)
{
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("GENERATION_FILE", db.FileName());
  env.insert("GENERATION_KEY", db.Connection()->Password());
  env.insert("GENERATION_SQL", sql);
  child.setProcessEnvironment(env);
  child.start(QCoreApplication::applicationFilePath(), ChildArguments("GenerationWriteElsewhere"));
  ASSERT_TRUE(child.waitForFinished(30000));
  ASSERT_EQ(child.exitStatus(), QProcess::NormalExit);
  ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
}

// A restore by the maintenance: the connection closed, a copy put in the
// file's place (a file of its own, as a restored backup is) and opened.
void RestoreCopy(TDBVeltrano& db)
{
  const QString live = db.FileName();
  const QString copy = live + QStringLiteral(".copy");
  ASSERT_TRUE(db.Backup(copy));
  db.Connection()->Close();
  ASSERT_TRUE(QFile::remove(live));
  ASSERT_TRUE(QFile::rename(copy, live));
  db.Connection()->Open();
}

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
    {"AnotherProcess", [](TDBVeltrano& db) { WriteInAnotherProcess(db, "update Labs set Name='外' where LabID=1"); }},
    {"AnotherProcessInserts",
     [](TDBVeltrano& db) { WriteInAnotherProcess(db, "insert into Labs(LabType,Name) values(1,'外室')"); }},
    {"StatusChange", [](TDBVeltrano& db) { db.SetGroupStatus(0, 4, QDate(2026, 9, 2)); }},
    {"Clear", [](TDBVeltrano& db) { db.ClearData(); }},
    {"Reopen",
     [](TDBVeltrano& db) {
       db.Connection()->Close();
       db.Connection()->Open();
     }},
    {"Compact", [](TDBVeltrano& db) { db.Compact(); }},
    {"Restore", RestoreCopy},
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

// The same writes over a file in write-ahead-log mode, whose commits end in
// the log's shared memory rather than in a file write.
class GenerationInLogModeTest : public GenerationTest {
protected:
  void SetUp() override
  {
    GenerationTest::SetUp();
    db->Connection()->SetWalMode(true);
    // The log is made by the first read after the switch, and reported.
    db->GetTable("select * from Labs");
  }
};

TEST_P(GenerationInLogModeTest, AWriteGivesANewGeneration)
{
  const TDatabaseGeneration before = db->Generation();
  EXPECT_EQ(db->Generation(), before) << "asking again";
  db->GetTable("select * from Labs");
  EXPECT_EQ(db->Generation(), before) << "reads write nothing";
  GetParam().write(*db);
  EXPECT_NE(db->Generation(), before);
  // A switch out of the log and back (a compact) makes the log again at the
  // next read, which counts once more.
  db->GetTable("select * from Labs");
  const TDatabaseGeneration after = db->Generation();
  EXPECT_NE(after, before);
  EXPECT_EQ(db->Generation(), after);
}

INSTANTIATE_TEST_SUITE_P(Writes, GenerationInLogModeTest, ::testing::ValuesIn(Writes), CaseName());

// Writes to other files of the folder (the other databases, the log) are no
// write to this one: the kept pages stay.
TEST_F(MainDbTest, OtherFilesOfTheFolderLeaveTheGeneration)
{
  const TDatabaseGeneration before = db->Generation();
  QFile other(QFileInfo(db->FileName()).absolutePath() + "/Other.db");
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.write("x");
  other.close();
  EXPECT_EQ(db->Generation(), before);
}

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
