// Parameters as the site's script encodes them with escape().
#include "CaseName.h"
#include "EscapeDecoder.h"

#include <gtest/gtest.h>

namespace {

// One escaped input, the text it decodes to, and whether HasGbkForm accepts that decoded text.
// Decoding itself reports no failure, so the two results are checked separately.
struct DecodeCase {
  std::string name;
  QByteArray escaped;
  QString text;
  bool legal;
};

std::ostream& operator<<(std::ostream& os, const DecodeCase& c) { return os << c.name; }

class EscapeDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(EscapeDecodeTest, DecodesAsEscapeEncodes)
{
  const DecodeCase& c = GetParam();
  EXPECT_EQ(EscapeDecoder::Decode(c.escaped), c.text);
  EXPECT_EQ(EscapeDecoder::HasGbkForm(EscapeDecoder::Decode(c.escaped)), c.legal);
}

// %e9 is a single Latin-1 character, not a piece of UTF-8. %u12 has two of its four hex digits and
// therefore stays as written. %uD83D%uDE00 decodes to two code units that together form U+1F600.
INSTANTIATE_TEST_SUITE_P(
    Cases, EscapeDecodeTest,
    ::testing::Values(DecodeCase{"Plain", "abc123", "abc123", true}, DecodeCase{"PlusStaysPlus", "a+b", "a+b", true},
                      DecodeCase{"PercentByteIsLatin1", "%41%20%e9", QString::fromUtf16(u"A \u00e9"), true},
                      DecodeCase{"UnicodeEscape", "%u7269%u7406", QStringLiteral("物理"), true},
                      DecodeCase{"UpperCaseU", "%U7269", QStringLiteral("物"), true},
                      DecodeCase{"BrokenEscapesStay", "100%%zz%u12", "100%%zz%u12", true},
                      DecodeCase{"TrailingPercent", "50%", "50%", true},
                      DecodeCase{"NoGbkForm", "%u0E01", QString::fromUtf16(u"\u0e01"), false},
                      DecodeCase{"LoneSurrogate", "%uD800", QString(QChar(0xD800)), false},
                      DecodeCase{"SurrogatePairOutsideGbk", "%uD83D%uDE00", QString::fromUtf16(u"\U0001F600"), false},
                      DecodeCase{"QuestionMarkIsGbk", "%3F%u7269", QStringLiteral("?物"), true}),
    CaseName());

TEST(RequestParamsTest, PairsFromQueryAndBodyInOrderFirstWins)
{
  TRequestParams params;
  params.AddEncoded("seed=0.5&Keyword=%u523B%u5EA6&Grade=x&&empty=&flag");
  // Adds to the pairs of the first call instead of replacing them: five from there and two from
  // here give the seven items below. The empty piece between && adds none, and repeated names are
  // kept.
  params.AddEncoded("keyword=second&Grade=3");
  EXPECT_EQ(params.Value("KEYWORD"), QStringLiteral("刻度")) << "names ignore case, the first counts";
  // The first Grade is x, so the default 7 comes back; the later Grade=3 is not tried.
  EXPECT_EQ(params.IntValue("Grade", 7), 7) << "a grade that is not a number";
  EXPECT_EQ(params.IntValue("Missing", 0), 0);
  EXPECT_TRUE(params.Has("empty"));
  // QString's comparison treats null and empty as equal, so Has is what tells an empty parameter
  // from a missing one.
  EXPECT_EQ(params.Value("empty"), QString());
  EXPECT_TRUE(params.Has("flag"));
  EXPECT_FALSE(params.Has("Missing"));
  EXPECT_EQ(params.Items().size(), 7u);
}

TEST(RequestParamsTest, IllegalOnlyForAValueWithoutGbkForm)
{
  TRequestParams params;
  params.AddEncoded("Keyword=%u0E01&Name=%u738B");
  EXPECT_FALSE(params.IsLegal("keyword"));
  EXPECT_TRUE(params.IsLegal("Name"));
  // A missing name counts as legal, so IsLegal does not show that a parameter was sent.
  EXPECT_TRUE(params.IsLegal("Missing"));
}

} // namespace
