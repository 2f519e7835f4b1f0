// The connection: keys, enciphering, nested transactions, first-statement rule,
// collations, journal mode, backup and the shared lock.
#include "CaseName.h"
#include "ESQLite3.h"
#include "OpenDatabase.h"
#include "PlainFile.h"
#include "SQLite3Utils.h"
#include "TSQLite3DB.h"
#include "TSQLite3Statement.h"
#include "TempProgramFolder.h"

#include <QDir>
#include <QFile>
#include <chrono>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <thread>

using CasePrinter::PrintTo; // gtest prints a case as its name

namespace {

// Returns the first 16 bytes, fewer for a shorter file and none when it cannot be opened. An empty
// answer also differs from the plain SQLite header, so a not-equal check alone does not show that
// a file was there.
QByteArray Header(const QString& file)
{
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly))
    return {};
  return f.read(16);
}

// Returns a connected connection, since a failing Open() throws and the unique_ptr frees the
// object. The connection closes when the caller's pointer goes, so tests use inner scopes to
// finish with a file before looking at its bytes. The 1000 is the busy timeout.
std::unique_ptr<TSQLite3DB> OpenDB(const QString& file, const QString& key)
{
  auto db = TSQLite3DB::CreateForFile(file, key, 1000);
  db->Open();
  return db;
}

} // namespace

// gtest builds a new object of this class for each test, so no test sees another's files.
class ConnectionTest : public ::testing::Test {
protected:
  // A member outlives the locals of a test body, so connections are gone before the folder object
  // is destroyed.
  TempProgramFolder folder;
  // Only builds a path; nothing is created on disk.
  QString File(const QString& name = "a.db") const { return folder.File(name); }
};

// One key to run the keyed test with; the name becomes the test's suffix.
struct KeyCase {
  const char* name;
  QString key;
};

class KeyedFileTest : public ConnectionTest, public ::testing::WithParamInterface<KeyCase> {};

// Writes with one connection, reads the raw bytes once it is closed, then opens the file with the
// right key and with a wrong one.
TEST_P(KeyedFileTest, CreatesAnEncipheredFileThatOnlyItsKeyOpens)
{
  const QString key = GetParam().key;
  {
    auto db = OpenDB(File(), key);
    db->ExecSQL("create table t(a integer, b text)");
    // The values are bound to the placeholders in order, and the Chinese text shows that the
    // encoding survives the round trip.
    db->ExecSQL("insert into t values(?, ?)", {1, QStringLiteral("物理")});
  }
  // The plain header is 15 characters and a closing zero byte, so the length 16 has to be given:
  // without it the array would end before the zero and never equal a header.
  EXPECT_NE(Header(File()), QByteArray("SQLite format 3\0", 16));
  // Rules out an absent or shorter file, which would also have passed the comparison above.
  EXPECT_EQ(Header(File()).size(), 16);

  auto again = OpenDB(File(), key);
  EXPECT_EQ(again->GetTableString("select b from t"), QStringLiteral("物理"));

  // The key differs by one trailing character. CreateForFile only prepares the connection, so the
  // error is expected from Open() inside the try.
  auto wrong = TSQLite3DB::CreateForFile(File(), key + "0", 1000);
  try {
    wrong->Open();
    FAIL() << "a wrong key must not open the file";
  } catch (const ESQLite3& e) {
    // The mask keeps the low byte, which is SQLite's primary result code, so an extended code
    // would match too. SQLITE_NOTADB is 26, the number in the message checked next.
    EXPECT_EQ(e.ErrorCode() & 0xFF, SQLITE_NOTADB) << e.Message().toStdString();
    EXPECT_TRUE(e.Message().startsWith("SQLite3 Error 26 - "));
    EXPECT_FALSE(e.Message().contains(key)) << "a key never appears in an error";
  }
  EXPECT_FALSE(wrong->Connected());
}

// The passphrase mixes Chinese, ASCII and a blank, so key text that is not plain hexadecimal is
// covered as well.
INSTANTIATE_TEST_SUITE_P(Keys, KeyedFileTest,
                         ::testing::Values(KeyCase{"RawHexKey", TempProgramFolder::RandomKey()},
                                           KeyCase{"Passphrase", QStringLiteral("校园实验室 passphrase")}),
                         CaseName());

// The start-up's warm-up of the cipher, run on threads at once as a start may,
// writes no file and changes nothing a keyed file's open relies on.
TEST_F(ConnectionTest, TheCiphersWarmUpWritesNoFileAndKeyedFilesStillOpenOnlyWithTheirKey)
{
  // Lists the working directory of the process, not the temporary folder. Hidden and system
  // entries are included so that a dot file would be noticed; only names are compared, not
  // contents.
  const QStringList before = QDir::current().entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
  {
    // A jthread joins when it is destroyed, so leaving this scope waits for all four calls before
    // the test goes on.
    std::vector<std::jthread> threads;
    for (int i = 0; i < 4; ++i)
      threads.emplace_back(&TSQLite3DB::WarmUpCipher);
  }
  // A further call after the others have finished must be harmless too, so it comes before the
  // second listing.
  TSQLite3DB::WarmUpCipher();
  EXPECT_EQ(QDir::current().entryList(QDir::AllEntries | QDir::Hidden | QDir::System), before);
  {
    auto db = OpenDB(File(), folder.Key());
    db->ExecSQL("create table t(a text)");
    db->ExecSQL("insert into t values('化学')");
  }
  // The temporary connection closes at the end of this statement, so the wrong key on the next
  // line meets a file nobody holds.
  EXPECT_EQ(OpenDB(File(), folder.Key())->GetTableString("select a from t"), QStringLiteral("化学"));
  EXPECT_THROW(OpenDB(File(), TempProgramFolder::RandomKey()), ESQLite3);
}

// A plain file in an enciphered one's place is refused, never taken in: anyone
// who can write the folder could otherwise plant rows of his own.
TEST_F(ConnectionTest, APlainFileOpenedWithAKeyFailsAndStaysPlain)
{
  MakePlainFile(File());
  // The lambda runs at once and its QFile closes on return, so the test keeps the bytes but no
  // open handle while the connection tries the file.
  const QByteArray before = [&] {
    QFile f(File());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  auto db = TSQLite3DB::CreateForFile(File(), folder.Key(), 1000);
  try {
    db->Open();
    FAIL() << "a plain file must not open with a key";
  } catch (const ESQLite3& e) {
    EXPECT_EQ(e.ErrorCode() & 0xFF, SQLITE_NOTADB) << e.Message().toStdString();
  }
  EXPECT_FALSE(db->Connected());
  QFile f(File());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), before);
  // A refusal must not leave a half-made enciphered copy beside the file either.
  EXPECT_FALSE(QFile::exists(File() + ".enc-tmp"));
}

// Conversion is a call of its own, in contrast to Open(), which refuses the same plain file. The
// call needs no Open() before it and leaves the connection open on the result.
TEST_F(ConnectionTest, EncipherPlainFileEnciphersInPlaceOnlyWhenAskedByName)
{
  MakePlainFile(File());
  {
    auto db = TSQLite3DB::CreateForFile(File(), folder.Key(), 1000);
    db->EncipherPlainFile();
    ASSERT_TRUE(db->Connected());
    // The row that MakePlainFile wrote is still readable through the converting connection.
    EXPECT_EQ(db->GetTableString("select a from t"), QStringLiteral("平文"));
  }
  EXPECT_NE(Header(File()), QByteArray("SQLite format 3\0", 16));
  EXPECT_FALSE(QFile::exists(File() + ".enc-tmp"));
  // The converting connection is closed by now, so this reads what is really on disk with nothing
  // but the key.
  auto db = OpenDB(File(), folder.Key());
  EXPECT_EQ(db->GetTableString("select a from t"), QStringLiteral("平文"));
  // Closed here so that the header taken next is that of a file at rest.
  db->Close();

  // An enciphered file is no plain one: asking again fails and changes nothing.
  const QByteArray header = Header(File());
  auto again = TSQLite3DB::CreateForFile(File(), folder.Key(), 1000);
  EXPECT_THROW(again->EncipherPlainFile(), ESQLite3);
  EXPECT_FALSE(again->Connected());
  EXPECT_EQ(Header(File()), header);
  // Without a key there is nothing to encipher with, and the call raises rather than doing
  // nothing.
  auto keyless = TSQLite3DB::CreateForFile(File(), QString(), 1000);
  EXPECT_THROW(keyless->EncipherPlainFile(), ESQLite3);
}

// The junk needs some length, because SQLite takes an empty file for a new database and would open
// it.
TEST_F(ConnectionTest, AFileThatIsNoDatabaseFailsAndStaysAsItWas)
{
  QFile f(File());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(4096, 'x'));
  // Closing flushes Qt's buffer; before that SQLite might see a shorter file.
  f.close();
  auto db = TSQLite3DB::CreateForFile(File(), folder.Key(), 1000);
  EXPECT_THROW(db->Open(), ESQLite3);
  EXPECT_FALSE(db->Connected());
  QFile g(File());
  ASSERT_TRUE(g.open(QIODevice::ReadOnly));
  // Compares the whole content, so even one changed byte in the 4096 would show.
  EXPECT_EQ(g.readAll(), QByteArray(4096, 'x'));
}

TEST_F(ConnectionTest, ReadOnlyAccessDoesNotCreateAMissingFile)
{
  auto db = TSQLite3DB::CreateForFile(File("missing.db"), folder.Key(), 1000);
  // The access option becomes an open flag, so it has to be set before Open().
  db->SetAccess(TSQLite3AccessOption::aoReadOnly);
  try {
    db->Open();
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_TRUE(e.Message().startsWith("Cannot open file ")) << e.Message().toStdString();
  }
  EXPECT_FALSE(QFile::exists(File("missing.db")));
}

// Each option owns a pair of open flags: setting one value clears the other
// flag of its pair and leaves the other options' flags alone.
TEST(OpenOptions, EachOptionSetsOneFlagOfItsPair)
{
  // The connection is never opened, so the name needs no file behind it.
  auto db = TSQLite3DB::CreateForFile("options.db", QString(), 0);
  EXPECT_EQ(db->OpenFlags(), 0);
  EXPECT_EQ(db->Access(), TSQLite3AccessOption::aoDefault);
  EXPECT_EQ(db->Mutex(), TSQLite3MutexOption::moDefault);
  EXPECT_EQ(db->Cache(), TSQLite3CacheOption::coDefault);

  db->SetAccess(TSQLite3AccessOption::aoReadOnly);
  db->SetMutex(TSQLite3MutexOption::moFullMutex);
  db->SetCache(TSQLite3CacheOption::coSharedCache);
  // The three choices are combined bit by bit: 0x1, 0x10000 and 0x20000 give 0x30001.
  EXPECT_EQ(db->OpenFlags(), SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_SHAREDCACHE);
  EXPECT_EQ(db->Access(), TSQLite3AccessOption::aoReadOnly);
  EXPECT_EQ(db->Mutex(), TSQLite3MutexOption::moFullMutex);
  EXPECT_EQ(db->Cache(), TSQLite3CacheOption::coSharedCache);

  db->SetAccess(TSQLite3AccessOption::aoMemory);
  db->SetMutex(TSQLite3MutexOption::moNoMutex);
  db->SetCache(TSQLite3CacheOption::coPrivateCache);
  // Each setter has to clear its old bit first. The result is 0x80, 0x8000 and 0x40000, together
  // 0x48080; a setter that only added bits would leave those of 0x30001 in it.
  EXPECT_EQ(db->OpenFlags(), SQLITE_OPEN_MEMORY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_PRIVATECACHE);
  EXPECT_EQ(db->Access(), TSQLite3AccessOption::aoMemory);
  EXPECT_EQ(db->Mutex(), TSQLite3MutexOption::moNoMutex);
  EXPECT_EQ(db->Cache(), TSQLite3CacheOption::coPrivateCache);

  // The default value clears both bits of the pair and sets none, so 0x48080 becomes 0x40080.
  db->SetMutex(TSQLite3MutexOption::moDefault);
  EXPECT_EQ(db->OpenFlags(), SQLITE_OPEN_MEMORY | SQLITE_OPEN_PRIVATECACHE);
  db->SetAccess(TSQLite3AccessOption::aoDefault);
  db->SetCache(TSQLite3CacheOption::coDefault);
  EXPECT_EQ(db->OpenFlags(), 0);
}

// Covers three refusals with their exact texts: a blank name at Open(), a statement on a closed
// connection and a new name on an open one.
TEST_F(ConnectionTest, NameChecksAndClosedDatabaseMessages)
{
  // Three blanks count as no name, so the check looks past white space and not just for an empty
  // string.
  auto db = TSQLite3DB::CreateForFile("   ", QString(), 0);
  try {
    db->Open();
    FAIL();
  } catch (const ESQLite3& e) {
    EXPECT_EQ(e.Message(), "Invalid DatabaseName");
  }
  try {
    // The failed Open() above left the connection closed, which is the state this call needs.
    db->ExecSQL("select 1");
    FAIL();
  } catch (const ESQLite3& e) {
    EXPECT_EQ(e.Message(), "Cannot perform this operation on a closed database");
  }
  auto open = OpenDB(File(), folder.Key());
  try {
    open->SetDatabaseName(File("b.db"));
    FAIL();
  } catch (const ESQLite3& e) {
    EXPECT_EQ(e.Message(), "Cannot perform this operation on an open database");
  }
  open->Open(); // connecting twice keeps the one handle
  EXPECT_TRUE(open->Connected());
}

// Text after the first statement is dropped without an error, so a caller with several statements
// must make several calls.
TEST_F(ConnectionTest, OnlyTheFirstStatementOfATextRuns)
{
  auto db = OpenDB(File(), folder.Key());
  db->ExecSQL("create table t(a); create table u(a);");
  // Counting in sqlite_master shows which of the two tables exists without raising when one does
  // not.
  EXPECT_EQ(db->GetTableValue("select count(*) from sqlite_master where name='t'"), 1);
  EXPECT_EQ(db->GetTableValue("select count(*) from sqlite_master where name='u'"), 0);
  try {
    // SQLite prepares a lone comment to no statement at all and reports success, so ExecSQL has to
    // turn that into an error itself. ExecFirstStatement, tested further down, answers SQLITE_OK
    // for blank text instead.
    db->ExecSQL("  -- only a comment");
    FAIL();
  } catch (const ESQLite3& e) {
    EXPECT_TRUE(e.Message().startsWith("Could not prepare SQL statement \"")) << e.Message().toStdString();
  }
}

// No row and a NULL value give the same answer, so a caller who must tell them apart cannot use
// these readers.
TEST_F(ConnectionTest, ScalarReadersAnswerZeroOrEmptyWithoutARow)
{
  auto db = OpenDB(File(), folder.Key());
  db->ExecSQL("create table t(a integer, b text)");
  db->ExecSQL("insert into t values(null, null)");
  EXPECT_EQ(db->GetTableValue("select a from t where 0"), 0);
  EXPECT_EQ(db->GetTableValue("select a from t"), 0);
  // Qt compares a null and an empty QString as equal, so this does not settle which of the two is
  // returned.
  EXPECT_EQ(db->GetTableString("select b from t where 0"), QString());
  EXPECT_EQ(db->GetTableString("select b from t"), QString());
}

// Each step is one transaction call; the expected row count tells whether the
// insert made inside the transaction survived.
struct NestingCase {
  const char* name;
  std::vector<char> steps; // B begin, C commit, R rollback
  // Whether some step raises ESQLite3. The loop ends at that step, so later ones would not run.
  bool throws;
  int rows;
};

class NestingTest : public ConnectionTest, public ::testing::WithParamInterface<NestingCase> {};

// Plays the steps in order and then checks three things: whether an error came, that no
// transaction is left open, and whether the row is there.
TEST_P(NestingTest, OnlyTheOutermostLevelEndsTheTransaction)
{
  auto db = OpenDB(File(), folder.Key());
  db->ExecSQL("create table t(a)");
  bool threw = false;
  bool inserted = false;
  try {
    for (char s : GetParam().steps) {
      if (s == 'B') {
        db->BeginTransaction();
        // Only the first begin inserts, so the table ends with one row or none however deep the
        // nesting goes.
        if (!inserted) {
          db->ExecSQL("insert into t values(1)");
          inserted = true;
        }
      } else if (s == 'C') {
        db->Commit();
      } else {
        db->Rollback();
      }
    }
  } catch (const ESQLite3&) {
    threw = true;
  }
  EXPECT_EQ(threw, GetParam().throws);
  // Holds for the raising case too: after B, B, R the inner level is gone, and the outer C raises,
  // yet it must still end the transaction and discard the row.
  EXPECT_FALSE(db->InTransaction());
  EXPECT_EQ(db->GetTableValue("select count(*) from t"), GetParam().rows);
}

// Level by level, B, B, C, C counts 1, 2, 1, 0 and only the last C makes the row permanent. C and
// R at level zero do nothing and raise nothing, hence no row and no error in the first case.
INSTANTIATE_TEST_SUITE_P(Transactions, NestingTest,
                         ::testing::Values(NestingCase{"CommitWithoutTransaction", {'C', 'R'}, false, 0},
                                           NestingCase{"SingleCommit", {'B', 'C'}, false, 1},
                                           NestingCase{"SingleRollback", {'B', 'R'}, false, 0},
                                           NestingCase{"NestedCommit", {'B', 'B', 'C', 'C'}, false, 1},
                                           // A failed inner level must not be committed by the outer one.
                                           NestingCase{"InnerRollbackDoomsOuterCommit", {'B', 'B', 'R', 'C'}, true, 0},
                                           NestingCase{
                                               "InnerRollbackThenOuterRollback", {'B', 'B', 'R', 'R'}, false, 0}),
                         CaseName());

// The expected order follows the readings a, huaxue, huaxue, shengwu, wuli. The doubled word makes
// the sort meet equal texts.
TEST_F(ConnectionTest, ChineseCollationsOrderByPinyinAndReverse)
{
  auto db = OpenDB(File(), folder.Key());
  db->ExecSQL("create table t(a text)");
  for (const char* s : {"物理", "化学", "生物", "阿", "化学"})
    db->ExecSQL("insert into t values(?)", {QString::fromUtf8(s)});
  auto asc = db->GetTable("select a from t order by a collate chinese_asc");
  QStringList order;
  for (; !asc->Eof(); asc->Next())
    order << asc->FieldAsString(0);
  EXPECT_EQ(order, QStringList({"阿", "化学", "化学", "生物", "物理"}));
  auto desc = db->GetTable("select a from t order by a collate chinese_desc");
  QStringList reverse;
  for (; !desc->Eof(); desc->Next())
    reverse << desc->FieldAsString(0);
  // Equal texts cannot be told apart, so turning the ascending list round gives exactly the
  // descending one. This changes order itself, which is why it comes after the ascending check.
  std::reverse(order.begin(), order.end());
  EXPECT_EQ(reverse, order);
  const QByteArray a = "化学";
  // Called directly with the argument order of an SQLite collation: context, then length and bytes
  // of each text. Lengths count bytes, not characters.
  EXPECT_EQ(CompareChineseAsc(nullptr, a.size(), a.constData(), a.size(), a.constData()), 0);
}

// A switch is read back each time because SQLite can keep the old mode instead of failing. Leaving
// WAL needs exclusive use of the file, so only one connection is open here.
TEST_F(ConnectionTest, JournalModeSwitches)
{
  auto db = OpenDB(File(), folder.Key());
  EXPECT_EQ(db->GetJournalMode(), "delete");
  db->SetWalMode(true);
  EXPECT_EQ(db->GetJournalMode(), "wal");
  db->SetWalMode(false);
  EXPECT_EQ(db->GetJournalMode(), "delete");
}

TEST_F(ConnectionTest, BackupIsEncipheredWithTheSameKeyAndReplacesTheTarget)
{
  auto db = OpenDB(File(), folder.Key());
  db->ExecSQL("create table t(a text)");
  db->ExecSQL("insert into t values('备份')");
  // The target already exists and is no database, so the backup has to replace it rather than
  // write into it.
  QFile old(File("copy.bak"));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("an older copy");
  old.close();

  // Zero is the answer for success; the next test shows that a target which cannot be written
  // raises instead.
  EXPECT_EQ(db->BackupTo(File("copy.bak")), 0);
  EXPECT_NE(Header(File("copy.bak")), QByteArray("SQLite format 3\0", 16));
  // The source is still open here, so the copy must be complete when BackupTo returns.
  auto copy = OpenDB(File("copy.bak"), folder.Key());
  EXPECT_EQ(copy->GetTableString("select a from t"), QStringLiteral("备份"));
  EXPECT_FALSE(QFile::exists(File("copy.bak.part")));
}

// The failure must cost the source connection nothing: it stays connected, with no transaction
// left open.
TEST_F(ConnectionTest, BackupIntoAnUnwritableFolderFailsAndLeavesNothing)
{
  auto db = OpenDB(File(), folder.Key());
  db->ExecSQL("create table t(a text)");
  EXPECT_THROW(db->BackupTo(File("no/such/folder/copy.bak")), ESQLite3);
  EXPECT_FALSE(QFile::exists(File("no/such/folder/copy.bak")));
  EXPECT_TRUE(db->Connected());
  EXPECT_FALSE(db->InTransaction());
}

namespace {

// A connection whose enciphered export a test may start under any name.
class ExportingDB : public TSQLite3DB {
public:
  using TSQLite3DB::ExportTo;
};

} // namespace

// A schema name to export under, and whether ExportTo should accept it.
struct ExportNameCase {
  const char* name;
  QString schema;
  bool exports;
};

class ExportNameTest : public ConnectionTest, public ::testing::WithParamInterface<ExportNameCase> {
protected:
  // The schemas attached to the connection besides its own two.
  static qint64 Attached(TSQLite3DB& db)
  {
    // A count of zero means that no attached schema was left behind.
    return db.GetTableValue("select count(*) from pragma_database_list where name not in ('main','temp')");
  }
};

TEST_P(ExportNameTest, OnlyAPlainIdentifierIsAttachedAndTheCopyOpensWithTheKey)
{
  const ExportNameCase& c = GetParam();
  // Built by hand because CreateForFile returns a plain TSQLite3DB, through which ExportTo cannot
  // be called here. Name and key go in before Open().
  ExportingDB db;
  db.SetDatabaseName(File());
  db.SetPassword(folder.Key());
  db.Open();
  db.ExecSQL("create table t(a text)");
  db.ExecSQL("insert into t values('导出')");

  // A refused name must have no effect: nothing attached, no target file, and the row still in its
  // table. The last check matters for the name that carries a drop statement.
  if (!c.exports) {
    EXPECT_EQ(RaisedMessage([&] { db.ExportTo(File("copy.db"), c.schema); }),
              QStringLiteral("Invalid schema name for an export: \"%1\"").arg(c.schema));
    EXPECT_EQ(Attached(db), 0);
    EXPECT_FALSE(QFile::exists(File("copy.db")));
    EXPECT_EQ(db.GetTableValue("select count(*) from t"), 1);
    return;
  }
  db.ExportTo(File("copy.db"), c.schema);
  // The copy is detached after a success as well, so the name is free again and the file can be
  // opened on its own.
  EXPECT_EQ(Attached(db), 0);
  EXPECT_NE(Header(File("copy.db")), QByteArray("SQLite format 3\0", 16));
  auto copy = OpenDB(File("copy.db"), folder.Key());
  EXPECT_EQ(copy->GetTableString("select a from t"), QStringLiteral("导出"));
}

// Together the cases describe the rule: ASCII letters, digits and underscores, not starting with a
// digit and not empty. The trailing newline has its own case because a dollar sign in a regular
// expression also matches just before a final newline.
INSTANTIATE_TEST_SUITE_P(
    Names, ExportNameTest,
    ::testing::Values(ExportNameCase{"OwnBackupName", QStringLiteral("veltrano_backup"), true},
                      ExportNameCase{"UnderscoreDigitsAndCapitals", QStringLiteral("_Copy2"), true},
                      ExportNameCase{"Empty", QString(), false},
                      ExportNameCase{"LeadingDigit", QStringLiteral("2copy"), false},
                      ExportNameCase{"Blank", QStringLiteral("a copy"), false},
                      ExportNameCase{"TrailingNewline", QStringLiteral("copy\n"), false},
                      ExportNameCase{"Quote", QStringLiteral("copy'"), false},
                      ExportNameCase{"DoubleQuote", QStringLiteral("\"copy\""), false},
                      ExportNameCase{"SecondStatement", QStringLiteral("copy; drop table t"), false},
                      ExportNameCase{"Dotted", QStringLiteral("main.copy"), false},
                      ExportNameCase{"NotAscii", QStringLiteral("副本"), false}),
    CaseName());

namespace {

// Whether another thread's Lock() returns within a short wait while this thread
// holds the lock (or, without a name, has called Lock() and no lock exists).
// The thread is started before the wait and joined after the caller's Unlock.
class LockProbe {
public:
  // Starts the thread at once. It reports while still holding the lock, then gives it back, so the
  // caller can take the lock again afterwards.
  explicit LockProbe(TSQLite3DB& db)
      : thread_([&db, this] {
          db.Lock();
          taken_.set_value();
          db.Unlock();
        })
  {
  }
  // Waits for the thread, which may itself be waiting for the lock. The caller must have unlocked
  // fully before the probe leaves its scope, or the two wait for each other for good.
  ~LockProbe() { thread_.join(); }
  // May be asked repeatedly, since waiting does not use up a shared future. It returns as soon as
  // the lock is taken, so a long limit costs time only on failure.
  bool TakenWithin(std::chrono::milliseconds wait) const { return done_.wait_for(wait) == std::future_status::ready; }

private:
  std::promise<void> taken_;
  std::shared_future<void> done_ = taken_.get_future().share();
  // Declared last because members are built in this order: the thread uses the promise at once, so
  // promise and future must exist before it starts.
  std::thread thread_;
};

} // namespace

TEST_F(ConnectionTest, LockIsReentrantAndAbsentWithoutAName)
{
  using namespace std::chrono_literals;
  auto db = OpenDB(File(), folder.Key());
  {
    // No lock name: Lock() holds nothing, so another thread is never kept waiting.
    db->Lock();
    LockProbe other(*db);
    // Ten seconds is a ceiling for a slow machine, not a delay.
    EXPECT_TRUE(other.TakenWithin(10s));
    db->Unlock();
  }

  // The unnamed Lock() above has been paired with its Unlock(), so the name is set while no call
  // is outstanding.
  db->SetLockName("MutexTest");
  db->Lock();
  db->Lock(); // the holder may take it again
  {
    LockProbe other(*db);
    // Proving that a thread waits takes the full 200 ms. The holder's count then goes from 2 to 1,
    // where the probe still waits, and to 0, where it gets through.
    EXPECT_FALSE(other.TakenWithin(200ms)) << "another thread must wait while the lock is held";
    db->Unlock();
    EXPECT_FALSE(other.TakenWithin(100ms)) << "held until the holder unlocks as often as it locked";
    db->Unlock();
    EXPECT_TRUE(other.TakenWithin(10s));
  }
  db->SetLockName(QString());
}

// Uses SQLite's own calls on the connection's handle, so the codes from BindVariant and the stored
// values are seen directly.
TEST_F(ConnectionTest, BindingEmptyAndBooleanValues)
{
  auto db = OpenDB(File(), folder.Key());
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db->Handle(), "select ?", -1, &stmt, nullptr), SQLITE_OK);
  // An invalid QVariant is refused rather than stored as NULL; a caller who wants NULL has to pass
  // SqlNull(), as below.
  EXPECT_EQ(BindVariant(stmt, 1, QVariant()), SQLITE_MISMATCH);
  EXPECT_EQ(BindVariant(stmt, 1, true), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  // True is stored as -1, not 1, so SQL that compares such a column with 1 would not find it.
  EXPECT_EQ(sqlite3_column_int(stmt, 0), -1);
  // SQLite refuses a new binding on a statement that has been stepped and not reset.
  sqlite3_reset(stmt);
  EXPECT_EQ(BindVariant(stmt, 1, SqlNull()), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_type(stmt, 0), SQLITE_NULL);
  // The statement was prepared outside the connection object, so the test ends it itself, before
  // the connection closes.
  sqlite3_finalize(stmt);
}

TEST_F(ConnectionTest, ValuesThatLookLikeSqlStayValues)
{
  auto db = OpenDB(File(), folder.Key());
  db->ExecSQL("create table t(a text)");
  // Pasted between quotes, this text would end the literal after x and go on as SQL. Bound to a
  // placeholder it is stored character for character.
  const QString hostile = QStringLiteral("x'); drop table t; --");
  db->ExecSQL("insert into t values(?)", {hostile});
  EXPECT_EQ(db->GetTableString("select a from t"), hostile);
}

// ---- connection rules case by case: open options, connect and create events,
// read-only keyed files, transactions whose COMMIT fails, settings made at
// connect, and the statement registry.

namespace {

// The whole file, for comparing before and after. It is empty when the file cannot be opened.
QByteArray Bytes(const QString& file)
{
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The OpenDB called without a key in these tests is inherited from the base class and hides the
// free function of that name above.
class ConnectionRulesTest : public OpenDatabaseTest {};

// ---- open options -------------------------------------------------------------

struct FlagCase {
  const char* name;
  std::function<void(TSQLite3DB&)> set;
  // Given as plain numbers, so the flags are checked against SQLite's values without going through
  // its macros.
  int flags;
  std::function<bool(const TSQLite3DB&)> readBack;
};

class OpenFlagTest : public ::testing::TestWithParam<FlagCase> {};

TEST_P(OpenFlagTest, EachOptionSetsItsOwnBitOnly)
{
  TSQLite3DB db;
  GetParam().set(db);
  EXPECT_EQ(db.OpenFlags(), GetParam().flags);
  EXPECT_TRUE(GetParam().readBack(db));
}

// Memory after read-only must give 0x80 and not 0x81, which shows that the earlier bit was
// cleared. A choice followed by the default must return to 0.
INSTANTIATE_TEST_SUITE_P(
    Options, OpenFlagTest,
    ::testing::Values(
        FlagCase{"Defaults", [](TSQLite3DB&) {}, 0,
                 [](const TSQLite3DB& d) {
                   return d.Access() == TSQLite3AccessOption::aoDefault &&
                          d.Mutex() == TSQLite3MutexOption::moDefault && d.Cache() == TSQLite3CacheOption::coDefault;
                 }},
        FlagCase{"ReadOnly", [](TSQLite3DB& d) { d.SetAccess(TSQLite3AccessOption::aoReadOnly); }, 0x1,
                 [](const TSQLite3DB& d) { return d.Access() == TSQLite3AccessOption::aoReadOnly; }},
        FlagCase{"MemoryReplacesReadOnly",
                 [](TSQLite3DB& d) {
                   d.SetAccess(TSQLite3AccessOption::aoReadOnly);
                   d.SetAccess(TSQLite3AccessOption::aoMemory);
                 },
                 0x80, [](const TSQLite3DB& d) { return d.Access() == TSQLite3AccessOption::aoMemory; }},
        FlagCase{"NoMutex", [](TSQLite3DB& d) { d.SetMutex(TSQLite3MutexOption::moNoMutex); }, 0x8000,
                 [](const TSQLite3DB& d) { return d.Mutex() == TSQLite3MutexOption::moNoMutex; }},
        FlagCase{"FullMutex", [](TSQLite3DB& d) { d.SetMutex(TSQLite3MutexOption::moFullMutex); }, 0x10000,
                 [](const TSQLite3DB& d) { return d.Mutex() == TSQLite3MutexOption::moFullMutex; }},
        FlagCase{"SharedCache", [](TSQLite3DB& d) { d.SetCache(TSQLite3CacheOption::coSharedCache); }, 0x20000,
                 [](const TSQLite3DB& d) { return d.Cache() == TSQLite3CacheOption::coSharedCache; }},
        FlagCase{"PrivateCacheThenDefault",
                 [](TSQLite3DB& d) {
                   d.SetCache(TSQLite3CacheOption::coPrivateCache);
                   d.SetCache(TSQLite3CacheOption::coDefault);
                 },
                 0, [](const TSQLite3DB& d) { return d.Cache() == TSQLite3CacheOption::coDefault; }}),
    CaseName());

// ---- connect and create -------------------------------------------------------

TEST_F(ConnectionRulesTest, ConnectFiresItsEventsInOrderAndAFailedConnectStopsBeforeInit)
{
  // Declared before the connection so that it is destroyed after it; a disconnect event fired
  // while the connection is destroyed still finds the list.
  QStringList events;
  auto db = TSQLite3DB::CreateForFile(folder.File("a.db"), folder.Key(), 1000);
  db->BeforeConnect = [&](TSQLite3DB&) { events << "BeforeConnect"; };
  db->InitDatabase = [&](TSQLite3DB&) { events << "InitDatabase"; };
  db->AfterConnect = [&](TSQLite3DB&) { events << "AfterConnect"; };
  db->BeforeDisconnect = [&](TSQLite3DB&) { events << "BeforeDisconnect"; };
  db->AfterDisconnect = [&](TSQLite3DB&) { events << "AfterDisconnect"; };
  db->Open();
  // The second Open() and the second Close() find nothing to do and must not fire any event again.
  db->Open();
  db->Close();
  db->Close();
  EXPECT_EQ(events,
            QStringList({"BeforeConnect", "InitDatabase", "AfterConnect", "BeforeDisconnect", "AfterDisconnect"}));

  events.clear();
  QFile junk(folder.File("junk.db"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write(QByteArray(2048, 'j'));
  junk.close();
  // Allowed because the connection is closed again; the handlers stay in place for the second
  // attempt.
  db->SetDatabaseName(folder.File("junk.db"));
  EXPECT_THROW(db->Open(), ESQLite3);
  // The file is rejected before InitDatabase, so that handler never sees an unusable connection.
  // No disconnect events follow, as the connect never finished.
  EXPECT_EQ(events, QStringList({"BeforeConnect"}));
  EXPECT_FALSE(db->Connected());
}

TEST_F(ConnectionRulesTest, CreateDatabaseReplacesAnExistingFileAndFiresTheCreateEvents)
{
  {
    auto db = OpenDB();
    db->ExecSQL("create table old(a)");
  }
  QStringList events;
  auto db = TSQLite3DB::CreateForFile(folder.File("a.db"), folder.Key(), 1000);
  // Each slot is reached by pointer so one loop can fill all five. The handler copies its name,
  // because the loop variable is gone when the event fires.
  for (auto [slot, name] :
       std::vector<std::pair<TSQLite3DB::TNotifyEvent*, QString>>{{&db->BeforeConnect, "BeforeConnect"},
                                                                  {&db->BeforeCreateDatabase, "BeforeCreateDatabase"},
                                                                  {&db->InitDatabase, "InitDatabase"},
                                                                  {&db->AfterCreateDatabase, "AfterCreateDatabase"},
                                                                  {&db->AfterConnect, "AfterConnect"}})
    *slot = [&events, name = name](TSQLite3DB&) { events << name; };
  db->CreateDatabase();
  // InitDatabase runs between the two create events, and AfterConnect comes last: CreateDatabase
  // also leaves the connection open.
  EXPECT_EQ(events, QStringList({"BeforeConnect", "BeforeCreateDatabase", "InitDatabase", "AfterCreateDatabase",
                                 "AfterConnect"}));
  // An empty schema shows that the table named old went with the earlier file.
  EXPECT_EQ(db->GetTableValue("select count(*) from sqlite_master"), 0);
  EXPECT_EQ(RaisedMessage([&] { db->CreateDatabase(); }), "Cannot perform this operation on an open database");
}

// An equal value returns before the check for an open connection, so it does not raise. A
// different one raises on a closed connection, and the stored value stays 1000.
TEST_F(ConnectionRulesTest, BusyTimeoutOfAClosedConnection)
{
  auto db = TSQLite3DB::CreateForFile(folder.File("a.db"), QString(), 1000);
  db->SetBusyTimeout(1000); // the same value touches nothing
  EXPECT_EQ(RaisedMessage([&] { db->SetBusyTimeout(500); }), "Cannot perform this operation on a closed database");
  EXPECT_EQ(db->BusyTimeout(), 1000);
  db->Open();
  db->SetBusyTimeout(500);
  EXPECT_EQ(db->BusyTimeout(), 500);
}

// A read-only connection can never rewrite the file, so a plain file opened
// read-only with a key fails with SQLite's own reason and keeps every byte.
TEST_F(ConnectionRulesTest, APlainFileOpenedReadOnlyWithAKeyFailsAsNoDatabaseAndStaysPlain)
{
  const QString file = folder.File("plain.db");
  MakePlainFile(file);
  const QByteArray before = Bytes(file);
  auto db = TSQLite3DB::CreateForFile(file, folder.Key(), 1000);
  db->SetAccess(TSQLite3AccessOption::aoReadOnly);
  try {
    db->Open();
    FAIL() << "a plain file cannot be read with a key";
  } catch (const ESQLite3& e) {
    EXPECT_EQ(e.ErrorCode() & 0xFF, SQLITE_NOTADB) << e.Message().toStdString();
  }
  EXPECT_FALSE(db->Connected());
  EXPECT_EQ(Bytes(file), before);
  EXPECT_FALSE(QFile::exists(file + ".enc-tmp"));
}

// ---- transactions ---------------------------------------------------------------

TEST_F(ConnectionRulesTest, AFailedCommitLeavesTheTransactionForTheCallersRollback)
{
  auto db = OpenDB();
  // SQLite leaves foreign keys off by default and ignores this setting inside a transaction, so it
  // has to come before BeginTransaction.
  db->ExecSQL("PRAGMA foreign_keys = ON");
  db->ExecSQL("create table p(id integer primary key)");
  // A deferred reference is checked at COMMIT and not at the insert, which is how the test makes
  // the commit itself fail.
  db->ExecSQL("create table c(p integer references p(id) deferrable initially deferred)");
  db->BeginTransaction(TSQLite3DB::tmImmediate);
  // There is no parent row 5, yet the insert passes.
  db->ExecSQL("insert into c values(5)");
  const QString message = RaisedMessage([&] { db->Commit(); });
  EXPECT_TRUE(message.startsWith("SQLite3 Error 19 - FOREIGN KEY constraint failed")) << message.toStdString();
  // The level stays at 1 after the failed COMMIT. Had it dropped to 0, the Rollback() below would
  // do nothing and the transaction would stay open in SQLite.
  EXPECT_EQ(db->Nesting(), 1);
  db->Rollback();
  EXPECT_FALSE(db->InTransaction());
  EXPECT_EQ(db->GetTableValue("select count(*) from c"), 0);
}

TEST_F(ConnectionRulesTest, TransactionStatementsOfAClosedConnectionRaiseAndLeaveTheCount)
{
  TSQLite3DB db;
  // 21 is SQLITE_MISUSE, and the message is the bare code with no text after it.
  EXPECT_EQ(RaisedMessage([&] { db.BeginTransaction(); }), "SQLite3 Error 21");
  // The level counts only a begin that succeeded, so the Commit() and Rollback() that follow have
  // nothing to end.
  EXPECT_EQ(db.Nesting(), 0);
  db.Commit(); // nothing open: nothing to do
  db.Rollback();
}

TEST(ConnectionRoutines, ExecFirstStatementAndPragmaTextWithoutAHandle)
{
  // Filled beforehand to show that a failed read clears the caller's text instead of leaving an
  // old value in it.
  QByteArray text = "old";
  EXPECT_EQ(ExecFirstStatement(nullptr, "select 1"), SQLITE_MISUSE);
  EXPECT_EQ(GetPragmaText(nullptr, "journal_mode", QString(), text), SQLITE_NOTFOUND);
  EXPECT_TRUE(text.isEmpty());
  EXPECT_TRUE(IsMemoryName(":memory:"));
  EXPECT_FALSE(IsMemoryName(":MEMORY:"));
  EXPECT_EQ(PragmaPrefix("main"), "PRAGMA ");
  // Quotes inside the name are doubled and the whole is wrapped in quotes, so a name of six
  // characters with its own quotes stays one identifier. The plain name main gets no schema prefix
  // at all.
  EXPECT_EQ(PragmaPrefix("\"Temp\""), "PRAGMA \"\"\"Temp\"\"\".");
  EXPECT_EQ(SchemaKind("\"\""), 2);
}

TEST_F(ConnectionRulesTest, ExecFirstStatementAnswersTheFailingCode)
{
  auto db = OpenDB();
  // The second statement names a table that does not exist; success shows that it is not even
  // prepared.
  EXPECT_EQ(ExecFirstStatement(db->Handle(), "select 1; select x from nowhere"), SQLITE_OK);
  // The smallest 64-bit integer has no positive counterpart, so abs overflows when the statement
  // is stepped. The error of running is returned, not only that of preparing.
  EXPECT_EQ(ExecFirstStatement(db->Handle(), "select abs(-9223372036854775808)"), SQLITE_ERROR);
  EXPECT_EQ(ExecFirstStatement(db->Handle(), "   "), SQLITE_OK);
  EXPECT_EQ(RaisedMessage([&] {
              db->Close();
              db->GetJournalMode();
            }),
            "Cannot perform this operation on a closed database");
}

// Compares each of the 9 texts with each, 81 pairs, including the empty text, upper and lower
// case, and a full-width letter.
TEST(ChineseCollation, DescendingIsTheMirrorOfAscending)
{
  const std::vector<QByteArray> texts = {"", "a", "B", "阿", "化学", "化", "物理", "1", "Ａ"};
  for (const QByteArray& a : texts)
    for (const QByteArray& b : texts) {
      const int asc = CompareChineseAsc(nullptr, a.size(), a.constData(), b.size(), b.constData());
      const int desc = CompareChineseDesc(nullptr, a.size(), a.constData(), b.size(), b.constData());
      EXPECT_TRUE(asc == -1 || asc == 0 || asc == 1);
      EXPECT_EQ(desc, -asc) << a.constData() << " / " << b.constData();
      // Only identical bytes may compare as equal. Otherwise a unique index or a grouping with
      // this collation would treat different texts as one.
      EXPECT_EQ(asc == 0, a == b) << a.constData() << " / " << b.constData();
    }
}

// ---- connection settings and the statement registry -----------------------------

struct PragmaCase {
  const char* name;
  bool keyed;
  int synchronous; // 1 NORMAL, 2 FULL (SQLite's default)
};

class ConnectPragmaTest : public ConnectionRulesTest, public ::testing::WithParamInterface<PragmaCase> {};

TEST_P(ConnectPragmaTest, TempStoreAlwaysAndNormalSyncOnlyWithAKey)
{
  auto db = TSQLite3DB::CreateForFile(folder.File("p.db"), GetParam().keyed ? folder.Key() : QString(), 1000);
  db->Open();
  // 2 means that temporary tables and indexes are kept in memory, expected here with and without a
  // key.
  EXPECT_EQ(db->GetTableValue("PRAGMA temp_store"), 2);
  EXPECT_EQ(db->GetTableValue("PRAGMA synchronous"), GetParam().synchronous);
  EXPECT_EQ(db->GetTableValue("PRAGMA busy_timeout"), 1000);
  db->ExecSQL("create table t(a text)");
  db->ExecSQL("insert into t values('b'), ('a')");
  EXPECT_EQ(db->Changes(), 2);
  // Naming the collation would raise if it had not been registered at connect, so this covers both
  // kinds of connection.
  EXPECT_EQ(db->GetTableString("select a from t order by a collate chinese_desc"), "b");
}

INSTANTIATE_TEST_SUITE_P(Keys, ConnectPragmaTest,
                         ::testing::Values(PragmaCase{"Keyed", true, 1}, PragmaCase{"Plain", false, 2}), CaseName());

TEST_F(ConnectionRulesTest, TheLastInsertedKeyAndWhetherATransactionIsOpen)
{
  auto db = TSQLite3DB::CreateForFile(folder.File("k.db"), folder.Key(), 1000);
  // Without a connection the answers are those of an idle one: no transaction open and no row
  // inserted.
  EXPECT_TRUE(db->AutoCommit()); // not connected
  EXPECT_EQ(db->LastInsertRowID(), 0);
  db->Open();
  db->ExecSQL("create table t(id integer primary key, a text)");
  EXPECT_TRUE(db->AutoCommit());
  db->BeginTransaction();
  EXPECT_FALSE(db->AutoCommit());
  db->ExecSQL("insert into t(id,a) values(41,'x')");
  EXPECT_EQ(db->LastInsertRowID(), 41);
  // No id is given, so SQLite takes the largest one plus one: 41 becomes 42.
  db->ExecSQL("insert into t(a) values('y')");
  EXPECT_EQ(db->LastInsertRowID(), 42);
  // SQLite ends a transaction by itself on some errors; a rollback it was told
  // of shows the same way.
  db->ExecSQL("rollback");
  EXPECT_TRUE(db->AutoCommit());
  db->Rollback(); // the connection's own count of levels follows
  EXPECT_TRUE(db->AutoCommit());
}

// Another connection's commit moves the version on; the connection's own
// writes and reads leave it, and a closed connection has none.
TEST_F(ConnectionRulesTest, TheDataVersionFollowsOtherConnectionsCommits)
{
  auto db = TSQLite3DB::CreateForFile(folder.File("v.db"), folder.Key(), 1000);
  EXPECT_EQ(db->DataVersion(), -1);
  db->Open();
  db->ExecSQL("create table t(a text)");
  auto other = TSQLite3DB::CreateForFile(folder.File("v.db"), folder.Key(), 1000);
  other->Open();
  // The number means something only when compared with an earlier one from the same connection, so
  // the test checks equality and not particular values.
  const qint64 first = db->DataVersion();
  EXPECT_GE(first, 0);
  db->ExecSQL("insert into t values('own')");
  db->GetTableValue("select count(*) from t");
  EXPECT_EQ(db->DataVersion(), first) << "its own write";
  other->ExecSQL("insert into t values('other')");
  const qint64 second = db->DataVersion();
  EXPECT_NE(second, first);
  other->BeginTransaction();
  // The row is written but not committed, so the version seen by the first connection must not
  // move yet.
  other->ExecSQL("insert into t values('not yet')");
  EXPECT_EQ(db->DataVersion(), second) << "before the other connection commits";
  other->Commit();
  EXPECT_NE(db->DataVersion(), second);
  db->Close();
  EXPECT_EQ(db->DataVersion(), -1);
}

// The counterpart of the keyed backup: the copy starts with the plain header and opens without a
// key.
TEST_F(ConnectionRulesTest, ABackupWithoutAKeyIsAPlainCopy)
{
  auto db = TSQLite3DB::CreateForFile(folder.File("plain.db"), QString(), 1000);
  db->Open();
  db->ExecSQL("create table t(a text)");
  db->ExecSQL("insert into t values('copy')");
  EXPECT_EQ(db->BackupTo(folder.File("plain.bak")), 0);
  EXPECT_EQ(Bytes(folder.File("plain.bak")).left(16), QByteArray("SQLite format 3\0", 16));
  auto copy = TSQLite3DB::CreateForFile(folder.File("plain.bak"), QString(), 1000);
  copy->Open();
  EXPECT_EQ(copy->GetTableString("select a from t"), "copy");
}

TEST_F(ConnectionRulesTest, AStatementMovedToAnotherConnectionLeavesTheFirstOnesRegistry)
{
  auto first = OpenDB("one.db");
  auto second = OpenDB("two.db");
  int closes = 0;
  TSQLite3Statement s;
  // Counts closings of the statement, whether it is closed directly or by its connection.
  s.OnAfterClose = [&] { ++closes; };
  s.SetDatabase(first.get());
  // Moving the statement must also take it off the first connection's list; otherwise closing the
  // first would close a statement that runs on the second.
  s.SetDatabase(second.get());
  s.SetSQL("select 1");
  s.Open();
  first->Close();
  EXPECT_TRUE(s.Active());
  EXPECT_EQ(closes, 0);
  // A closing connection closes its open statements but keeps them attached, so the statement can
  // be opened again below without a new SetDatabase.
  second->Close();
  EXPECT_FALSE(s.Active());
  EXPECT_EQ(closes, 1);
  second->Open();
  s.Open();
  second.reset(); // the connection goes first: the statement is closed and detached
  EXPECT_FALSE(s.Active());
  // The pointer must be cleared, because the statement outlives the connection and would otherwise
  // point to freed memory.
  EXPECT_EQ(s.Database(), nullptr);
  EXPECT_EQ(closes, 2);
}
