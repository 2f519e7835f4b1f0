// Every vocabulary, checked whole, and the index check of the accessors.
#include "CaseName.h"
#include "VeltranoClass.h"

#include <climits>
#include <functional>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

using CasePrinter::PrintTo; // gtest prints a case as its name

// Pairs a table with the accessor that reads it, so one set of expected texts checks both.
struct VocabularyCase {
  const char* name;
  // A pointer, so that the test looks at the program's own table when it runs and not at a copy
  // taken with the case.
  const QStringList* table;
  std::function<QString(int)> accessor;
  QStringList expected;
};

class VocabularyTest : public ::testing::TestWithParam<VocabularyCase> {};

TEST_P(VocabularyTest, HoldsItsTexts)
{
  const VocabularyCase& c = GetParam();
  // Compares length, order and texts at once; a stored code is a position in the table, so even
  // two swapped entries would change what old records mean.
  EXPECT_EQ(*c.table, c.expected);
  for (int i = 0; i < c.expected.size(); ++i)
    EXPECT_EQ(c.accessor(i), c.expected.at(i)) << i;
}

// An unknown code has to give an empty text instead of reading outside the table.
TEST_P(VocabularyTest, CodeOutsideGivesEmptyText)
{
  const VocabularyCase& c = GetParam();
  // The size itself is the first code outside: with six school types, code 6. INT_MIN and INT_MAX
  // would expose a check that does arithmetic on the code. The cast gives the braced list a single
  // type.
  for (int code : {-1, static_cast<int>(c.expected.size()), 100, INT_MAX, INT_MIN})
    EXPECT_TRUE(c.accessor(code).isEmpty()) << code;
}

// In most of these tables entry 0 is the caption of the list and codes begin at 1. The statuses,
// their two colour tables and the weekdays have no caption, and there 0 is a real code: 申请中 or
// Sunday.
INSTANTIATE_TEST_SUITE_P(
    Tables, VocabularyTest,
    ::testing::Values(
        VocabularyCase{"SchoolTypes",
                       &SchoolTypeNames,
                       SchoolTypeName,
                       {u"学校类别"_s, u"小学"_s, u"初中"_s, u"高中"_s, u"大学"_s, u"职业学校"_s}},
        VocabularyCase{
            "Subjects", &SubjectNames, SubjectName, {u"Subject"_s, u"Physics"_s, u"Chemistry"_s, u"Biology"_s}},
        VocabularyCase{
            "SubjectCaptions", &SubjectCaptions, SubjectCaption, {u"学科"_s, u"物理"_s, u"化学"_s, u"生物"_s}},
        VocabularyCase{"StaffTypes",
                       &StaffTypeNames,
                       StaffTypeName,
                       {u"职员"_s, u"实验员"_s, u"科任教师"_s, u"兼任"_s, u"班主任"_s}},
        VocabularyCase{"Terms",
                       &TermNames,
                       TermName,
                       {u"学期"_s, u"初一第一学期"_s, u"初一第二学期"_s, u"初二第一学期"_s, u"初二第二学期"_s,
                        u"初三第一学期"_s, u"初三第二学期"_s, u"高一第一学期"_s, u"高一第二学期"_s, u"高二第一学期"_s,
                        u"高二第二学期"_s, u"高三第一学期"_s, u"高三第二学期"_s}},
        VocabularyCase{
            "ExperimentTypes", &ExperimentTypeNames, ExperimentTypeName, {u"实验类型"_s, u"演示实验"_s, u"分组实验"_s}},
        VocabularyCase{
            "Statuses", &StatusNames, StatusName, {u"申请中"_s, u"已申请"_s, u"准备中"_s, u"已准备"_s, u"已结束"_s}},
        VocabularyCase{"StatusTextColors",
                       &StatusTextColors,
                       StatusTextColor,
                       {u"#000000"_s, u"#000000"_s, u"#CC6600"_s, u"green"_s, u"gray"_s}},
        VocabularyCase{"StatusBackColors",
                       &StatusBackColors,
                       StatusBackColor,
                       {u"#FFFFFF"_s, u"#FAFFFF"_s, u"#FFFDF7"_s, u"#FAFFF4"_s, u"#FAFAFA"_s}},
        VocabularyCase{"Weekdays",
                       &WeekdayNames,
                       WeekdayName,
                       {u"星期日"_s, u"星期一"_s, u"星期二"_s, u"星期三"_s, u"星期四"_s, u"星期五"_s, u"星期六"_s}},
        VocabularyCase{"WeekdayShortNames",
                       &WeekdayShortNames,
                       WeekdayShortName,
                       {u"周日"_s, u"周一"_s, u"周二"_s, u"周三"_s, u"周四"_s, u"周五"_s, u"周六"_s}}),
    CaseName());

// The laboratory types reach the laboratory page's editor as the whole list.
TEST(Vocabulary, LabTypesHoldTheirTexts)
{
  // The inner parentheses are needed because the macro would take the commas in the braces as
  // separate arguments.
  EXPECT_EQ(LabTypeNames, (QStringList{u"实验室类型"_s, u"实验室"_s, u"培养室"_s, u"生物园地"_s, u"实验员室"_s,
                                       u"准备室"_s, u"仪器室"_s, u"药品室"_s, u"危险药品柜"_s, u"危险药品室"_s}));
}

TEST(Vocabulary, CombinedSchoolLiesOutsideTheTable)
{
  // The combined school has a code but no entry, so its caption comes from a constant of its own
  // and not from the accessor.
  EXPECT_TRUE(SchoolTypeName(CombinedSchoolTypeID).isEmpty());
  EXPECT_EQ(CombinedSchoolTypeCaption, u"完全中学"_s);
}

TEST(Vocabulary, ListsOfferCodesWithoutCaption)
{
  // Entry 0, the caption, is left out, so place 0 of the offered list is code 1. Whoever turns a
  // chosen place into a code has to add one.
  EXPECT_EQ(CodedEntries(StaffTypeNames), (QStringList{u"实验员"_s, u"科任教师"_s, u"兼任"_s, u"班主任"_s}));
  EXPECT_EQ(CodedEntries(ExperimentTypeNames), (QStringList{u"演示实验"_s, u"分组实验"_s}));
  // Thirteen entries less the caption leave the twelve terms.
  EXPECT_EQ(CodedEntries(TermNames).size(), 12);
}

struct TermCase {
  int term, schoolType;
};
// Found by gtest through the argument's type, so a failure shows the term instead of raw bytes.
inline void PrintTo(const TermCase& c, std::ostream* os) { *os << "Term" << c.term; }

class TermToSchoolTypeTest : public ::testing::TestWithParam<TermCase> {};

TEST_P(TermToSchoolTypeTest, GivesGrade) { EXPECT_EQ(TermToSchoolType(GetParam().term), GetParam().schoolType); }

// Both ends of each range are tried: terms 1 to 6 belong to school type 2, 7 to 12 to type 3. The
// caption's code 0 and everything outside, such as 13 or -1, give 0.
INSTANTIATE_TEST_SUITE_P(Terms, TermToSchoolTypeTest,
                         ::testing::Values(TermCase{0, 0}, TermCase{13, 0}, TermCase{-1, 0}, TermCase{1, 2},
                                           TermCase{6, 2}, TermCase{7, 3}, TermCase{12, 3}, TermCase{100, 0}),
                         [](const auto& info) {
                           // Test names take only letters, digits and underscores, so the minus of
                           // -1 is avoided by writing 1000. That stays unique as long as there is
                           // one negative case.
                           return "Term" + std::to_string(info.param.term < 0 ? 1000 : info.param.term);
                         });

} // namespace
