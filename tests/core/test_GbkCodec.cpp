// GBK at the edges: bytes out, well-formed text back, lengths in bytes and cuts
// that never halve a character.
#include "CaseName.h"
#include "GbkCodec.h"

#include <gtest/gtest.h>
#include <iconv.h>

using namespace Qt::Literals::StringLiterals;

using CasePrinter::PrintTo; // gtest prints a case as its name

TEST(Gbk, EncodesAndDecodes)
{
  EXPECT_EQ(Gbk::Encode(u"中a"_s), QByteArray("\xD6\xD0"
                                              "a"));
  EXPECT_EQ(Gbk::Encode(u"丂齄"_s), QByteArray("\x81\x40\xF7\xFE"));
  EXPECT_EQ(Gbk::Encode(u"😀a"_s), QByteArray("?a"));
  EXPECT_EQ(Gbk::Decode(QByteArray("\xD6\xD0"
                                   "a")),
            u"中a"_s);
  // A lone lead byte or a byte GBK does not use never reaches a text as such.
  EXPECT_EQ(Gbk::Decode(QByteArray("a\xFF"
                                   "b")),
            u"a\uFFFDb"_s);
  EXPECT_EQ(Gbk::Decode(QByteArray("a\x81")), u"a\uFFFD"_s);
  EXPECT_EQ(Gbk::EncodeChar(U'国'), QByteArray("\xB9\xFA"));
  EXPECT_TRUE(Gbk::EncodeChar(U'😀').isEmpty());
}

struct LeftCase {
  const char* name;
  QString text;
  qsizetype maxBytes;
  QString left;
};

class GbkLeftTest : public ::testing::TestWithParam<LeftCase> {};

TEST_P(GbkLeftTest, NeverHalvesACharacter)
{
  const LeftCase& c = GetParam();
  EXPECT_EQ(Gbk::Left(c.text, c.maxBytes), c.left);
  EXPECT_LE(Gbk::Length(Gbk::Left(c.text, c.maxBytes)), std::max<qsizetype>(c.maxBytes, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GbkLeftTest,
    ::testing::Values(LeftCase{"CutBeforeHalf", u"中文abc"_s, 3, u"中"_s}, LeftCase{"Exact", u"中文"_s, 4, u"中文"_s},
                      LeftCase{"Mixed", u"a中"_s, 2, u"a"_s}, LeftCase{"Longer", u"ab"_s, 10, u"ab"_s},
                      LeftCase{"Zero", u"ab"_s, 0, QString()}, LeftCase{"OutsideGbkCountsOne", u"😀中"_s, 1, u"😀"_s}),
    CaseName());

TEST(Gbk, Length) { EXPECT_EQ(Gbk::Length(u"烧杯 100mL"_s), 10); }

// The table of what GBK holds agrees with glibc's converter, asked for each
// character alone, and every character it holds beyond ASCII takes two bytes
// (what the cut of a text counts), the euro sign apart.
TEST(Gbk, TheTableOfHeldCharactersIsWhatTheConverterHolds)
{
  const iconv_t cd = iconv_open("GBK", "UTF-32LE");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  int held = 0;
  for (char32_t ch = 0; ch < 0x10000; ++ch) {
    if (ch >= 0xD800 && ch < 0xE000) {
      EXPECT_FALSE(Gbk::Holds(ch));
      continue;
    }
    char in[4] = {char(ch & 0xFF), char((ch >> 8) & 0xFF), 0, 0};
    char out[8];
    char* inPtr = in;
    size_t inLeft = sizeof in;
    char* outPtr = out;
    size_t outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const bool converted = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1) && inLeft == 0;
    ASSERT_EQ(Gbk::Holds(ch), converted) << "U+" << std::hex << unsigned(ch);
    if (converted) {
      held += ch >= 0x80 ? 1 : 0;
      ASSERT_EQ(Gbk::CharLength(ch), qsizetype(sizeof out - outLeft)) << "U+" << std::hex << unsigned(ch);
    }
  }
  iconv_close(cd);
  EXPECT_GT(held, 20000);
  EXPECT_FALSE(Gbk::Holds(U'😀'));
  EXPECT_EQ(Gbk::CharLength(U'😀'), 1) << "its question mark";
}

// A text mostly outside GBK converts as a text inside it does: each such
// character becomes its "?", the rest is kept in order.
TEST(Gbk, ATextOutsideGbkBecomesQuestionMarksInPlace)
{
  QString text;
  for (int i = 0; i < 1000; ++i)
    text += u"\u0100中"_s; // U+0100 has no GBK form
  text += u"😀"_s + QChar(0xD800) + u"a"_s;
  QByteArray expected;
  for (int i = 0; i < 1000; ++i)
    expected += "?\xD6\xD0";
  expected += "??a";
  EXPECT_EQ(Gbk::Encode(text), expected);
  EXPECT_EQ(Gbk::Length(text), expected.size());
}
