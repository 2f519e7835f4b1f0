// The first-run set-up's copy of the catalogue into a new main database: for
// every school type of the first-run dialog and every subject, the rows,
// values and storage types of the four seeded tables, their key counters and
// the version row, against the copy as the program has always made it (the
// counts and digests in the table were taken from that copy).
#include "CaseName.h"
#include "TDBVeltrano.h"
#include "test_catalogue_fixture.h"

#include <QCryptographicHash>

using namespace catalogue;

namespace {

// Runs the first-run set-up against new main databases and checks both outcomes: a copy that
// succeeds must match recorded row counts, content digests and key counters, and one that is
// refused must leave nothing behind. Both parameterised suites share MainFileTest, which creates
// the database before the test body runs; WriteSetup then fills it, and Contents, Digest and
// Counters turn the result into short texts to compare. The environment has to be registered
// before the tests run, hence this namespace-scope initialiser; GoogleTest owns the object, so it
// must not be deleted here.
[[maybe_unused]] auto* const setupCatalogue = ::testing::AddGlobalTestEnvironment(new CatalogueEnvironment);

// The digest alone would notice a lost row; the count beside it shows whether rows are missing or
// only their cells differ.
struct TTableResult {
  qint64 Rows;
  const char* Digest; // the first 16 hexadecimal digits of the SHA-1 of Contents()
};

struct SetupCase {
  const char* name;
  int SchoolTypeID;
  int SubjectID;
  // The cases fill these four by position and they share one type, so changing their order here
  // without changing the cases compares each table with another's numbers and still compiles.
  TTableResult Book, Topic, InstrumentInOut, Experiment;
  // Listed by table name, as Counters() sorts them, and parted by single spaces. A table that
  // received no row has no entry: SQLite adds one at the first insert into an AUTOINCREMENT table.
  const char* Counters; // "table=seq" of sqlite_sequence apart from DBVersion's
};

using CasePrinter::PrintTo;

// Every cell of a table, key order, with its storage type, so a number stored
// as text or a NULL stored as an empty text changes it.
QString Contents(TSqliteDataBase& db, const QString& table)
{
  // The columns come from the database itself, in declared order, so adding, dropping or moving a
  // column changes the digests even when the stored values stay the same.
  auto columns = db.GetTable(QStringLiteral("select name from pragma_table_info(?) order by cid"), {table});
  if (!columns || columns->RowCount() == 0)
    return QStringLiteral("<no columns>");
  QStringList cells;
  for (columns->MoveFirst(); !columns->Eof(); columns->Next())
    cells << QStringLiteral("typeof([%1])||':'||quote([%1])").arg(columns->FieldAsString(0));
  // For columns A and B the row expression becomes
  // typeof([A])||':'||quote([A])||'|'||typeof([B])||':'||quote([B]). The number 5 reads integer:5,
  // the text 5 reads text:'5', NULL reads null:NULL and an empty text reads text:''. quote()
  // matters for NULL: joining a bare NULL with || would make the whole row NULL. Without the order
  // by, SQLite promises no row order and the digest could vary.
  auto rows = db.GetTable(QStringLiteral("select %1 from [%2] order by rowid").arg(cells.join("||'|'||"), table));
  if (!rows)
    return QStringLiteral("<query failed>");
  QStringList lines;
  for (rows->MoveFirst(); !rows->Eof(); rows->Next())
    lines << rows->FieldAsString(0);
  // No rows give an empty text, whose SHA-1 begins da39a3ee5e6b4b0d; that is the digest the cases
  // with 0 rows expect.
  return lines.join('\n');
}

QString Digest(const QString& text)
{
  // SHA-1 gives 40 hexadecimal digits; the first 16 keep the table of cases short. The text is
  // hashed as UTF-8, so Chinese names count byte for byte.
  return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}

// Gives the counters as one line such as "Book=8000 Experiment=8000", or an empty text when none
// of the tables has an entry.
QString Counters(TSqliteDataBase& db)
{
  QStringList counters;
  // The order by makes the line comparable as a whole. DBVersion is left out so that the line
  // speaks only of the copied tables.
  auto rows = db.GetTable(QStringLiteral("select name,seq from sqlite_sequence where name<>'DBVersion' order by name"));
  for (rows->MoveFirst(); rows && !rows->Eof(); rows->Next())
    counters << rows->FieldAsString(0) + '=' + rows->FieldAsString(1);
  return counters.join(' ');
}

// A new main database in a fresh program folder with its log.
class MainFileTest : public ::testing::Test {
protected:
  // GoogleTest makes a new fixture object for each case, so no case sees rows or triggers of
  // another. The tables must exist before the body runs: WriteSetup fills them and the refused
  // cases put triggers on them.
  void SetUp() override
  {
    main = std::make_unique<TDBVeltrano>(folder.File("Database/Veltrano.db"), folder.Key());
    main->CreateTables();
  }
  // The order of these members matters. The log is built from the folder, and members are
  // destroyed in reverse, so the database goes first, then the log, and the folder last.
  TempProgramFolder folder;
  TestLog log{folder};
  std::unique_ptr<TDBVeltrano> main;
};

// WithParamInterface adds only the parameter; TestWithParam would bring in a second
// ::testing::Test base beside the one MainFileTest already has.
class SetupTest : public MainFileTest, public ::testing::WithParamInterface<SetupCase> {};

} // namespace

TEST_P(SetupTest, CopiesWhatTheCatalogueCopyAlwaysCopied)
{
  REQUIRE_CATALOGUE("");
  const SetupCase& c = GetParam();
  // An assertion that ends the test: after a failed set-up the checks below would only add a
  // mismatch for every table.
  ASSERT_EQ(main->WriteSetup(DB(), c.SchoolTypeID, c.SubjectID), TDBVeltrano::TSetupWrite::scDone);
  EXPECT_EQ(main->GetInt64("select SubjectID from DBVersion"), c.SubjectID);
  EXPECT_EQ(main->GetInt64("select SchoolTypeID from DBVersion"), c.SchoolTypeID);
  const std::pair<const char*, TTableResult> tables[] = {
      {"Book", c.Book}, {"Topic", c.Topic}, {"InstrumentInOut", c.InstrumentInOut}, {"Experiment", c.Experiment}};
  for (const auto& [table, expected] : tables) {
    // The checks in the loop share their source lines, so the trace is what names the table in a
    // failure message.
    SCOPED_TRACE(table);
    EXPECT_EQ(main->GetInt64(QStringLiteral("select count(*) from [%1]").arg(table)), expected.Rows);
    EXPECT_EQ(Digest(Contents(*main, table)), expected.Digest);
  }
  // The counter is checked apart from the rows because it does not follow from them: 37
  // experiments and 138 experiments both leave Experiment=8000, after which SQLite hands out
  // automatic keys above 8000.
  EXPECT_EQ(Counters(*main), c.Counters);
}

// Six school types times three subjects. The numbers can be checked against each other: Combined
// holds as many rows as Junior and Senior together, for Physics 3+12=15 books, 72+73=145 topics,
// 488+548=1036 instruments and 47+26=73 experiments. Primary, University and Vocational get no
// books, topics or instruments, yet their experiments have the count and digest of Combined.
INSTANTIATE_TEST_SUITE_P(SchoolTypesAndSubjects, SetupTest,
                         ::testing::ValuesIn(std::vector<SetupCase>{
                             {"Primary_Physics",
                              1,
                              1,
                              {0, "da39a3ee5e6b4b0d"},
                              {0, "da39a3ee5e6b4b0d"},
                              {0, "da39a3ee5e6b4b0d"},
                              {73, "823c5e9e2eaff836"},
                              "Experiment=8000"},
                             {"Primary_Chemistry",
                              1,
                              2,
                              {0, "da39a3ee5e6b4b0d"},
                              {0, "da39a3ee5e6b4b0d"},
                              {0, "da39a3ee5e6b4b0d"},
                              {138, "91a74f7d0dd8bf6d"},
                              "Experiment=8000"},
                             {"Primary_Biology",
                              1,
                              3,
                              {0, "da39a3ee5e6b4b0d"},
                              {0, "da39a3ee5e6b4b0d"},
                              {0, "da39a3ee5e6b4b0d"},
                              {37, "42be136a3f0bf7b5"},
                              "Experiment=8000"},
                             {"Junior_Physics",
                              2,
                              1,
                              {3, "ca5dfd22ca680377"},
                              {72, "993ba4ae22944c0b"},
                              {488, "0deffc46053d255e"},
                              {47, "ff8120de028d0363"},
                              "Book=8000 Experiment=8000 InstrumentInOut=8000 Topic=8000"},
                             {"Junior_Chemistry",
                              2,
                              2,
                              {2, "74108c2c4ec04460"},
                              {28, "5c373e1d38c9bcbd"},
                              {404, "2f3bf883323f398c"},
                              {81, "e123513ec821d652"},
                              "Book=8000 Experiment=8000 InstrumentInOut=8000 Topic=8000"},
                             {"Junior_Biology",
                              2,
                              3,
                              {4, "81970e0741b7d685"},
                              {32, "e664ef0a3923ae16"},
                              {253, "93dfeec5c32864d3"},
                              {12, "c2fa62be7a4a2ace"},
                              "Book=8000 Experiment=8000 InstrumentInOut=8000 Topic=8000"},
                             {"Senior_Physics",
                              3,
                              1,
                              {12, "ea1b8a5f822bcbc9"},
                              {73, "fda14dde855bcca3"},
                              {548, "a5acb49cbc80efe2"},
                              {26, "9b6f885a7d748622"},
                              "Book=8000 Experiment=8000 InstrumentInOut=8000 Topic=8000"},
                             {"Senior_Chemistry",
                              3,
                              2,
                              {8, "c00117fd25bbfdf3"},
                              {41, "caedad4c6d49fc3d"},
                              {519, "eab56b2afe41e426"},
                              {57, "fa0b5610d6856b9f"},
                              "Book=8000 Experiment=8000 InstrumentInOut=8000 Topic=8000"},
                             {"Senior_Biology",
                              3,
                              3,
                              {6, "26bfe96449c729ed"},
                              {36, "2aadeb15fc3a149e"},
                              {420, "2c0a15a1eaf48355"},
                              {25, "5ab31d9af207f7bc"},
                              "Book=8000 Experiment=8000 InstrumentInOut=8000 Topic=8000"},
                             {"Combined_Physics",
                              100,
                              1,
                              {15, "b4791da37a898f53"},
                              {145, "48df4c984c0424f9"},
                              {1036, "d28a65aff5e3608c"},
                              {73, "823c5e9e2eaff836"},
                              "Book=8000 Experiment=8000 InstrumentInOut=8000 Topic=8000"},
                             {"Combined_Chemistry",
                              100,
                              2,
                              {10, "9f0b0c7a27c179a1"},
                              {69, "60c8c6843152df27"},
                              {923, "ac1ffc4d78af3b24"},
                              {138, "91a74f7d0dd8bf6d"},
                              "Book=8000 Experiment=8000 InstrumentInOut=8000 Topic=8000"},
                             {"Combined_Biology",
                              100,
                              3,
                              {10, "a0cbef1b256714ec"},
                              {68, "4468e2d43d39e506"},
                              {673, "b3d838ffb5f146e6"},
                              {37, "42be136a3f0bf7b5"},
                              "Book=8000 Experiment=8000 InstrumentInOut=8000 Topic=8000"},
                             {"University_Physics",
                              4,
                              1,
                              {0, "da39a3ee5e6b4b0d"},
                              {0, "da39a3ee5e6b4b0d"},
                              {0, "da39a3ee5e6b4b0d"},
                              {73, "823c5e9e2eaff836"},
                              "Experiment=8000"},
                             {"University_Chemistry",
                              4,
                              2,
                              {0, "da39a3ee5e6b4b0d"},
                              {0, "da39a3ee5e6b4b0d"},
                              {0, "da39a3ee5e6b4b0d"},
                              {138, "91a74f7d0dd8bf6d"},
                              "Experiment=8000"},
                             {"University_Biology",
                              4,
                              3,
                              {0, "da39a3ee5e6b4b0d"},
                              {0, "da39a3ee5e6b4b0d"},
                              {0, "da39a3ee5e6b4b0d"},
                              {37, "42be136a3f0bf7b5"},
                              "Experiment=8000"},
                             {"Vocational_Physics",
                              5,
                              1,
                              {0, "da39a3ee5e6b4b0d"},
                              {0, "da39a3ee5e6b4b0d"},
                              {0, "da39a3ee5e6b4b0d"},
                              {73, "823c5e9e2eaff836"},
                              "Experiment=8000"},
                             {"Vocational_Chemistry",
                              5,
                              2,
                              {0, "da39a3ee5e6b4b0d"},
                              {0, "da39a3ee5e6b4b0d"},
                              {0, "da39a3ee5e6b4b0d"},
                              {138, "91a74f7d0dd8bf6d"},
                              "Experiment=8000"},
                             {"Vocational_Biology",
                              5,
                              3,
                              {0, "da39a3ee5e6b4b0d"},
                              {0, "da39a3ee5e6b4b0d"},
                              {0, "da39a3ee5e6b4b0d"},
                              {37, "42be136a3f0bf7b5"},
                              "Experiment=8000"},
                         }),
                         CaseName());

// A set-up that cannot be made leaves the file as it was: no version row
// change, no copied row, no counter. A catalogue that cannot be read is told
// apart from a write that failed, which is logged.
struct RefusedCase {
  const char* name;
  int SubjectID;
  // Must not be null, as the test reads its first character to see whether there is a trigger to
  // make.
  const char* Trigger; // made on the main database before the set-up; empty: none
  TDBVeltrano::TSetupWrite Result;
  bool Logged;
};

class RefusedSetupTest : public MainFileTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedSetupTest, LeavesTheFileAsItWas)
{
  REQUIRE_CATALOGUE("");
  const RefusedCase& c = GetParam();
  if (*c.Trigger) {
    // Without its trigger the set-up would not be refused and the checks below would say nothing
    // about a failed write, so the test ends here.
    ASSERT_TRUE(main->ExecSQL(c.Trigger));
  }
  // Taken after the trigger is made, so only lines written from the set-up onwards count as its
  // log.
  const QStringList logBefore = folder.LogLines();
  // The school type stays 3 and only the subject varies. The result is expected, not asserted, so
  // the state of the file is still checked when the wrong result comes back.
  EXPECT_EQ(main->WriteSetup(DB(), 3, c.SubjectID), c.Result);
  // One sum covers both columns, since the identifiers passed are positive: with subject 2,
  // writing either or both would give 2, 3 or 5 in place of 0.
  EXPECT_EQ(main->GetInt64("select SubjectID+SchoolTypeID from DBVersion"), 0);
  for (const char* table : {"Book", "Topic", "InstrumentInOut", "Experiment"})
    EXPECT_EQ(main->GetInt64(QStringLiteral("select count(*) from [%1]").arg(table)), 0) << table;
  // SQLite keeps sqlite_sequence under the same transaction as the rows, so a counter left here
  // would mean that part of the copy was committed.
  EXPECT_EQ(Counters(*main), "");
  EXPECT_EQ(folder.LogLines().size() > logBefore.size(), c.Logged);
}

// raise(abort) undoes only the statement it stops, so rows written by earlier statements disappear
// only if WriteSetup rolls them back. The last case refuses as late as it can: Senior Chemistry
// has 57 experiments, and the trigger lets inserts pass while the table holds 0 to 55 rows, then
// stops the 57th with 56 already in. If the catalogue's number of these experiments changes, the
// 56 has to follow it.
INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusedSetupTest,
    ::testing::Values(
        RefusedCase{"UnknownSubject", 4, "", TDBVeltrano::TSetupWrite::scNoCatalogue, false},
        RefusedCase{"FirstTextbookRefused", 2,
                    "create trigger NoBooks before insert on Book begin select raise(abort, 'no'); end;",
                    TDBVeltrano::TSetupWrite::scFailed, true},
        RefusedCase{"LastExperimentRefused", 2,
                    "create trigger NoLast before insert on Experiment when (select count(*) from Experiment)>=56 "
                    "begin select raise(abort, 'no'); end;",
                    TDBVeltrano::TSetupWrite::scFailed, true}),
    CaseName());
