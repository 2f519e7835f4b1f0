// The statements of the record pages and the picker: the conditions and
// searches built from their parts, and every page's statements prepared
// against a fresh main database (tables, columns, collation and the stock
// search's index all as the texts name them).
#include "MainDbFixture.h"

#include "CaseName.h"
#include "PageStatements.h"

#include <functional>

namespace {

// Checks the page statements in two ways. The built cases call one builder each and compare its
// text exactly, while the page cases assemble a page's opening and search statements and have
// SQLite explain them against a fresh main database. The stock page goes one step further and
// explains its narrowed searches too, and a last test does the same for the two book lists.
struct BuiltCase {
  const char* name;
  std::function<QString()> build;
  const char* text;
};
using CasePrinter::PrintTo;

class PageStatementsBuiltTest : public ::testing::TestWithParam<BuiltCase> {};

// An empty expected text also matches a null QString, since Qt compares the two as equal; the role
// without a statement relies on this.
TEST_P(PageStatementsBuiltTest, BuildsTheText) { EXPECT_EQ(GetParam().build(), QString::fromUtf8(GetParam().text)); }

using namespace PageStatements;

// The search cases show that "where" and "order by" appear only when there is something to follow
// them. AnyOf keeps its brackets even around one condition, because "and" binds tighter than "or"
// in SQL and an open "or" would escape the other conditions. Lists of conditions are joined with
// '|' so that one text can show both their content and their order.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageStatementsBuiltTest,
    ::testing::Values(
        BuiltCase{"Equals", [] { return ColumnEquals("a.TermID", "TermID"); }, "a.TermID=:TermID"},
        BuiltCase{"Between", [] { return ColumnBetween("TermID", "TermFirst", "TermLast"); },
                  "TermID>=:TermFirst and TermID<=:TermLast"},
        BuiltCase{"Like", [] { return ColumnLike("b.Title", "Search"); }, "b.Title like :Search"},
        BuiltCase{"AnyOfOne", [] { return AnyOf({"Name like :Search"}); }, "(Name like :Search)"},
        BuiltCase{"AnyOfTwo", [] { return AnyOf({"A=:A", "B=:B"}); }, "(A=:A or B=:B)"},
        BuiltCase{"SearchBare", [] { return SearchStatement("select * from Labs", {}, {}); }, "select * from Labs"},
        BuiltCase{"SearchOrderOnly", [] { return SearchStatement("select * from Labs", {}, "LabID desc"); },
                  "select * from Labs order by LabID desc"},
        BuiltCase{"SearchConditionsAndOrder",
                  [] { return SearchStatement("select * from Topic", {"Abandon=0", "BookID=:BookID"}, "Name"); },
                  "select * from Topic where Abandon=0 and BookID=:BookID order by Name"},
        BuiltCase{"ExperimentBooks", [] { return ExperimentBookList({"GradeID=:GradeID", "Abandon=0"}); },
                  "select BookID,Name from Book where GradeID=:GradeID and Abandon=0 order by GradeID"},
        BuiltCase{"StaffRole", [] { return SelectStaff("Assistant").FixedConditions.join('|'); }, "StaffType=1"},
        BuiltCase{"NoStaffRole", [] { return SelectStaff("Lab").SearchSelect; }, ""},
        BuiltCase{"TopicsOfABook", [] { return SelectTopic(true).FixedConditions.join('|'); },
                  "Abandon=0|BookID=:BookID"}),
    CaseName());

struct PageCase {
  const char* name;
  std::function<TPageStatements()> statements;
};

// MainDbTest is already a gtest fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class PageStatementsPreparedTest : public MainDbTest, public ::testing::WithParamInterface<PageCase> {};

// Each text is prepared (explained) as the page runs it: the statement it
// opens with, and a search with every condition it always holds, its
// full-text narrowing, each search column and its order.
TEST_P(PageStatementsPreparedTest, EveryStatementPrepares)
{
  // SetUp stops at CreateTables, so this brings the database to the state Upgrade leaves before
  // any statement is checked.
  ASSERT_TRUE(db->Upgrade());
  const TPageStatements s = GetParam().statements();
  ASSERT_FALSE(s.SearchSelect.isEmpty());
  if (!s.SelectSQL.isEmpty()) {
    // "explain" makes SQLite compile the statement and list its steps without running it, so the
    // parameters can stay unbound and the tables empty. A table or column name that doesn't exist
    // still fails.
    EXPECT_NO_THROW(db->Connection()->GetTable(QStringLiteral("explain ") + s.SelectSQL)) << s.SelectSQL.toStdString();
  }
  QStringList conditions = s.FixedConditions;
  QStringList any;
  for (const QString& column : s.SearchColumns)
    any << ColumnLike(column, QStringLiteral("Search"));
  // The index column is compared for equality, not with "like", and joins the same "or" group as
  // the search columns.
  if (!s.IndexSearchColumn.isEmpty())
    any << ColumnEquals(s.IndexSearchColumn, QStringLiteral("SearchIndex"));
  // A page without search columns gets no group at all, since empty brackets would not be valid
  // SQL.
  if (!any.isEmpty())
    conditions << AnyOf(any);
  const QString search = SearchStatement(s.SearchSelect, conditions, s.Order);
  EXPECT_NO_THROW(db->Connection()->GetTable(QStringLiteral("explain ") + search)) << search.toStdString();
  // The stock page's search narrows through one of its full-text tables.
  if (std::string(GetParam().name) != "InstrumentInOut")
    return;
  for (const char* text : {"a", "abc"}) {
    QMap<QString, QVariant> params;
    const TSearchNarrowing n = db->StockSearchNarrowing(QString::fromLatin1(text), params);
    ASSERT_FALSE(n.IsEmpty()) << text;
    // The narrowing brings its own select and order in place of the page's, but the conditions
    // stay the same, so they must also compile against the narrowed select.
    const QString narrowed = SearchStatement(n.Select, conditions, n.Order);
    EXPECT_NO_THROW(db->Connection()->GetTable(QStringLiteral("explain ") + narrowed)) << narrowed.toStdString();
  }
}

// Functions that take an argument are wrapped in lambdas, the others are passed as they are. The
// name "InstrumentInOut" is also what the test body compares, so renaming that case would skip the
// narrowed searches without a failure.
INSTANTIATE_TEST_SUITE_P(Pages, PageStatementsPreparedTest,
                         ::testing::Values(PageCase{"Lab", Lab}, PageCase{"Annual", Annual},
                                           PageCase{"Staff", Staff}, PageCase{"Class", Class},
                                           PageCase{"Book", Book}, PageCase{"Topic", Topic},
                                           PageCase{"Experiment", Experiment},
                                           PageCase{"InstrumentInOut", InstrumentInOut},
                                           PageCase{"ArrangeExperiment", ArrangeExperiment},
                                           PageCase{"SelectExperiment", SelectExperiment},
                                           PageCase{"SelectClass", SelectClass}, PageCase{"SelectLab", SelectLab},
                                           PageCase{"SelectClassTeacher", [] { return SelectStaff("ClassTeacher"); }},
                                           PageCase{"SelectProposer", [] { return SelectStaff("Proposer"); }},
                                           PageCase{"SelectTopicOfBook", [] { return SelectTopic(true); }},
                                           PageCase{"SelectTopicWithExperiments", [] { return SelectTopic(false); }}),
                         CaseName());

// Runs on the tables as CreateTables leaves them, without Upgrade.
TEST_F(MainDbTest, TheBookListsPrepare)
{
  for (const QString& sql : {TopicBookList(), ExperimentBookList({ColumnEquals("GradeID", "GradeID"), NotAbandoned()})})
    EXPECT_NO_THROW(db->Connection()->GetTable(QStringLiteral("explain ") + sql)) << sql.toStdString();
}

} // namespace
