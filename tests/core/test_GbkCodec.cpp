// GBK at the edges: bytes out, well-formed text back, lengths in bytes and cuts
// that never halve a character.
#include "CaseName.h"
#include "GbkCodec.h"

#include <gtest/gtest.h>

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
