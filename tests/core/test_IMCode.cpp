// Pinyin keywords: the modes, the symbol tables, the character index and the
// keyword forms the catalogue and the record pages store.
#include "CaseName.h"
#include "GbkCodec.h"
#include "IMCode.h"

#include <QStringList>
#include <cctype>
#include <gtest/gtest.h>
#include <set>

using namespace Qt::Literals::StringLiterals;

namespace {

using CasePrinter::PrintTo; // gtest prints a case as its name

// The character of a GBK byte pair.
QString GbkCharacter(int lead, int trail)
{
  // The array has no closing zero byte, so the length 2 goes to QByteArray explicitly. The casts
  // turn values above 0x7F, such as 0xB0, into the char bytes the decoder takes.
  const char pair[] = {static_cast<char>(lead), static_cast<char>(trail)};
  return Gbk::Decode(QByteArray(pair, 2));
}

// A character that the index gives the syllable number, empty when none has it.
QString CharacterOfSyllable(int number)
{
  // Rows are scanned in ascending lead byte and then trail byte, and the first match wins.
  // Syllable 354 is answered at once, because the very first pair, 0x81 0x40, carries it. Asking
  // for number 0 would give a character without a reading, so callers pass 1 or more.
  for (int lead = 0x81; lead <= 0xFE; ++lead)
    for (int trail = 0x40; trail <= 0xFE; ++trail)
      if (PinyinIndexEntry(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)) == number)
        return GbkCharacter(lead, trail);
  // Callers test for this empty result before they use it; number 394 is one that leads here.
  return {};
}

// One call of GetPinyin with its expected answer. The name becomes part of the test's name, so it
// has to be unique in its suite and hold only letters and digits.
struct PinyinCase {
  const char* name;
  QString text;
  // Bits that add up: 1 writes whole syllables instead of initials, 2 puts "?" for a character
  // without a reading, 4 keeps blanks and other ASCII signs. 6 is therefore initials with both "?"
  // and signs.
  int flags;
  // Counts letters of the result, not characters of the text, so a syllable may be cut in the
  // middle. Zero and negative limits give an empty result.
  int maxLength;
  // A null QString equals an empty one in the comparison, so QString() stands for "nothing comes
  // out".
  QString pinyin;
};

class GetPinyinTest : public ::testing::TestWithParam<PinyinCase> {};

// GetPinyin depends on its three arguments alone here: no set-up precedes the call, so the cases
// can run in any sequence.
TEST_P(GetPinyinTest, Gives)
{
  const PinyinCase& c = GetParam();
  EXPECT_EQ(GetPinyin(c.text, c.flags, c.maxLength), c.pinyin);
}

// "AllFlags" shows the three bits together: in "A 给①β中" the A is lowered, the blank stays (4), 给
// has no syllable and gives "?" (2), ① gives "1", β gives "b" and 中 is written whole (1), so "a
// ?1bzhong". Numbers and Greek letters come out whole in either mode: θ is "th" even where 书 is
// only "s". The emoji takes two UTF-16 units but is marked with a single "?". For the full-width
// yuan sign the trail byte 0xA4 less 0x80 is 0x24, the dollar sign.
INSTANTIATE_TEST_SUITE_P(
    Modes, GetPinyinTest,
    ::testing::Values(
        PinyinCase{"Initials", u"书写投影器"_s, 4, 20, u"sxtyq"_s},
        PinyinCase{"Syllables", u"书写投影器"_s, 1, 50, u"shuxietouyingqi"_s},
        PinyinCase{"NoSyllable", u"给"_s, 4, 20, QString()}, PinyinCase{"NoSyllableMarked", u"给"_s, 6, 20, u"?"_s},
        PinyinCase{"FullWidthDigit", u"１"_s, 0, 20, u"1"_s},
        PinyinCase{"FullWidthParenDropped", u"（"_s, 0, 20, QString()},
        PinyinCase{"FullWidthParenKept", u"（"_s, 4, 20, u"("_s},
        PinyinCase{"FullWidthLetter", u"Ａｂ"_s, 0, 20, u"ab"_s},
        PinyinCase{"AsciiDropsBlank", u"ABC 12"_s, 0, 20, u"abc12"_s},
        PinyinCase{"AsciiKeepsBlank", u"ABC 12"_s, 4, 20, u"abc 12"_s}, PinyinCase{"CircledTwo", u"②"_s, 0, 20, u"2"_s},
        PinyinCase{"RomanTwelve", u"Ⅻ"_s, 0, 20, u"12"_s}, PinyinCase{"ParenthesisedTwenty", u"⒇"_s, 1, 20, u"20"_s},
        PinyinCase{"GreekBeta", u"β"_s, 0, 20, u"b"_s}, PinyinCase{"GreekCapitalBeta", u"Β"_s, 0, 20, u"b"_s},
        PinyinCase{"GreekThetaWhole", u"θ"_s, 0, 20, u"th"_s}, PinyinCase{"GreekOmega", u"Ω"_s, 1, 20, u"o"_s},
        PinyinCase{"SymbolRowUnknown", u"、"_s, 2, 20, u"?"_s},
        PinyinCase{"OutsideGbkDropped", u"书😀写"_s, 0, 20, u"sx"_s},
        PinyinCase{"OutsideGbkMarked", u"书😀写"_s, 2, 20, u"s?x"_s},
        PinyinCase{"LowerCased", u"DNA分子"_s, 0, 20, u"dnafz"_s},
        PinyinCase{"CutToMaxLength", u"书写投影器"_s, 1, 7, u"shuxiet"_s},
        PinyinCase{"ZeroLength", u"书"_s, 0, 0, QString()}, PinyinCase{"Empty", QString(), 4, 20, QString()},
        PinyinCase{"NegativeFlags", u"书写 ABC"_s, -1, 20, QString()},
        PinyinCase{"PolyphoneKept", u"银行长乐"_s, 1, 50, u"yinhangzhangle"_s},
        PinyinCase{"Umlaut", u"驴女"_s, 1, 20, u"lvnv"_s},
        // Full-width signs stand for the ASCII sign 128 below their trail byte.
        PinyinCase{"FullWidthYuanIsDollar", u"￥"_s, 4, 20, u"$"_s},
        PinyinCase{"FullWidthYuanDropped", u"￥"_s, 2, 20, QString()},
        PinyinCase{"FullWidthOverline", u"￣"_s, 4, 20, u"~"_s},
        PinyinCase{"FullWidthBlankWithText", u"Ａ（１）"_s, 4, 20, u"a(1)"_s},
        // Chinese punctuation lies in the symbol rows: no syllable, never kept.
        PinyinCase{"ChinesePunctuationDropped", u"烧杯、量筒。"_s, 4, 20, u"sblt"_s},
        PinyinCase{"ChinesePunctuationMarked", u"烧杯、量筒"_s, 2, 20, u"sb?lt"_s},
        // Lead byte 0xA6 beyond the Greek letters: the vertical forms.
        PinyinCase{"VerticalFormMarked", u"︵"_s, 2, 20, u"?"_s},
        PinyinCase{"VerticalFormDropped", u"︵"_s, 4, 20, QString()},
        // The last lead byte's row holds no syllable.
        PinyinCase{"LastLeadRowMarked", u"\uFA0C"_s, 3, 20, u"?"_s},
        // Numbered symbols are known characters: never "?".
        PinyinCase{"NumberedSymbolNotMarked", u"⑩㈢"_s, 2, 20, u"103"_s},
        PinyinCase{"GreekWholeWithInitials", u"ψ粒子"_s, 0, 20, u"pslz"_s},
        // Every flag at once.
        PinyinCase{"AllFlags", u"A 给①β中"_s, 7, 20, u"a ?1bzhong"_s},
        PinyinCase{"FullSyllablesCut", u"中国"_s, 1, 6, u"zhongg"_s},
        // Only ASCII reaches a keyword, even with the other signs kept.
        PinyinCase{"NonAsciiSignDropped", u"5°C"_s, 4, 20, u"5c"_s}, PinyinCase{"Euro", u"€1"_s, 4, 20, u"1"_s},
        PinyinCase{"ControlKept", u"a\tb"_s, 4, 20, u"a\tb"_s},
        PinyinCase{"NegativeMaxLength", u"书"_s, 4, -1, QString()}),
    CaseName());

TEST(GetPinyin, LongNameIsCut)
{
  const QString name = QString(u"物理实验仪器"_s).repeated(5); // 30 characters
  // Makes sure the text really exceeds the limit; otherwise the test would pass without any cut.
  ASSERT_EQ(name.size(), 30);
  const QString keyword = GetPinyin(name, 4, 20);
  EXPECT_EQ(keyword.size(), 20);
  // Six initials make one round, "wlsyyq". Three rounds fill 18 places and the fourth adds just
  // "wl", so the cut keeps the beginning and falls inside a repetition.
  EXPECT_EQ(keyword, u"wlsyyqwlsyyqwlsyyqwl"_s);
}

// Shared by the two keyword suites below, which differ in the function they call and not in the
// shape of their cases.
struct KeywordCase {
  const char* name;
  QString text;
  QString keyword;
};

// Topics and experiments: GetPinyin(text, 4, 50); instruments: InstrumentKeyword.
class StoredKeywordTest : public ::testing::TestWithParam<KeywordCase> {};

// Flag 4 alone gives initials with signs and blanks kept, so numbering survives: "[实验1-1-1] 水的沸腾"
// becomes "[sy1-1-1] sdft". Changing the flags or the limit here would no longer check the form
// that is stored.
TEST_P(StoredKeywordTest, MatchesCatalogue) { EXPECT_EQ(GetPinyin(GetParam().text, 4, 50), GetParam().keyword); }

INSTANTIATE_TEST_SUITE_P(
    Catalogue, StoredKeywordTest,
    ::testing::Values(KeywordCase{"ChemistryExperiment", u"[实验1-1-1] 水的沸腾"_s, u"[sy1-1-1] sdft"_s},
                      KeywordCase{"BiologyExperiment", u"观察蚯蚓"_s, u"gcqy"_s},
                      KeywordCase{"PhysicsExperiment", u"影响扩散快慢的主要因素"_s, u"yxkskmdzyys"_s},
                      KeywordCase{"Topic", u"1.1 物质的变化和性质"_s, u"1.1 wzdbhhxz"_s},
                      KeywordCase{"TopicWater", u"4.1 爱护水资源"_s, u"4.1 ahszy"_s},
                      KeywordCase{"TopicFormula", u"4.4 化学式与化学价"_s, u"4.4 hxsyhxj"_s},
                      KeywordCase{"TopicZero", u"0 科学之旅"_s, u"0 kxzl"_s},
                      KeywordCase{"TopicLetterNumber", u"A1 课题研究"_s, u"a1 ktyj"_s}),
    CaseName());

// A parenthesised addition to an instrument's name does not reach its keyword.
class InstrumentKeywordTest : public ::testing::TestWithParam<KeywordCase> {};

TEST_P(InstrumentKeywordTest, LeavesAdditionOut) { EXPECT_EQ(InstrumentKeyword(GetParam().text), GetParam().keyword); }

// Both ASCII and full-width parentheses open an addition. Text after the closing one counts again,
// so "烧杯(玻璃)架" gives "sbj" with the 架 at its end. Without a closing one everything from the
// opening one on is left out: "酒精灯(带" gives "jjd".
INSTANTIATE_TEST_SUITE_P(Catalogue, InstrumentKeywordTest,
                         ::testing::Values(KeywordCase{"AsciiParentheses", u"铁架台(带铁夹、铁圈)"_s, u"tjt"_s},
                                           KeywordCase{"FullWidthParentheses", u"试管夹（木制）"_s, u"sgj"_s},
                                           KeywordCase{"Plain", u"书写投影器"_s, u"sxtyq"_s},
                                           KeywordCase{"AdditionInside", u"烧杯(玻璃)架"_s, u"sbj"_s},
                                           KeywordCase{"LeftOpen", u"酒精灯(带"_s, u"jjd"_s}),
                         CaseName());

// Ties three views of one character together: its GBK bytes, its number in the index and the
// syllable that number spells.
struct IndexCase {
  const char* name;
  QString character;
  QByteArray gbk;
  // 0 means that the index has no syllable for the character, and then the expected text is empty.
  int syllable;
  const char* text;
};

class PinyinIndexTest : public ::testing::TestWithParam<IndexCase> {};

TEST_P(PinyinIndexTest, TellingEntry)
{
  const IndexCase& c = GetParam();
  const QByteArray bytes = Gbk::Encode(c.character);
  // This must stop the test on a mismatch, because the next check reads bytes 0 and 1 and a
  // shorter result would be read past its end.
  ASSERT_EQ(bytes, c.gbk);
  // Where char is signed, 0xB0 reads as a negative number; the casts restore the value 0 to 255
  // that the index expects.
  EXPECT_EQ(PinyinIndexEntry(static_cast<unsigned char>(bytes[0]), static_cast<unsigned char>(bytes[1])), c.syllable);
  // Flag 1 asks for the whole syllable, and a limit of 10 is longer than the longest one, so no
  // cut can hide a wrong reading.
  EXPECT_EQ(GetPinyin(c.character, 1, 10), QString::fromLatin1(c.text));
}

// Chosen where a slip would show: the first and last syllable numbers in use (1 and 405), "qiao"
// at 127 between "jiang" and "jiao", "yao" at 220 between "nue" and "nuo", the characters 行, 长, 重
// and 乐 with several readings of which the index keeps one, and 给, which has none.
INSTANTIATE_TEST_SUITE_P(
    Telling, PinyinIndexTest,
    ::testing::Values(
        IndexCase{"A", u"啊"_s, "\xB0\xA1", 1, "a"}, IndexCase{"Zhong", u"中"_s, "\xD6\xD0", 376, "zhong"},
        IndexCase{"Guo", u"国"_s, "\xB9\xFA", 104, "guo"}, IndexCase{"Yi", u"一"_s, "\xD2\xBB", 348, "yi"},
        IndexCase{"Hang", u"行"_s, "\xD0\xD0", 108, "hang"}, IndexCase{"Zhang", u"长"_s, "\xB3\xA4", 370, "zhang"},
        IndexCase{"ZhongHeavy", u"重"_s, "\xD6\xD8", 376, "zhong"}, IndexCase{"Le", u"乐"_s, "\xC0\xD6", 161, "le"},
        IndexCase{"Qiao", u"桥"_s, "\xC7\xC5", 127, "qiao"}, IndexCase{"Yao", u"药"_s, "\xD2\xA9", 220, "yao"},
        IndexCase{"Lv", u"驴"_s, "\xC2\xBF", 404, "lv"}, IndexCase{"Nv", u"女"_s, "\xC5\xAE", 405, "nv"},
        IndexCase{"Yu", u"丂"_s, "\x81\x40", 354, "yu"}, IndexCase{"Zha", u"齄"_s, "\xF7\xFE", 367, "zha"},
        IndexCase{"Gei", u"给"_s, "\xB8\xF8", 0, ""}),
    CaseName());

// Walks the whole GBK range, 0x81 to 0xFE by 0x40 to 0xFE, and checks what holds for the table as
// a whole rather than for single characters.
TEST(PinyinIndex, Layout)
{
  int nonZero = 0;
  std::set<int> used;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      const int n = PinyinIndexEntry(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail));
      ASSERT_GE(n, 0);
      // 405 is the last number of the syllable list; a larger one would point beyond it.
      ASSERT_LE(n, 405);
      // The symbol rows 0xA1 to 0xA9, the last lead row and trail byte 0x7F, which GBK does not
      // use, hold no syllables. Symbols with a reading, such as β or ②, get it by another way than
      // this index.
      if ((lead >= 0xA1 && lead <= 0xA9) || lead == 0xFE || trail == 0x7F) {
        EXPECT_EQ(n, 0) << std::hex << lead << ' ' << trail;
      }
      if (n) {
        ++nonZero;
        used.insert(n);
      }
    }
  }
  // A table of zeros would pass the range checks above; this lower bound shows that it is really
  // filled.
  EXPECT_GT(nonZero, 20000);
  // 394 is the empty place in the syllable list, so no character may refer to it.
  EXPECT_EQ(used.count(394), 0u);
  // The loops above stay inside the range, so the edges are tried here: lead byte too high, trail
  // byte too high, lead byte too low. Each has to answer 0 instead of reading outside the table.
  EXPECT_EQ(PinyinIndexEntry(0xFF, 0x40), 0);
  EXPECT_EQ(PinyinIndexEntry(0x81, 0xFF), 0);
  EXPECT_EQ(PinyinIndexEntry(0x80, 0x80), 0);
}

// The position of a word in these rows is its syllable number, so a word added or removed would
// shift all that follow. Row 10 begins with 91, which makes its second word "ji" number 92.
TEST(PinyinSyllables, WholeListInNumberOrder)
{
  // Ten syllables a row, "-" for the empty entry 394.
  const char* const rows[] = {
      "a ai an ang ao ba bai ban bang bao",
      "bei ben beng bi bian biao bie bin bing bo",
      "bu ca cai can cang cao ce ceng cha chai",
      "chan chang chao che chen cheng chi chong chou chu",
      "chuai chuan chuang chui chun chuo ci cong cou cu",
      "cuan cui cun cuo da dai dan dang dao de",
      "deng di dian diao die ding diu dong dou du",
      "duan dui dun duo e en er fa fan fang",
      "fei fen feng fu fou ga gai gan gang gao",
      "ge ji gen geng gong gou gu gua guai guan",
      "guang gui gun guo ha hai han hang hao he",
      "hei hen heng hong hou hu hua huai huan huang",
      "hui hun huo jia jian jiang qiao jiao jie jin",
      "jing jiong jiu ju juan jue jun ka kai kan",
      "kang kao ke ken keng kong kou ku kua kuai",
      "kuan kuang kui kun kuo la lai lan lang lao",
      "le lei leng li lia lian liang liao lie lin",
      "ling liu long lou lu luan lue lun luo ma",
      "mai man mang mao me mei men meng mi mian",
      "miao mie min ming miu mo mou mu na nai",
      "nan nang nao ne nei nen neng ni nian niang",
      "niao nie nin ning niu nong nu nuan nue yao",
      "nuo o ou pa pai pan pang pao pei pen",
      "peng pi pian piao pie pin ping po pou pu",
      "qi qia qian qiang qie qin qing qiong qiu qu",
      "quan que qun ran rang rao re ren reng ri",
      "rong rou ru ruan rui run ruo sa sai san",
      "sang sao se sen seng sha shai shan shang shao",
      "she shen sheng shi shou shu shua shuai shuan shuang",
      "shui shun shuo si song sou su suan sui sun",
      "suo ta tai tan tang tao te teng ti tian",
      "tiao tie ting tong tou tu tuan tui tun tuo",
      "wa wai wan wang wei wen weng wo wu xi",
      "xia xian xiang xiao xie xin xing xiong xiu xu",
      "xuan xue xun ya yan yang ye yi yin ying",
      "yo yong you yu yuan yue yun za zai zan",
      "zang zao ze zei zen zeng zha zhai zhan zhang",
      "zhao zhe zhen zheng zhi zhong zhou zhu zhua zhuai",
      "zhuan zhuang zhui zhun zhuo zi zong zou zu zuan",
      "zui zun zuo - ei m n dia cen nou",
      "jv qv xv lv nv",
  };
  // Each syllable as the whole reading of a character that the index gives
  // its number; a number no character has is never read.
  int number = 1;
  for (const char* row : rows)
    for (const QString& syllable : QString::fromLatin1(row).split(u' ')) {
      // Goes through the index backwards, from number to character, so that the syllable list is
      // tested through GetPinyin itself.
      const QString character = CharacterOfSyllable(number);
      if (!character.isEmpty()) {
        EXPECT_EQ(GetPinyin(character, PinyinFull, 10), syllable) << number;
      }
      // Counts skipped numbers too; otherwise every syllable after the first gap would be compared
      // with its neighbour.
      ++number;
    }
  // The counter ends one past the last number, so 406 means 405 words. It would catch a word
  // missing from the rows even where the skipped numbers hide it.
  EXPECT_EQ(number, 406);
}

TEST(PinyinSymbols, GreekLettersCapitalAndSmall)
{
  // One spelling for each of the 24 letters in alphabet order, used for capitals and small letters
  // alike. Epsilon and eta share "e", omicron and omega share "o".
  const QStringList latin = u"a b g d e z e th i k l m n x o p r s t u ph kh ps o"_s.split(u' ');
  // Unicode's Greek runs skip U+03A2 (no capital final sigma); GBK's skip it too.
  QString capitals, smalls;
  // 0x391 to 0x3A9 are 25 code points, and leaving one out gives the 24 letters.
  for (char16_t c = 0x391; c <= 0x3A9; ++c)
    if (c != 0x3A2)
      capitals += QChar(c);
  // Here the code point left out is the final small sigma, U+03C2.
  for (char16_t c = 0x3B1; c <= 0x3C9; ++c)
    if (c != 0x3C2)
      smalls += QChar(c);
  // The loop indexes both strings and the spelling list up to 23, so the counts have to be right
  // first.
  ASSERT_EQ(capitals.size(), 24);
  ASSERT_EQ(smalls.size(), 24);
  for (int i = 0; i < 24; ++i) {
    const QByteArray capital = Gbk::Encode(capitals.mid(i, 1)), small = Gbk::Encode(smalls.mid(i, 1));
    // Capitals run from 0xA6A1 and small letters from 0xA6C1, 32 apart. Index 23, omega, is 0xA6B8
    // and 0xA6D8.
    EXPECT_EQ(capital, QByteArray("\xA6") + char(0xA1 + i)) << i;
    EXPECT_EQ(small, QByteArray("\xA6") + char(0xC1 + i)) << i;
    // Whole in either mode.
    EXPECT_EQ(GetPinyin(capitals.mid(i, 1), 0, 20), latin.at(i)) << i;
    EXPECT_EQ(GetPinyin(smalls.mid(i, 1), 1, 20), latin.at(i)) << i;
  }
}

TEST(PinyinSymbols, NumberedSymbolRuns)
{
  // A stretch in which Unicode and GBK both count upwards by one, so a first code point, a first
  // trail byte and a length describe all its symbols.
  struct Run {
    char16_t first;
    int count;
    unsigned char trail;
  };
  // Small Roman, dotted, parenthesised, circled, parenthesised ideographic and Roman numerals.
  const Run runs[] = {{0x2170, 10, 0xA1}, {0x2488, 20, 0xB1}, {0x2474, 20, 0xC5},
                      {0x2460, 10, 0xD9}, {0x3220, 10, 0xE5}, {0x2160, 12, 0xF1}};
  for (const Run& run : runs)
    for (int i = 0; i < run.count; ++i) {
      const QString symbol(QChar(char16_t(run.first + i)));
      // All six runs share lead byte 0xA2. The circled ten is index 9 of its run: U+2469, trail
      // byte 0xD9 + 9 = 0xE2, text "10".
      ASSERT_EQ(Gbk::Encode(symbol), QByteArray("\xA2") + char(run.trail + i));
      EXPECT_EQ(GetPinyin(symbol, 0, 20), QString::number(i + 1)) << std::hex << run.first + i;
      // Flag 3 adds whole syllables and the "?" mark, and neither may change a number.
      EXPECT_EQ(GetPinyin(symbol, 3, 20), QString::number(i + 1)) << std::hex << run.first + i;
    }
}

TEST(PinyinSymbols, FullWidthAsciiWithAndWithoutOtherSigns)
{
  for (char16_t c = 0xFF01; c <= 0xFF5D; ++c) {
    // GBK holds the yuan sign (U+FFE5) where the full-width dollar would be.
    const QString sign(QChar{c == 0xFF04 ? char16_t(0xFFE5) : c});
    // The trail byte follows from the distance to U+FF01. Full-width A, U+FF21, lies 0x20 on:
    // bytes 0xA3 0xC1, ASCII 0x41, keyword "a".
    ASSERT_EQ(Gbk::Encode(sign), QByteArray("\xA3") + char(c - 0xFF01 + 0xA1)) << std::hex << int(c);
    // Computed from c and not from the sign, so the yuan sign is expected to come out as the
    // dollar sign.
    const char ascii = static_cast<char>(c - 0xFF01 + 0x21);
    // isalnum is undefined for negative values other than EOF, hence the cast.
    const bool alnum = std::isalnum(static_cast<unsigned char>(ascii));
    const QString expected = QString(QChar(ascii)).toLower();
    EXPECT_EQ(GetPinyin(sign, 4, 20), expected) << std::hex << int(c);
    // Without flag 4 letters and digits stay and other signs vanish. They vanish without "?"
    // although flag 2 is set, because the sign is known and merely not wanted.
    EXPECT_EQ(GetPinyin(sign, 2, 20), alnum ? expected : QString()) << std::hex << int(c);
  }
}

TEST(PinyinSyllables, NumberedOutOfOrder)
{
  // "ji" is number 92, between "ge" and "gen", and not among the other j syllables.
  EXPECT_EQ(GetPinyin(CharacterOfSyllable(92), PinyinFull, 10), u"ji"_s);
  // Runs over every byte pair, including those that stand for no character. The longest readings,
  // such as "zhuang", have six letters, and the limit of 20 leaves room for a longer, wrong one to
  // show.
  for (int lead = 0x81; lead <= 0xFE; ++lead)
    for (int trail = 0x40; trail <= 0xFE; ++trail)
      EXPECT_LE(GetPinyin(GbkCharacter(lead, trail), PinyinFull, 20).size(), 6) << lead << ' ' << trail;
}

} // namespace
