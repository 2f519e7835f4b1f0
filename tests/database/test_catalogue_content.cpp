// The built-in catalogue of a freshly created standard database: the row counts
// and key ranges that the build order fixes (later blocks and the first-run
// copy rely on them), the topics of every textbook, and the telling rows field
// by field.
#include "test_catalogue_fixture.h"

#include "CaseName.h"

using namespace catalogue;

namespace {

// Compares one built database with fixed expectations by running select statements and changing
// nothing, so the tests can share it and run in any order. Registration happens during static
// initialisation, before the tests run. The constructor's default argument takes this source's
// path, and SetUp builds the catalogue only if a test from this path is due to run. Each test
// first calls REQUIRE_CATALOGUE, which stops it with the file names if its data is missing or
// refused, then queries through Scalar, Rows or DB(). GoogleTest owns the registered object and
// deletes it, so the pointer must not be freed here.
[[maybe_unused]] auto* const contentCatalogue = ::testing::AddGlobalTestEnvironment(new CatalogueEnvironment);

// ---- Counts and key ranges --------------------------------------------------

// One block of rows: keys First..Last of a table, with the number of rows of
// each school stage (GradeID 2 junior, 3 senior; -1 where the table has none).
struct BlockCase {
  const char* Name;
  // Matched as a substring of the data file names and problem texts, so "chemistry" covers every
  // file whose name contains that word.
  const char* Part; // the data files it comes from
  const char* Table;
  const char* Key;
  qint64 First;
  qint64 Last;
  // A negative value skips the stage check, whereas 0 is a real expectation: 298 and 0 mean that
  // the block has no senior row. Only Junior is tested for this, so a case that sets Junior must
  // set Senior as well.
  qint64 Junior = -1;
  qint64 Senior = -1;
};
// GoogleTest finds this overload by argument-dependent lookup and uses it to show the parameter.
// Without it the struct would be printed as raw bytes.
inline void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.Name; }

class BuildOrderBlockTest : public ::testing::TestWithParam<BlockCase> {};

// With unique keys, a count equal to the width of the range already proves a run without gaps. The
// minimum and maximum show which end is wrong when it fails. For TopicsBiology, keys 70 to 137
// must give 137 - 70 + 1 = 68 rows.
TEST_P(BuildOrderBlockTest, HoldsItsKeysAndStages)
{
  const BlockCase& c = GetParam();
  REQUIRE_CATALOGUE(c.Part);
  // Table and column names are spliced into the text because SQL parameters can stand only for
  // values. The two-argument arg fills %1 and %2 together, then the two later calls fill %3 and
  // %4. The leading blank lets the clause follow any select expression.
  const QString range =
      QStringLiteral(" from %1 where %2 between %3 and %4").arg(c.Table, c.Key).arg(c.First).arg(c.Last);
  EXPECT_EQ(Scalar("select count(*)" + range), c.Last - c.First + 1);
  EXPECT_EQ(Scalar("select min(" + QString(c.Key) + ")" + range), c.First);
  EXPECT_EQ(Scalar("select max(" + QString(c.Key) + ")" + range), c.Last);
  // In the cases below that give stages, the two numbers add up to the block size, so a row with
  // any other GradeID would make one of the counts fall short. SupplementaryChemistry has 106 + 86
  // = 192 rows, the width of 732 to 923.
  if (c.Junior >= 0) {
    EXPECT_EQ(Scalar("select count(*)" + range + " and GradeID=2"), c.Junior);
    EXPECT_EQ(Scalar("select count(*)" + range + " and GradeID=3"), c.Senior);
  }
}

// The blocks of one table adjoin: chemistry instruments run 1 to 298, 299 to 731 and 732 to 923. A
// row added to an early block therefore shifts every later key of that table. Experiment item
// lists name instruments by these keys, so such a change reaches their texts too.
INSTANTIATE_TEST_SUITE_P(
    Blocks, BuildOrderBlockTest,
    ::testing::Values(
        BlockCase{"CategoriesChemistry", "chemistry", "Instrument_Category_Chemistry", "CategoryID", 1, 45},
        BlockCase{"InstrumentsChemistryJunior", "chemistry", "Instrument_Chemistry", "InstrumentID", 1, 298, 298, 0},
        BlockCase{"InstrumentsChemistrySenior", "chemistry", "Instrument_Chemistry", "InstrumentID", 299, 731, 0, 433},
        BlockCase{"CategoriesBiology", "biology", "Instrument_Category_Biology", "CategoryID", 1, 49},
        BlockCase{"InstrumentsBiologyJunior", "biology", "Instrument_Biology", "InstrumentID", 1, 150, 150, 0},
        BlockCase{"InstrumentsBiologySenior", "biology", "Instrument_Biology", "InstrumentID", 151, 451, 0, 301},
        BlockCase{"CategoriesPhysics", "physics", "Instrument_Category_Physics", "CategoryID", 1, 38},
        BlockCase{"InstrumentsPhysicsJunior", "physics", "Instrument_Physics", "InstrumentID", 1, 394, 394, 0},
        BlockCase{"InstrumentsPhysicsSenior", "physics", "Instrument_Physics", "InstrumentID", 395, 872, 0, 478},
        BlockCase{"Books", "books", "Book", "BookID", 1, 35},
        BlockCase{"TopicsChemistry", "chemistry", "Topic", "TopicID", 1, 69},
        BlockCase{"TopicsBiology", "biology", "Topic", "TopicID", 70, 137},
        BlockCase{"TopicsPhysics", "physics", "Topic", "TopicID", 138, 282},
        BlockCase{"SupplementaryChemistry", "chemistry", "Instrument_Chemistry", "InstrumentID", 732, 923, 106, 86},
        BlockCase{"SupplementaryBiology", "biology", "Instrument_Biology", "InstrumentID", 452, 673, 103, 119},
        BlockCase{"SupplementaryPhysics", "physics", "Instrument_Physics", "InstrumentID", 873, 1036, 94, 70},
        BlockCase{"ExperimentsChemistry", "chemistry", "Experiment_Chemistry", "ExperimentID", 1, 138},
        BlockCase{"ExperimentsBiology", "biology", "Experiment_Biology", "ExperimentID", 1, 37},
        BlockCase{"ExperimentsPhysics", "physics", "Experiment_Physics", "ExperimentID", 1, 73}),
    CaseName());

// Whole tables: no row outside the blocks, and every key is its row's position
// (the key counter stands at the row count).
struct TableCase {
  const char* Part;
  const char* Table;
  const char* Key;
  // Serves as the row count, the highest key and the expected key counter at once.
  qint64 Rows;
};
inline void PrintTo(const TableCase& c, std::ostream* os) { *os << c.Table; }

class TableCountTest : public ::testing::TestWithParam<TableCase> {};

// Rows rows in total and Rows distinct keys within 1 to Rows leave no room for a gap, a duplicate
// or a key outside the range. Together with BuildOrderBlockTest this shows that the blocks fill
// their table completely.
TEST_P(TableCountTest, KeysAreTheRowPositions)
{
  const TableCase& c = GetParam();
  REQUIRE_CATALOGUE(c.Part);
  // The case lists Topic under "books", but its rows come from the subjects' data files. Without
  // these checks a missing subject file would show up only as a wrong count, not by its name.
  if (QString(c.Table) == "Topic") { // the topics of all three subjects
    REQUIRE_CATALOGUE("chemistry");
    REQUIRE_CATALOGUE("biology");
    REQUIRE_CATALOGUE("physics");
  }
  EXPECT_EQ(Scalar(QString("select count(*) from ") + c.Table), c.Rows);
  // Both places marked %1 receive the key column, %2 the table, and the second arg call fills %3
  // with the row count.
  EXPECT_EQ(
      Scalar(QString("select count(distinct %1) from %2 where %1 between 1 and %3").arg(c.Key, c.Table).arg(c.Rows)),
      c.Rows);
  // SQLite keeps the highest key ever given out for an AUTOINCREMENT table here, even after that
  // row is deleted. A counter equal to the row count shows that no higher key was used and
  // dropped: after 923 chemistry instruments the next automatic key is 924. The table name is a
  // value in this query, so it can be bound.
  EXPECT_EQ(Scalar("select seq from sqlite_sequence where name=?", {c.Table}), c.Rows);
}

// The totals must agree with the ends of the last blocks above: 923, 673 and 1036 instruments, and
// 282 topics. The DBVersion row comes from TDBStandard::VersionRowSQL() and not from a data file.
INSTANTIATE_TEST_SUITE_P(Tables, TableCountTest,
                         ::testing::Values(TableCase{"chemistry", "Instrument_Category_Chemistry", "CategoryID", 45},
                                           TableCase{"chemistry", "Instrument_Chemistry", "InstrumentID", 923},
                                           TableCase{"chemistry", "Experiment_Chemistry", "ExperimentID", 138},
                                           TableCase{"biology", "Instrument_Category_Biology", "CategoryID", 49},
                                           TableCase{"biology", "Instrument_Biology", "InstrumentID", 673},
                                           TableCase{"biology", "Experiment_Biology", "ExperimentID", 37},
                                           TableCase{"physics", "Instrument_Category_Physics", "CategoryID", 38},
                                           TableCase{"physics", "Instrument_Physics", "InstrumentID", 1036},
                                           TableCase{"physics", "Experiment_Physics", "ExperimentID", 73},
                                           TableCase{"books", "Book", "BookID", 35},
                                           TableCase{"books", "Topic", "TopicID", 282},
                                           TableCase{"books", "DBVersion", "DBVersionID", 1}),
                         TableName());

// ---- Topics of every textbook ----------------------------------------------

struct BookTopicsCase {
  int BookID;
  const char* Part;
  // When this is 0, Last is not used and the test expects a count of 0.
  int First; // 0: the book has no topics
  int Last;
};
inline void PrintTo(const BookTopicsCase& c, std::ostream* os) { *os << "Book" << c.BookID; }

class BookTopicsTest : public ::testing::TestWithParam<BookTopicsCase> {};

// Count, minimum and maximum together show that a book's topics form one unbroken run. Book 29
// must have 101 - 97 + 1 = 5 topics with 97 and 101 at the ends.
TEST_P(BookTopicsTest, HasItsRunOfTopicKeys)
{
  const BookTopicsCase& c = GetParam();
  REQUIRE_CATALOGUE(c.Part);
  const QVariantList book{c.BookID};
  EXPECT_EQ(Scalar("select count(*) from Topic where BookID=?", book), c.First ? c.Last - c.First + 1 : 0);
  // Without rows, min and max give NULL in SQL, so there is no end to compare for a book without
  // topics.
  if (c.First) {
    EXPECT_EQ(Scalar("select min(TopicID) from Topic where BookID=?", book), c.First);
    EXPECT_EQ(Scalar("select max(TopicID) from Topic where BookID=?", book), c.Last);
  }
}

// The runs follow the build order of the subjects, not the BookID: chemistry books 16 to 25 come
// first, then biology 26 to 35, then physics 1 to 15. Each run starts right after the previous one
// ends, so a topic added to one book moves the runs of all later books.
INSTANTIATE_TEST_SUITE_P(
    Books, BookTopicsTest,
    ::testing::Values(BookTopicsCase{16, "chemistry", 1, 17}, BookTopicsCase{17, "chemistry", 18, 28},
                      BookTopicsCase{18, "chemistry", 29, 38}, BookTopicsCase{19, "chemistry", 39, 49},
                      BookTopicsCase{20, "chemistry", 50, 59}, BookTopicsCase{21, "chemistry", 60, 69},
                      BookTopicsCase{22, "chemistry", 0, 0}, BookTopicsCase{23, "chemistry", 0, 0},
                      BookTopicsCase{24, "chemistry", 0, 0}, BookTopicsCase{25, "chemistry", 0, 0},
                      BookTopicsCase{26, "biology", 70, 82}, BookTopicsCase{27, "biology", 83, 89},
                      BookTopicsCase{28, "biology", 90, 96}, BookTopicsCase{29, "biology", 97, 101},
                      BookTopicsCase{30, "biology", 102, 113}, BookTopicsCase{31, "biology", 114, 121},
                      BookTopicsCase{32, "biology", 122, 130}, BookTopicsCase{33, "biology", 131, 137},
                      BookTopicsCase{34, "biology", 0, 0}, BookTopicsCase{35, "biology", 0, 0},
                      BookTopicsCase{1, "physics", 138, 161}, BookTopicsCase{2, "physics", 162, 179},
                      BookTopicsCase{3, "physics", 180, 209}, BookTopicsCase{4, "physics", 210, 221},
                      BookTopicsCase{5, "physics", 222, 226}, BookTopicsCase{6, "physics", 0, 0},
                      BookTopicsCase{7, "physics", 0, 0}, BookTopicsCase{8, "physics", 0, 0},
                      BookTopicsCase{9, "physics", 0, 0}, BookTopicsCase{10, "physics", 0, 0},
                      BookTopicsCase{11, "physics", 227, 242}, BookTopicsCase{12, "physics", 243, 253},
                      BookTopicsCase{13, "physics", 254, 262}, BookTopicsCase{14, "physics", 263, 278},
                      BookTopicsCase{15, "physics", 279, 282}),
    [](const auto& info) { return "Book" + std::to_string(info.param.BookID); });

// Topics 7, 10 and 17 are stored as abandoned, every other one is offered.
TEST(CatalogueTopics, OnlyThreeTopicsOfTheFirstBookAreAbandoned)
{
  REQUIRE_CATALOGUE("chemistry");
  REQUIRE_CATALOGUE("biology");
  // The inner select puts the keys in order before group_concat joins them, so that the result can
  // be compared as one text.
  EXPECT_EQ(DB().GetString("select group_concat(TopicID) from (select TopicID from Topic where Abandon<>0 "
                           "order by TopicID)"),
            "7,10,17");
  // The query above accepts any non-zero value as abandoned. This one narrows the stored values to
  // 0 and 1.
  EXPECT_EQ(Scalar("select count(*) from Topic where Abandon not in (0,1)"), 0);
}

// ---- Experiments per subject ------------------------------------------------

struct ExperimentsCase {
  Subject S;
  qint64 Rows;
  // Every book between the two must have at least one experiment, because the number of distinct
  // books is compared with the width of the range.
  int FirstBook, LastBook;
  const char* Terms; // the distinct terms, in order
  // Only the lowest and highest topic are compared, so topics in between may have no experiment.
  // The ends match the topic runs of the books: biology books 28 to 31 own topics 90 to 121.
  int FirstTopic, LastTopic;
  // Rows with TypeID 1 and TypeID 2. In each case below they add up to Rows, as in 95 + 43 = 138
  // for chemistry, which rules out any other type.
  qint64 Demonstrations, Groups;
};
inline void PrintTo(const ExperimentsCase& c, std::ostream* os) { *os << c.S.Table; }

class ExperimentBlockTest : public ::testing::TestWithParam<ExperimentsCase> {};

// Checks the block as a whole through totals and ends. Single experiments are compared field by
// field in TellingExperimentTest.
TEST_P(ExperimentBlockTest, SpansItsBooksTermsTopicsAndTypes)
{
  const ExperimentsCase& c = GetParam();
  REQUIRE_CATALOGUE(c.S.Files);
  const QString table = QStringLiteral("Experiment_") + c.S.Table;
  EXPECT_EQ(Scalar("select count(*) from " + table), c.Rows);
  EXPECT_EQ(Scalar("select min(BookID) from " + table), c.FirstBook);
  EXPECT_EQ(Scalar("select max(BookID) from " + table), c.LastBook);
  EXPECT_EQ(Scalar("select count(distinct BookID) from " + table), c.LastBook - c.FirstBook + 1);
  EXPECT_EQ(
      DB().GetString("select group_concat(TermID) from (select distinct TermID from " + table + " order by TermID)"),
      QString::fromLatin1(c.Terms));
  EXPECT_EQ(Scalar("select min(TopicID) from " + table), c.FirstTopic);
  EXPECT_EQ(Scalar("select max(TopicID) from " + table), c.LastTopic);
  EXPECT_EQ(Scalar("select count(*) from " + table + " where TypeID=1"), c.Demonstrations);
  EXPECT_EQ(Scalar("select count(*) from " + table + " where TypeID=2"), c.Groups);
  EXPECT_EQ(Scalar("select count(*) from " + table + " where Abandon<>0"), 0);
}

INSTANTIATE_TEST_SUITE_P(Subjects, ExperimentBlockTest,
                         ::testing::Values(ExperimentsCase{Chemistry, 138, 16, 19, "5,6,7,8", 1, 49, 95, 43},
                                           ExperimentsCase{Biology, 37, 28, 31, "3,4,7,8", 90, 121, 6, 31},
                                           ExperimentsCase{Physics, 73, 3, 5, "5,7,8", 180, 226, 35, 38}),
                         TableName());

// ---- Telling rows -----------------------------------------------------------

// An instrument row with every column: KeyWord, GradeID, NO, Name, CategoryID,
// Spec, Unit, QuantityMin, QuantityMax, Required, the electives,
// ExecutionStandardCode, Remark, ClassificationCode.
struct InstrumentRowCase {
  const char* Name;
  Subject S;
  int Key;
  // Texts in the order of the select in HoldsEveryField. The numeric columns are compared as texts
  // too.
  QStringList Fields;
};
inline void PrintTo(const InstrumentRowCase& c, std::ostream* os) { *os << c.Name; }

class TellingInstrumentTest : public ::testing::TestWithParam<InstrumentRowCase> {};

// Rows turns a NULL column into the text <NULL>, so a NULL cannot pass for an empty field. The
// whole list is compared at once, and a missing or extra column fails as well.
TEST_P(TellingInstrumentTest, HoldsEveryField)
{
  const InstrumentRowCase& c = GetParam();
  REQUIRE_CATALOGUE(c.S.Files);
  // The number of elective columns depends on the subject, so the row has 10 + 6 + 3 = 19 fields
  // for chemistry and 10 + 3 + 3 = 16 for the others.
  const QString electives = ElectiveColumns(c.S, ",");
  const auto rows = Rows(QStringLiteral("select KeyWord,GradeID,NO,Name,CategoryID,Spec,Unit,QuantityMin,QuantityMax,"
                                        "Required,%1,ExecutionStandardCode,Remark,ClassificationCode from "
                                        "Instrument_%2 where InstrumentID=?")
                             .arg(electives, c.S.Table),
                         {c.Key});
  // Must be an ASSERT: it ends the test when the key is not found, before rows[0] would read past
  // the end of an empty vector.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], c.Fields);
}

// Builds an expected row from the ten columns before the electives, a "0" for each elective and
// the three columns after them. The number of electives must match what ElectiveColumns gives for
// the subject, 6 for chemistry and 3 otherwise, or the list lengths differ and the comparison
// fails. The literals are decoded as UTF-8 because they hold Chinese text.
QStringList Fields(std::initializer_list<const char*> head, int electives, std::initializer_list<const char*> tail)
{
  QStringList out;
  for (const char* s : head)
    out << QString::fromUtf8(s);
  for (int i = 0; i < electives; ++i)
    out << "0";
  for (const char* s : tail)
    out << QString::fromUtf8(s);
  return out;
}

// Some rows tie in with other tests: Physics73 has category 0 and is therefore in the
// NoCategoryTest list, and Chemistry99 is the junior row of the test tube code.
INSTANTIATE_TEST_SUITE_P(
    Rows, TellingInstrumentTest,
    ::testing::Values(
        InstrumentRowCase{"Physics1", Physics, 1,
                          Fields({"sxtyq", "2", "00001", "书写投影器", "2", "250mm×250mm", "台", "1", "1", "2"}, 3,
                                 {"JB/T 6830", "", "D00001"})},
        InstrumentRowCase{
            "Physics73", Physics, 73,
            Fields({"jxtb", "2", "12001", "机械停表", "0", "0.1s", "块", "13", "25", "2"}, 3, {"QB/T 1534", "", ""})},
        InstrumentRowCase{"Chemistry99", Chemistry, 99,
                          Fields({"sg", "2", "61001", "试管", "27", "φ12mm×70mm", "支", "250", "500", "1"}, 6,
                                 {"QB/T 2561", "", "L10101"})},
        InstrumentRowCase{
            "Chemistry632", Chemistry, 632,
            Fields({"tsqn", "3", "71003", "碳酸氢钠", "33", "工业", "克", "2000", "2000", "1"}, 6, {"", "", "H00103"})},
        InstrumentRowCase{
            "Biology30", Biology, 30,
            Fields({"jpq", "2", "27001", "解剖器", "11", "7件", "套", "2", "2", "1"}, 3, {"", "", "J35008"})}),
    CaseName());

TEST(CatalogueInstruments, FirstSupplementaryChemistryRowIsTheIronStand)
{
  // Key 732 is the first after the senior block, which ends at 731. The first chemistry experiment
  // refers to this row in its item "732 1 套", so the key and the unit have to stay in step with
  // it.
  REQUIRE_CATALOGUE("chemistry");
  const auto rows =
      Rows("select KeyWord,GradeID,NO,Name,CategoryID,Unit from Instrument_Chemistry where InstrumentID=732");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (QStringList{"tjt", "2", "03801", "铁架台(带铁夹、铁圈)", "5", "套"}));
}

TEST(CatalogueInstruments, SeniorPhysicsListOpensWithTheProjector)
{
  // Key 395 follows the last junior key, 394. The same article opens the junior list as key 1, so
  // GradeID is what tells the two rows apart.
  REQUIRE_CATALOGUE("physics");
  const auto rows = Rows("select KeyWord,GradeID,Name from Instrument_Physics where InstrumentID=395");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (QStringList{"sxtyq", "3", "书写投影器"}));
}

// One code in several rows: the junior test tube and six senior sizes.
TEST(CatalogueInstruments, TestTubeCodeStandsInOneJuniorAndSixSeniorRows)
{
  // NO is not unique, so a lookup by code can return several rows, and InstrumentID is what
  // identifies one of them.
  REQUIRE_CATALOGUE("chemistry");
  const auto rows = Rows("select InstrumentID,GradeID,Name from Instrument_Chemistry where NO='61001' "
                         "order by InstrumentID");
  std::vector<QStringList> expected = {{"99", "2", "试管"}};
  // The senior rows stand next to each other, so keys 459 to 464 give the six expected entries
  // after the junior one.
  for (int key = 459; key <= 464; ++key)
    expected.push_back({QString::number(key), "3", "试管"});
  EXPECT_EQ(rows, expected);
  // Six distinct specifications in six senior rows mean that no size is entered twice.
  EXPECT_EQ(Scalar("select count(distinct Spec) from Instrument_Chemistry where NO='61001' and GradeID=3"), 6);
}

// Rows that fall under no category.
struct NoCategoryCase {
  Subject S;
  // The InstrumentIDs in ascending order, joined by commas without blanks, exactly as group_concat
  // returns them.
  const char* Keys;
};
inline void PrintTo(const NoCategoryCase& c, std::ostream* os) { *os << c.S.Table; }

class NoCategoryTest : public ::testing::TestWithParam<NoCategoryCase> {};

TEST_P(NoCategoryTest, OnlyTheseRowsHaveCategoryZero)
{
  const NoCategoryCase& c = GetParam();
  REQUIRE_CATALOGUE(c.S.Files);
  // Over no rows group_concat gives NULL. The ifnull turns that into a text, so a subject without
  // such rows can be compared in the same way.
  EXPECT_EQ(DB().GetString(QStringLiteral("select ifnull(group_concat(InstrumentID),'') from (select InstrumentID "
                                          "from Instrument_%1 where CategoryID=0 order by InstrumentID)")
                               .arg(c.S.Table)),
            QString::fromLatin1(c.Keys));
}

// The physics list crosses blocks: 73 to 78 are junior rows, while 928 belongs to the
// supplementary block that starts at 873.
INSTANTIATE_TEST_SUITE_P(Subjects, NoCategoryTest,
                         ::testing::Values(NoCategoryCase{Chemistry, ""}, NoCategoryCase{Biology, "27"},
                                           NoCategoryCase{Physics, "73,74,75,76,77,78,928"}),
                         TableName());

// The supplementary rows carry no standard quantities, except four.
struct SupplementaryCase {
  Subject S;
  qint64 First, Last;
  // Must be listed in ascending key order, because the query sorts by InstrumentID and the two
  // lists are compared position by position.
  std::vector<std::tuple<int, const char*, int, int>> Quantified; // key, name, min, max
};
inline void PrintTo(const SupplementaryCase& c, std::ostream* os) { *os << c.S.Table; }

class SupplementaryQuantityTest : public ::testing::TestWithParam<SupplementaryCase> {};

// The first query returns each row of the block in which a minimum, a maximum or the Required flag
// is set, so an unlisted row with any of them fails the test, as does a listed row with other
// values.
TEST_P(SupplementaryQuantityTest, OnlyTheListedRowsCarryQuantities)
{
  const SupplementaryCase& c = GetParam();
  REQUIRE_CATALOGUE(c.S.Files);
  // Joined with "+", the columns form one sum such as Elective1+Elective2+Elective3. In SQL the
  // addition binds tighter than <>, so "%2<>0" below tests the whole sum.
  const QString electives = ElectiveColumns(c.S, "+");
  std::vector<QStringList> expected;
  // The closing "1" is the Required column, which is expected to be set in every listed row.
  for (const auto& [key, name, min, max] : c.Quantified)
    expected.push_back(
        {QString::number(key), QString::fromUtf8(name), QString::number(min), QString::number(max), "1"});
  EXPECT_EQ(Rows(QStringLiteral("select InstrumentID,Name,QuantityMin,QuantityMax,Required from Instrument_%1 "
                                "where InstrumentID between ? and ? and (QuantityMin<>0 or QuantityMax<>0 or "
                                "Required<>0) order by InstrumentID")
                     .arg(c.S.Table),
                 {c.First, c.Last}),
            expected);
  // No exceptions here: the listed rows must have no elective set either.
  EXPECT_EQ(Scalar(QStringLiteral("select count(*) from Instrument_%1 where InstrumentID between ? and ? and %2<>0")
                       .arg(c.S.Table, electives),
                   {c.First, c.Last}),
            0);
}

// The bounds repeat the supplementary blocks of BuildOrderBlockTest and have to move with them.
// The empty chemistry list expects the query to return no row at all.
INSTANTIATE_TEST_SUITE_P(Subjects, SupplementaryQuantityTest,
                         ::testing::Values(SupplementaryCase{Chemistry, 732, 923, {}},
                                           SupplementaryCase{Biology,
                                                             452,
                                                             673,
                                                             {{462, "解剖镊", 27, 27},
                                                              {474, "平滑肌分离装片", 30, 60},
                                                              {475, "运动神经元装片", 30, 60}}},
                                           SupplementaryCase{Physics, 873, 1036, {{874, "试管夹", 25, 25}}}),
                         TableName());

// Topics with their keywords: the section number (letters lower-cased), a
// blank and the initials; none for a name without a section number.
struct TopicRowCase {
  const char* Name;
  const char* Part;
  int Key;
  QStringList Fields; // BookID, Name, KeyWord, Abandon
};
inline void PrintTo(const TopicRowCase& c, std::ostream* os) { *os << c.Name; }

class TellingTopicTest : public ::testing::TestWithParam<TopicRowCase> {};

// Checks BookID and Abandon along with the texts, so these rows also confirm single points of the
// topic runs and of the abandoned list.
TEST_P(TellingTopicTest, HoldsEveryField)
{
  const TopicRowCase& c = GetParam();
  REQUIRE_CATALOGUE(c.Part);
  const auto rows = Rows("select BookID,Name,KeyWord,Abandon from Topic where TopicID=?", {c.Key});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], c.Fields);
}

// Topic241 shows the lower-casing, "A1" becoming "a1", and Topic7, Topic10 and Topic17 are the
// three abandoned ones. Topic138 is the first physics topic, with section number 0.
INSTANTIATE_TEST_SUITE_P(
    Rows, TellingTopicTest,
    ::testing::Values(TopicRowCase{"Topic1", "chemistry", 1, {"16", "1.1 物质的变化和性质", "1.1 wzdbhhxz", "0"}},
                      TopicRowCase{"Topic7", "chemistry", 7, {"16", "4.1 爱护水资源", "4.1 ahszy", "1"}},
                      TopicRowCase{"Topic10", "chemistry", 10, {"16", "4.4 化学式与化学价", "4.4 hxsyhxj", "1"}},
                      TopicRowCase{"Topic17", "chemistry", 17, {"16", "实验活动3 燃烧的条件", "", "1"}},
                      TopicRowCase{"Topic138", "physics", 138, {"1", "0 科学之旅", "0 kxzl", "0"}},
                      TopicRowCase{"Topic241", "physics", 241, {"11", "A1 课题研究", "a1 ktyj", "0"}}),
    CaseName());

// Experiments: KeyWord, ExperimentIndex, TypeID, TermID, BookID, TopicID,
// Title, Content, Instrument, Chemical, Abandon.
struct ExperimentRowCase {
  Subject S;
  int Key;
  QStringList Fields;
};
inline void PrintTo(const ExperimentRowCase& c, std::ostream* os) { *os << c.S.Table; }

class TellingExperimentTest : public ::testing::TestWithParam<ExperimentRowCase> {};

// Instrument and Chemical are compared as the stored item lists, so the order of the items, the
// separators and the blanks all count.
TEST_P(TellingExperimentTest, HoldsEveryField)
{
  const ExperimentRowCase& c = GetParam();
  REQUIRE_CATALOGUE(c.S.Files);
  const auto rows = Rows(QStringLiteral("select KeyWord,ExperimentIndex,TypeID,TermID,BookID,TopicID,Title,Content,"
                                        "Instrument,Chemical,Abandon from Experiment_%1 where ExperimentID=?")
                             .arg(c.S.Table),
                         {c.Key});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], c.Fields);
}

// A backtick separates the items, and each reads key, quantity, unit and optional extra text. "99
// 1 支" is one piece of instrument 99, the test tube. A quantity may be 0, and one key may occur
// twice with different extras, as in "875 0 毫升 热" and "875 0 毫升 凉".
INSTANTIATE_TEST_SUITE_P(
    Rows, TellingExperimentTest,
    ::testing::Values(ExperimentRowCase{Chemistry,
                                        1,
                                        {"[sy1-1-1] sdft", "1", "1", "5", "16", "1", "[实验1-1-1] 水的沸腾", "P6",
                                         "118 1 个`99 1 支`732 1 套`733 1 片`735 1 块`734 1 盒", "736 0 毫升", "0"}},
                      ExperimentRowCase{Biology,
                                        1,
                                        {"gcqy", "1", "2", "3", "28", "90", "观察蚯蚓", "P9",
                                         "6 1 个`526 1 张`527 1 个", "528 0 条", "0"}},
                      ExperimentRowCase{Physics,
                                        2,
                                        {"yxkskmdzyys", "2", "1", "5", "3", "180", "影响扩散快慢的主要因素", "P4",
                                         "306 2 个`936 1 支", "895 0 毫升`875 0 毫升 热`875 0 毫升 凉", "0"}}),
    TableName());

// The one item of the catalogue without a quantity.
TEST(CatalogueExperiments, OneBiologyItemNamesAKeyAndAUnitOnly)
{
  REQUIRE_CATALOGUE("biology");
  const auto rows = Rows("select Title,Instrument,Chemical from Experiment_Biology where ExperimentID=15");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], "观察DNA和RNA在细胞中的分布");
  // Joins both lists with the separator, so the item is found whichever column holds it. The
  // search compares whole items: "192 1 支", with a quantity, would not match.
  const QStringList items = (rows[0][1] + "`" + rows[0][2]).split('`');
  EXPECT_TRUE(items.contains("192 支")) << rows[0][1].toStdString() << " / " << rows[0][2].toStdString();
}

} // namespace
