// The checks of an application's values and the escaping of the fragments the
// logged-in part of the site answers with.
#include "ApplyPages.h"
#include "CaseName.h"

#include <gtest/gtest.h>

namespace {

// One row for CheckDate. The date field carries both expectations: a valid date means the call
// returns true and yields exactly that date, an invalid one means it returns false.
struct DateCase {
  std::string name;
  QString text;
  QDate date; // invalid: refused
};
// googletest prints a parameter through this operator when a case fails. It must stay in the
// namespace of DateCase to be found by argument-dependent lookup.
std::ostream& operator<<(std::ostream& os, const DateCase& c) { return os << c.name; }

class CheckDateTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(CheckDateTest, PassesOnlyRealDatesOfTheScriptsForm)
{
  // Starts out invalid and is compared only for accepted rows, so the tests do not settle what a
  // refused text leaves in it.
  QDate date;
  EXPECT_EQ(ApplyPages::CheckDate(GetParam().text, &date), GetParam().date.isValid());
  if (GetParam().date.isValid()) {
    EXPECT_EQ(date, GetParam().date);
  }
}

// 2016-2-29 passes and 2015-2-29 does not, so the day is checked against its own month and year.
// The full-width and Arabic-Indic rows hold characters that Unicode counts as digits, so a check
// by QChar::isDigit would let them through.
INSTANTIATE_TEST_SUITE_P(
    Dates, CheckDateTest,
    ::testing::Values(DateCase{"Plain", "2015-5-31", QDate(2015, 5, 31)},
                      DateCase{"LeadingZeros", "2015-05-31", QDate(2015, 5, 31)},
                      DateCase{"LeapDay", "2016-2-29", QDate(2016, 2, 29)}, DateCase{"NoLeapDay", "2015-2-29", QDate()},
                      DateCase{"February30", "2015-2-30", QDate()}, DateCase{"Month13", "2015-13-1", QDate()},
                      DateCase{"Month0", "2015-0-1", QDate()}, DateCase{"Day32", "2015-1-32", QDate()},
                      DateCase{"TwoDigitYear", "15-5-31", QDate()}, DateCase{"ThreeDigitDay", "2015-5-031", QDate()},
                      DateCase{"Slashes", "2015/5/31", QDate()}, DateCase{"TrailingBlank", "2015-5-31 ", QDate()},
                      DateCase{"FullWidthDigits", QStringLiteral("２０１５-5-31"), QDate()},
                      DateCase{"ArabicIndicDigits", QStringLiteral("٢٠١٥-5-31"), QDate()},
                      DateCase{"Injection", "2015-5-31' or '1'='1", QDate()}, DateCase{"Empty", "", QDate()}),
    CaseName());

TEST(ApplyForm, ReadsWholeNumbersOnly)
{
  // Each call gets fresh parameters. With a shared set the first value of a name would win, and
  // the changed bodies below would still read the good one.
  const auto read = [](const QByteArray& body, ApplyPages::TApplyForm& form) {
    TRequestParams params;
    params.AddEncoded(body);
    return ApplyPages::ReadApplyForm(params, form);
  };
  // TopicID and LabID are 0 here and the form is still accepted, so zero is a legal value for
  // both.
  const QByteArray good = "ExperimentID=5&TopicID=0&TypeID=1&TermID=2&ExperimentDate=2026-9-10&Session=8&LabID=0&"
                          "ClassID=3&SubjectTeacherID=4";
  ApplyPages::TApplyForm form;
  ASSERT_TRUE(read(good, form));
  EXPECT_EQ(form.ExperimentID, 5);
  EXPECT_EQ(form.TopicID, 0);
  EXPECT_EQ(form.ExperimentDate, QDate(2026, 9, 10));
  EXPECT_EQ(form.Session, 8);
  EXPECT_EQ(form.LabID, 0);
  EXPECT_EQ(form.ClassID, 3);
  // QByteArray::replace changes the array in place, hence a copy for each bad body.
  QByteArray hex = good;
  // 0x3 would be 3 to a parser that detects the base, so this pins decimal digits only. The LabID
  // below exceeds 2147483647, the largest 32-bit int.
  EXPECT_FALSE(read(hex.replace("ClassID=3", "ClassID=0x3"), form));
  QByteArray huge = good;
  EXPECT_FALSE(read(huge.replace("LabID=0", "LabID=99999999999"), form)) << "beyond an integer";
}

TEST(ApplyPagesText, PlainTextHasAGbkFormAndNoControlCharacter)
{
  // Quotes, the percent sign and the underscore pass, so a true result does not spare the caller
  // any escaping.
  EXPECT_TRUE(ApplyPages::IsPlainText(QStringLiteral("王老师 motor-or'\"%_")));
  EXPECT_TRUE(ApplyPages::IsPlainText(QString()));
  EXPECT_FALSE(ApplyPages::IsPlainText(QStringLiteral("a\u0001b")));
  // U+0085 is a control character above the ASCII range; a test for codes below 0x20 alone would
  // miss it.
  EXPECT_FALSE(ApplyPages::IsPlainText(QStringLiteral("a\u0085b")));
  EXPECT_FALSE(ApplyPages::IsPlainText(QStringLiteral("\u0E01")));
  EXPECT_FALSE(ApplyPages::IsPlainText(QString(QChar(0xD800))));
}

TEST(ApplyPagesText, ChoicesAndDetailsEscapeStoredTexts)
{
  // Holds the characters that could end an attribute or a script string, open a tag or start an
  // entity.
  const QString evil = QStringLiteral("a\");alert(1);//<b>'&");
  TWebChoiceRow row;
  row.ID = 7;
  row.SubjectTeacherID = 3;
  row.Text = evil;
  row.Extra = evil;
  for (const QString& html : {ApplyPages::ExperimentChoices({row}), ApplyPages::TopicChoices({row}),
                              ApplyPages::LabChoices({row}), ApplyPages::ClassChoices({row})}) {
    // No raw copy may appear, whether it came from Text or from Extra; the next check needs just
    // one escaped copy.
    EXPECT_FALSE(html.contains(evil)) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("a&quot;);alert(1);//&lt;b&gt;&#39;&amp;"))) << html.toStdString();
  }
  // The call takes ID first and SubjectTeacherID second: 7 and 3 from the row above.
  EXPECT_TRUE(ApplyPages::ClassChoices({row}).contains(QStringLiteral("onclick=\"SelectClass(7,3);return false;\"")));
  EXPECT_TRUE(ApplyPages::ClassChoices({}).contains(QStringLiteral("没有找到班级。")));

  TWebStaffRow staff;
  staff.StaffID = 1;
  staff.Name = evil;
  EXPECT_FALSE(ApplyPages::StaffDetail(staff).contains(evil));
  TArrangeExperimentData data;
  data.ArrangeExperimentID = 1;
  data.Title = evil;
  EXPECT_FALSE(ApplyPages::ArrangementDetail(data).contains(evil));
}

TEST(ApplyPagesText, PagesOfTwenty)
{
  // No rows still make one page, so PageOf has a page 1 to fall back on. 21 rows at twenty a page
  // round up to 2.
  EXPECT_EQ(ApplyPages::PageCount(0), 1);
  EXPECT_EQ(ApplyPages::PageCount(20), 1);
  EXPECT_EQ(ApplyPages::PageCount(21), 2);
  // Page numbers outside 1 to the count are moved to the nearer end: 0 and -5 become 1, and 4 of 3
  // becomes 3.
  EXPECT_EQ(ApplyPages::PageOf(0, 3), 1);
  EXPECT_EQ(ApplyPages::PageOf(-5, 3), 1);
  EXPECT_EQ(ApplyPages::PageOf(4, 3), 3);
  EXPECT_EQ(ApplyPages::PageOf(2, 3), 2);
}

} // namespace
