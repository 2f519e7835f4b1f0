// Field splitting, replacing, the search-text screen, integer test, file
// deletion, date formats, colour conversion and term weeks.
#include "CaseName.h"
#include "Global.h"
#include "ScopedTimeZone.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <clocale>
#include <gtest/gtest.h>
#include <string>

using namespace Qt::Literals::StringLiterals;

namespace {

using CasePrinter::PrintTo; // gtest prints a case as its name

// One row of the field splitting table. The whole list is compared, so an empty field counts as
// much as a full one, and an empty list means that the text gives no field at all.
struct SplitCase {
  const char* name;
  QString text;
  QChar separator;
  QStringList fields;
};

class SplitStringTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitStringTest, GivesFields)
{
  const SplitCase& c = GetParam();
  EXPECT_EQ(SplitString(c.text, c.separator), c.fields);
}

// A separator at the very end leaves one more, empty field: "x,0," gives three. A quote left open
// swallows the rest, so "'x," stays a single field and gets no empty one after it. Quotes remain
// part of the field, and a quote of the other kind inside is plain text. A line break ends a field
// too, yet CR LF makes no empty field between its two characters. Text of blanks alone gives an
// empty list, while the blank in "a, b" is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitStringTest,
    ::testing::Values(SplitCase{"ThreeFields", u"x,0,y"_s, u',', {u"x"_s, u"0"_s, u"y"_s}},
                      SplitCase{"TrailingSeparator", u"x,0,"_s, u',', {u"x"_s, u"0"_s, QString()}},
                      SplitCase{"QuoteRunsToEnd", u"'x,y"_s, u',', {u"'x,y"_s}},
                      SplitCase{"EmptyMiddle", u"a,,b"_s, u',', {u"a"_s, QString(), u"b"_s}},
                      SplitCase{"OnlyTrailing", u"a,"_s, u',', {u"a"_s, QString()}},
                      SplitCase{"LeadingSeparator", u",a"_s, u',', {QString(), u"a"_s}},
                      SplitCase{"Empty", QString(), u',', {}}, SplitCase{"Blank", u"   "_s, u',', {}},
                      SplitCase{"DoubleQuoted", u"\"a,b\",c"_s, u',', {u"\"a,b\""_s, u"c"_s}},
                      SplitCase{"OtherQuoteInside", u"'a\"b,c',d"_s, u',', {u"'a\"b,c'"_s, u"d"_s}},
                      SplitCase{"QuotedSeparatorAtEnd", u"'x,"_s, u',', {u"'x,"_s}},
                      SplitCase{"LineBreaks", u"a\r\nb"_s, u',', {u"a"_s, u"b"_s}},
                      SplitCase{"BlankKept", u"a, b"_s, u',', {u"a"_s, u" b"_s}},
                      SplitCase{"Chinese", u"中,文"_s, u',', {u"中"_s, u"文"_s}},
                      SplitCase{"NoticeLine", u"#学科#`0`物理"_s, u'`', {u"#学科#"_s, u"0"_s, u"物理"_s}},
                      SplitCase{"NoticeLineEmptyValue", u"#备注#`1`"_s, u'`', {u"#备注#"_s, u"1"_s, QString()}}),
    CaseName());

// Both separators and whiteSpace are sets of single characters, not strings to be matched as a
// whole: ",;" splits at either sign. The whiteSpace characters are skipped in front of a field
// only.
struct ExtractCase {
  const char* name;
  const char16_t* separators;
  const char16_t* whiteSpace;
  QString content;
  QStringList fields;
};

class ExtractFieldsTest : public ::testing::TestWithParam<ExtractCase> {};

TEST_P(ExtractFieldsTest, AddsAndCounts)
{
  const ExtractCase& c = GetParam();
  QStringList list;
  // The list starts empty here, so the returned count must equal its final size. The separate test
  // below covers a list that already holds something.
  EXPECT_EQ(ExtractFields(c.separators, c.whiteSpace, c.content, &list), c.fields.size());
  EXPECT_EQ(list, c.fields);
}

// An empty field comes from a separator, not from a line break: "a\n\nb" gives two fields, and
// "a,\n" just one, because the line break follows the separator. With the content ending right at
// the separator, as in "'a',", the empty last field is there. A quote opened in the middle of a
// field protects separators as well: "a'b,c'd,e" splits only before the e. Blank content gives
// nothing even when whiteSpace is empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractFieldsTest,
    ::testing::Values(ExtractCase{"OnlySeparator", u",", u"", u","_s, {QString(), QString()}},
                      ExtractCase{"TwoSeparators", u",", u"", u",,"_s, {QString(), QString(), QString()}},
                      ExtractCase{"EmptyLinesGiveNoField", u",", u"", u"a\n\nb"_s, {u"a"_s, u"b"_s}},
                      ExtractCase{"SeparatorThenLineBreak", u",", u"", u"a,\n"_s, {u"a"_s}},
                      ExtractCase{"LineBreakInsideQuotes", u",", u"", u"'a\nb',c"_s, {u"'a\nb'"_s, u"c"_s}},
                      ExtractCase{"QuoteInsideField", u",", u"", u"a'b,c'd,e"_s, {u"a'b,c'd"_s, u"e"_s}},
                      ExtractCase{"DoubleQuoteRunsToEnd", u",", u"", u"\"a,b"_s, {u"\"a,b"_s}},
                      ExtractCase{"ClosedQuoteThenSeparatorAtEnd", u",", u"", u"'a',"_s, {u"'a'"_s, QString()}},
                      ExtractCase{"LeadingWhiteSpaceOnly", u",", u" \t", u" \ta ,\t b"_s, {u"a "_s, u"b"_s}},
                      ExtractCase{"WhiteSpaceBeforeEmptyField", u",", u" ", u"a, ,b"_s, {u"a"_s, QString(), u"b"_s}},
                      ExtractCase{"SeveralSeparators", u",;", u"", u"a;b,c"_s, {u"a"_s, u"b"_s, u"c"_s}},
                      ExtractCase{
                          "ChineseBetweenBackquotes", u"`", u"", u"烧杯`量筒`"_s, {u"烧杯"_s, u"量筒"_s, QString()}},
                      ExtractCase{"BlankContent", u",", u"", u" \r\n "_s, {}}),
    CaseName());

TEST(ExtractFields, SkipsWhiteSpaceAndCountsWhatItAdds)
{
  // The entry already in the list shows that fields are appended and that the result counts the
  // additions alone: 3, although the list ends with 4 entries.
  QStringList list{u"kept"_s};
  // The blank before the a is skipped, but the one between the a and the semicolon belongs to the
  // field, which is why "a " is expected.
  EXPECT_EQ(ExtractFields(u",;", u" ", u" a ; b,c"_s, &list), 3);
  EXPECT_EQ(list, (QStringList{u"kept"_s, u"a "_s, u"b"_s, u"c"_s}));
  // A null list is allowed and answers 0, even for a text with two fields, so the call cannot be
  // used just to count.
  EXPECT_EQ(ExtractFields(u",", u"", u"a,b"_s, nullptr), 0);
}

struct ReplaceCase {
  const char* name;
  QString text, find, replace, result;
};

class StringReplaceAllTest : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(StringReplaceAllTest, Replaces)
{
  const ReplaceCase& c = GetParam();
  QString text = c.text;
  // The text is changed in place, so each case works on its own copy and leaves the table row as
  // it was.
  StringReplaceAll(text, c.find, c.replace);
  EXPECT_EQ(text, c.result);
}

// The search runs from left to right and goes on behind each replacement. In "aaa" the first two
// letters become "b" and the single "a" left over no longer matches, giving "ba". Replacing "a" by
// "aa" in "aa" ends at four letters, as the inserted text is not searched again. An empty search
// text matches nowhere and leaves the text alone.
INSTANTIATE_TEST_SUITE_P(Cases, StringReplaceAllTest,
                         ::testing::Values(ReplaceCase{"Placeholders", u"#标题# - #标题#"_s, u"#标题#"_s, u"X"_s,
                                                       u"X - X"_s},
                                           ReplaceCase{"NoOverlap", u"aaa"_s, u"aa"_s, u"b"_s, u"ba"_s},
                                           ReplaceCase{"ReplacementNotSearched", u"aa"_s, u"a"_s, u"aa"_s, u"aaaa"_s},
                                           ReplaceCase{"CaseSensitive", u"Aa"_s, u"a"_s, u"b"_s, u"Ab"_s},
                                           ReplaceCase{"EmptyFind", u"abc"_s, QString(), u"x"_s, u"abc"_s},
                                           ReplaceCase{"NotFound", u"abc"_s, u"d"_s, u"x"_s, u"abc"_s},
                                           ReplaceCase{"ToEmpty", u"a#b#c"_s, u"#"_s, QString(), u"abc"_s}),
                         CaseName());

// Here rest is what the text itself holds after the call, and head is what was written to the
// output argument.
struct SplitFirstCase {
  const char* name;
  QString text, delimiter;
  bool remove, caseSensitive;
  QString head, rest;
};

class SplitFirstTest : public ::testing::TestWithParam<SplitFirstCase> {};

TEST_P(SplitFirstTest, SplitsAtFirst)
{
  const SplitFirstCase& c = GetParam();
  QString text = c.text;
  // The head starts with a value that no case expects, so a call that failed to set it would be
  // noticed.
  QString head = u"old"_s;
  SplitFirst(text, c.delimiter, c.remove, c.caseSensitive, head);
  EXPECT_EQ(head, c.head);
  EXPECT_EQ(text, c.rest);
}

// With remove set, the head and the delimiter both leave the text, up to the first delimiter only:
// "875 0 毫升 热" keeps its later blanks. Without a match the head receives the whole text, and
// remove decides whether the text is then emptied or kept. An empty delimiter counts as no match.
// Ignoring case covers the ASCII letters alone, so "ä" does not find "Ä".
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitFirstTest,
    ::testing::Values(SplitFirstCase{"ItemKey", u"875 0 毫升 热"_s, u" "_s, true, true, u"875"_s, u"0 毫升 热"_s},
                      SplitFirstCase{"NotFoundRemoves", u"abc"_s, u";"_s, true, true, u"abc"_s, QString()},
                      SplitFirstCase{"NotFoundKeeps", u"abc"_s, u";"_s, false, true, u"abc"_s, u"abc"_s},
                      SplitFirstCase{"FoundKeeps", u"a;b"_s, u";"_s, false, true, u"a"_s, u"a;b"_s},
                      SplitFirstCase{"CaseInsensitive", u"fooANDbar"_s, u"and"_s, true, false, u"foo"_s, u"bar"_s},
                      SplitFirstCase{"CaseSensitiveMisses", u"fooANDbar"_s, u"and"_s, true, true, u"fooANDbar"_s,
                                     QString()},
                      SplitFirstCase{"OnlyAsciiFolded", u"xÄy"_s, u"ä"_s, true, false, u"xÄy"_s, QString()},
                      SplitFirstCase{"SessionTime", u"08:00-08:45"_s, u"-"_s, true, true, u"08:00"_s, u"08:45"_s},
                      SplitFirstCase{"DelimiterAtEnd", u"ab-"_s, u"-"_s, true, true, u"ab"_s, QString()},
                      SplitFirstCase{"EmptyDelimiter", u"ab"_s, QString(), true, true, u"ab"_s, QString()}),
    CaseName());

// Shared by the search-text screen and the integer test, which both answer yes or no for one text.
struct BoolCase {
  const char* name;
  QString text;
  bool expected;
};

class IsSafeSqlTextTest : public ::testing::TestWithParam<BoolCase> {};

TEST_P(IsSafeSqlTextTest, Screens) { EXPECT_EQ(IsSafeSqlText(GetParam().text), GetParam().expected); }

// Words are looked for anywhere in the text and in either case, not as whole words: "Motor" is
// refused for its "or" and "varchar" for its "char". Ordinary names can therefore be refused as
// well. The full-width brackets are characters of their own, different from the ASCII ones in the
// filter, and pass.
INSTANTIATE_TEST_SUITE_P(
    Cases, IsSafeSqlTextTest,
    ::testing::Values(BoolCase{"Hyphen", u"abc-1"_s, false}, BoolCase{"Apostrophe", u"O'Brien"_s, false},
                      BoolCase{"OrInsideWord", u"Motor"_s, false}, BoolCase{"UpperCaseWord", u"SELECT"_s, false},
                      BoolCase{"Semicolon", u"a;b"_s, false}, BoolCase{"Dot", u"x.y"_s, false},
                      BoolCase{"Backquote", u"a`b"_s, false}, BoolCase{"Backslash", u"a\\b"_s, false},
                      BoolCase{"DoubleQuote", u"a\"b"_s, false}, BoolCase{"Char", u"varchar"_s, false},
                      // 丂 is 81 40 in GBK: its trail byte is "@".
                      BoolCase{"TrailByteCounts", u"丂"_s, false}, BoolCase{"Plain", u"abc"_s, true},
                      BoolCase{"Chinese", u"仪器"_s, true}, BoolCase{"Empty", QString(), true},
                      BoolCase{"BlankAllowed", u"烧杯 100"_s, true},
                      // A character GBK cannot hold stands as "?" in the screened bytes.
                      BoolCase{"OutsideGbkRefused", u"烧杯😀"_s, false},
                      BoolCase{"FullWidthSignsPass", u"烧杯（５０ｍｌ）"_s, true}),
    CaseName());

TEST(IsSafeSqlText, EveryFilterWordRefuses)
{
  // The expected words stand in the order of SqlFilterWords, since the loop compares the two index
  // by index. Moving, adding or removing an entry there means changing this list too.
  const QStringList words{u"~"_s,     u"!"_s,   u"@"_s,    u"#"_s,      u"$"_s,        u"%"_s,      u"^"_s,
                          u"&"_s,     u"*"_s,   u"("_s,    u")"_s,      u"_"_s,        u"+"_s,      u"="_s,
                          u"-"_s,     u"`"_s,   u";"_s,    u":"_s,      u"|"_s,        u"/"_s,      u"\\"_s,
                          u"?"_s,     u"."_s,   u">"_s,    u","_s,      u"<"_s,        u"\""_s,     u"'"_s,
                          u"and"_s,   u"or"_s,  u"exec"_s, u"insert"_s, u"select"_s,   u"delete"_s, u"update"_s,
                          u"count"_s, u"chr"_s, u"mid"_s,  u"master"_s, u"truncate"_s, u"char"_s,   u"declare"_s};
  // The loop below reads indexes 0 to 41 of this list, so a wrong size has to stop the test here
  // rather than run past the end.
  ASSERT_EQ(words.size(), 42);
  for (int i = 0; i < 42; ++i) {
    EXPECT_EQ(QString::fromLatin1(SqlFilterWords[i]), words.at(i)) << i;
    // Anywhere in the text, in either case of its letters, beside Chinese too.
    EXPECT_FALSE(IsSafeSqlText(u"仪器"_s + words.at(i).toUpper() + u"烧杯"_s)) << i;
  }
  // The opposite check: a screen that refused everything would pass the loop above, but fails
  // here.
  EXPECT_TRUE(IsSafeSqlText(u"烧杯 100 ml 玻璃棒"_s));
}

class IsIntegerTest : public ::testing::TestWithParam<BoolCase> {};

TEST_P(IsIntegerTest, Reads) { EXPECT_EQ(IsInteger(GetParam().text), GetParam().expected); }

// A decimal number must fit a signed 64-bit integer, so 9223372036854775807 passes and one more is
// refused. A hexadecimal one, marked by $, x or 0x, may fill all 64 bits and is refused beyond
// that. The sign comes before the mark, as in "-$10", and a sign or mark without digits is no
// number. Blanks are accepted in front but not behind, and a tab not even in front.
INSTANTIATE_TEST_SUITE_P(
    Cases, IsIntegerTest,
    ::testing::Values(BoolCase{"Plain", u"12"_s, true}, BoolCase{"LeadingBlank", u" 12"_s, true},
                      BoolCase{"Negative", u"-5"_s, true}, BoolCase{"Plus", u"+7"_s, true},
                      BoolCase{"Dollar", u"$1F"_s, true}, BoolCase{"ZeroX", u"0x1f"_s, true},
                      BoolCase{"X", u"X1F"_s, true}, BoolCase{"NegativeHex", u"-$10"_s, true},
                      BoolCase{"Max", u"9223372036854775807"_s, true}, BoolCase{"Min", u"-9223372036854775808"_s, true},
                      BoolCase{"FullHex", u"$FFFFFFFFFFFFFFFF"_s, true}, BoolCase{"Empty", QString(), false},
                      BoolCase{"TrailingBlank", u"12 "_s, false}, BoolCase{"Decimal", u"1.5"_s, false},
                      BoolCase{"Blank", u" "_s, false}, BoolCase{"SignOnly", u"-"_s, false},
                      BoolCase{"DollarOnly", u"$"_s, false}, BoolCase{"ZeroXOnly", u"0x"_s, false},
                      BoolCase{"TooLarge", u"9223372036854775808"_s, false},
                      BoolCase{"HexTooLarge", u"$10000000000000000"_s, false}, BoolCase{"Exponent", u"1e3"_s, false},
                      BoolCase{"LeadingTab", u"\t12"_s, false}, BoolCase{"FullWidthDigits", u"１２"_s, false}),
    CaseName());

TEST(QuoteDoubleQuotes, DoublesOnlyDoubleQuotes)
{
  EXPECT_EQ(QuoteDoubleQuotes(u"a\"b'c"_s), u"a\"\"b'c"_s);
  // Two quotes become four and not six: the quotes are doubled, but none are put around the text.
  EXPECT_EQ(QuoteDoubleQuotes(u"\"\""_s), u"\"\"\"\""_s);
  EXPECT_EQ(QuoteDoubleQuotes(u"中文"_s), u"中文"_s);
}

TEST(TrimBlanks, RemovesZeroFillAndControls)
{
  // The length of 8 is passed because the text begins with a zero byte; read as an ordinary C
  // string it would end there and be empty. Both ends lose zero bytes, blanks and the tab
  // together, in whatever order they are mixed.
  EXPECT_EQ(TrimBlanks(QString::fromUtf8("\0 key\t\0\0", 8)), u"key"_s);
  EXPECT_EQ(TrimBlanks(u" 中 文 "_s), u"中 文"_s);
  EXPECT_EQ(TrimBlanks(u"\r\n"_s), QString());
}

TEST(DeleteFiles, TakesEveryFileOfTheRecord)
{
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString folder = dir.path() + u'/';
  // The first four belong to the mask "12.*", among them "12", which has no dot, and "12.x.txt",
  // which has two. The others only resemble it: "123.jpg" begins with the same digits, and "2.jpg"
  // and "x12.jpg" contain part of the name.
  for (const char* name : {"12.jpg", "12.PNG", "12", "12.x.txt", "123.jpg", "2.jpg", "x12.jpg"}) {
    QFile f(folder + QString::fromLatin1(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  // A folder whose name fits the mask has to survive, since only files are to be deleted.
  ASSERT_TRUE(QDir(folder).mkdir(u"12.d"_s));
  DeleteFiles(folder, u"12.*"_s);
  // Listing in name order gives the comparison a fixed sequence, independent of the order in which
  // the file system returns the entries.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), (QStringList{u"123.jpg"_s, u"2.jpg"_s, u"x12.jpg"_s}));
  EXPECT_TRUE(QDir(folder + u"12.d"_s).exists());
  DeleteFiles(folder + u"missing/"_s, u"1.*"_s); // nothing there, nothing to report
}

TEST(DateFormats, ProgramFormatsAndLocale)
{
  // Called with a null locale, setlocale only reports the current one. Its answer is copied into a
  // string because a later call may overwrite the buffer it points to. This and the other values
  // must be taken before SetDateFormats runs, or the comparisons would prove nothing.
  const std::string cLocale = std::setlocale(LC_ALL, nullptr);
  const QString systemLocale = QLocale::system().name();
  const QByteArray lang = qgetenv("LANG"), lcAll = qgetenv("LC_ALL"), lcTime = qgetenv("LC_TIME");
  SetDateFormats();
  // The program's own formats only: the process's C locale, the environment and
  // the system's locale stay as they were.
  EXPECT_EQ(std::setlocale(LC_ALL, nullptr), cLocale);
  EXPECT_EQ(QLocale::system().name(), systemLocale);
  EXPECT_EQ(qgetenv("LANG"), lang);
  EXPECT_EQ(qgetenv("LC_ALL"), lcAll);
  EXPECT_EQ(qgetenv("LC_TIME"), lcTime);
  EXPECT_EQ(DateToStr(QDate(2024, 9, 1)), u"2024-09-01"_s);
  // The long time format, hours 00 to 23, reads a time of day back.
  EXPECT_EQ(StrToTime(u"08:05:00"_s), QTime(8, 5, 0));
  EXPECT_EQ(StrToTime(u"23:59:59"_s), QTime(23, 59, 59));
  // An hour out of range gives an invalid time; it is neither wrapped round to 01:00 nor cut to
  // 23:00.
  EXPECT_FALSE(StrToTime(u"25:00:00"_s).isValid());
  // QLocale() is the program's default locale, a different thing from QLocale::system(), which was
  // compared above. Numbers written with it carry no group separators, so 1234567 does not become
  // "1,234,567".
  EXPECT_EQ(QLocale().name(), u"zh_CN"_s);
  EXPECT_EQ(QLocale().toString(1234567), u"1234567"_s);
  EXPECT_EQ(QLocale().toString(1.5), u"1.5"_s);
}

struct ColourCase {
  const char* name;
  int h, s, l;
  int red, green, blue;
};

class HLSToRGBTest : public ::testing::TestWithParam<ColourCase> {};

TEST_P(HLSToRGBTest, Converts)
{
  const ColourCase& c = GetParam();
  const QColor colour = HLSToRGB(c.h, c.s, c.l);
  EXPECT_EQ(colour.red(), c.red);
  EXPECT_EQ(colour.green(), c.green);
  EXPECT_EQ(colour.blue(), c.blue);
}

// The first row traced by the usual formulas: hue 143/239 = 0.598, saturation 134/240 = 0.558,
// lightness 148/240 = 0.617. The upper level is 0.617 + 0.558 - 0.617 * 0.558 = 0.831 and the
// lower 2 * 0.617 - 0.831 = 0.403, which times 255 are blue 212 and red 103. Green lies between
// them at 0.578, giving 147. Without saturation the hue has no effect: 60/240 * 255 = 63.75 gives
// 64 for all three.
INSTANTIATE_TEST_SUITE_P(Cases, HLSToRGBTest,
                         ::testing::Values(ColourCase{"ProgressBlue", 143, 134, 148, 103, 147, 212},
                                           ColourCase{"White", 143, 134, 240, 255, 255, 255},
                                           ColourCase{"Black", 143, 134, 0, 0, 0, 0},
                                           // 127.5 goes to the even neighbour.
                                           ColourCase{"GreyHalfToEven", 0, 0, 120, 128, 128, 128},
                                           ColourCase{"GreyAnyHue", 200, 0, 60, 64, 64, 64},
                                           ColourCase{"Red", 0, 240, 120, 255, 0, 0},
                                           // The hue is divided by 239, so 80 lies a little past pure green.
                                           ColourCase{"HueBy239", 80, 240, 120, 0, 255, 2}),
                         CaseName());

struct WeekCase {
  const char* name;
  QDate termStart, date;
  int week;
};

class WeekOfTermTest : public ::testing::TestWithParam<WeekCase> {};

TEST_P(WeekOfTermTest, CountsSundayWeeks)
{
  const WeekCase& c = GetParam();
  // Dates and day counts have separate overloads. Both run on each row, so that they cannot drift
  // apart.
  EXPECT_EQ(WeekOfTerm(c.date, c.termStart), c.week);
  // The day-count form answers the same whatever the time of day.
  EXPECT_EQ(WeekOfTerm(DateTime::FromDate(c.date) + 0.99, DateTime::FromDate(c.termStart) + 0.3), c.week);
}

// A Monday, so week 1 opens one day earlier, on 2024-09-01.
const QDate Monday(2024, 9, 2);
// A Sunday counts as the seventh day after the opening Sunday, not as an opening itself: week 1
// opens on 2024-08-25, and the start date already lies in week 2.
const QDate SundayStart(2024, 9, 1);
// A Thursday, which puts the opening of week 1 into the old year, on 2025-12-28.
const QDate NewYearThursday(2026, 1, 1);

// The week is the number of days since the opening Sunday, divided by 7 and cut toward zero, plus
// 1. Saturday 2025-01-18 is 139 days after 2024-09-01, and 139 / 7 = 19 gives week 20. Because of
// the cut, the six days before week 1 also answer 1: for the opening 2024-08-25, the 24th gives -1
// / 7 = 0. At -7 days the answer is 0, at -14 it is -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, WeekOfTermTest,
    ::testing::Values(WeekCase{"MondayStartSameDay", Monday, Monday, 1},
                      WeekCase{"SaturdayAfter", Monday, QDate(2024, 9, 7), 1},
                      WeekCase{"NextSunday", Monday, QDate(2024, 9, 8), 2},
                      WeekCase{"SundayBeforeMonday", Monday, QDate(2024, 9, 1), 1},
                      WeekCase{"SundayStartItself", SundayStart, SundayStart, 2},
                      WeekCase{"SundayStartWeekOneOpens", SundayStart, QDate(2024, 8, 25), 1},
                      WeekCase{"SundayStartDayBefore", SundayStart, QDate(2024, 8, 31), 1},
                      WeekCase{"OneDayBeforeWeekOne", SundayStart, QDate(2024, 8, 24), 1},
                      WeekCase{"SixDaysBeforeWeekOne", SundayStart, QDate(2024, 8, 19), 1},
                      WeekCase{"SevenDaysBeforeWeekOne", SundayStart, QDate(2024, 8, 18), 0},
                      WeekCase{"ThirteenDaysBeforeWeekOne", SundayStart, QDate(2024, 8, 12), 0},
                      WeekCase{"FourteenDaysBeforeWeekOne", SundayStart, QDate(2024, 8, 11), -1},
                      WeekCase{"YearEndWeekOneOpens", NewYearThursday, QDate(2025, 12, 28), 1},
                      WeekCase{"YearEndNewYearsEve", NewYearThursday, QDate(2025, 12, 31), 1},
                      WeekCase{"YearEndSaturday", NewYearThursday, QDate(2026, 1, 3), 1},
                      WeekCase{"YearEndSecondWeek", NewYearThursday, QDate(2026, 1, 4), 2},
                      WeekCase{"MonthEndLeapDay", QDate(2024, 2, 26), QDate(2024, 2, 29), 1},
                      WeekCase{"MonthEndMarch", QDate(2024, 2, 26), QDate(2024, 3, 3), 2},
                      WeekCase{"SundayStartAtYearEndDayBefore", QDate(2023, 1, 1), QDate(2022, 12, 31), 1},
                      WeekCase{"SundayStartAtYearEndWeekOneOpens", QDate(2023, 1, 1), QDate(2022, 12, 25), 1},
                      WeekCase{"SundayStartAtYearEndItself", QDate(2023, 1, 1), QDate(2023, 1, 1), 2},
                      WeekCase{"SundayStartAtYearEndThirdWeek", QDate(2023, 1, 1), QDate(2023, 1, 8), 3},
                      WeekCase{"SundayStartAtMonthEnd", QDate(2024, 3, 31), QDate(2024, 4, 1), 2},
                      WeekCase{"SundayStartAtMonthEndSaturdayBefore", QDate(2024, 3, 31), QDate(2024, 3, 30), 1},
                      WeekCase{"SaturdayStartNextDay", QDate(2024, 8, 31), QDate(2024, 9, 1), 2},
                      WeekCase{"SaturdayStartItself", QDate(2024, 8, 31), QDate(2024, 8, 31), 1},
                      WeekCase{"TermOfTwentyWeeks", Monday, QDate(2025, 1, 18), 20},
                      WeekCase{"AcrossYearInTerm", Monday, QDate(2025, 1, 5), 19}),
    CaseName());

struct WeekStartCase {
  const char* name;
  QDate termStart;
  int week;
  QDate sunday;
};

class WeekStartDateTest : public ::testing::TestWithParam<WeekStartCase> {};

TEST_P(WeekStartDateTest, OpensOnSunday)
{
  const WeekStartCase& c = GetParam();
  EXPECT_EQ(WeekStartDate(c.week, c.termStart), c.sunday);
  // This checks the table and not the function: a mistyped expected date that is no Sunday shows
  // up here.
  EXPECT_EQ(c.sunday.dayOfWeek(), Qt::Sunday);
  // The time of day of the term start carries over.
  EXPECT_DOUBLE_EQ(WeekStartDate(c.week, DateTime::FromDate(c.termStart) + 0.5), DateTime::FromDate(c.sunday) + 0.5);
}

// The opening of week 1 is the term start less its weekday number, Monday being 1 and Sunday 7;
// each further week adds 7 days. Wednesday 2024-09-04 less 3 is 2024-09-01, and week 3 opens 14
// days later, on the 15th. Week 0 is simply 7 days before week 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, WeekStartDateTest,
    ::testing::Values(WeekStartCase{"WednesdayWeekOne", QDate(2024, 9, 4), 1, QDate(2024, 9, 1)},
                      WeekStartCase{"WednesdayWeekThree", QDate(2024, 9, 4), 3, QDate(2024, 9, 15)},
                      WeekStartCase{"SundayStartWeekOne", SundayStart, 1, QDate(2024, 8, 25)},
                      WeekStartCase{"SundayStartWeekTwo", SundayStart, 2, SundayStart},
                      WeekStartCase{"YearEndWeekOne", NewYearThursday, 1, QDate(2025, 12, 28)},
                      WeekStartCase{"YearEndWeekTwo", NewYearThursday, 2, QDate(2026, 1, 4)},
                      WeekStartCase{"MonthEnd", QDate(2024, 2, 26), 2, QDate(2024, 3, 3)},
                      WeekStartCase{"SundayStartAtYearEndWeekOne", QDate(2023, 1, 1), 1, QDate(2022, 12, 25)},
                      WeekStartCase{"SundayStartAtYearEndWeekTwo", QDate(2023, 1, 1), 2, QDate(2023, 1, 1)},
                      WeekStartCase{"SundayStartAtMonthEnd", QDate(2024, 3, 31), 2, QDate(2024, 3, 31)},
                      WeekStartCase{"AcrossYearEndInTerm", Monday, 18, QDate(2024, 12, 29)},
                      WeekStartCase{"WeekZero", Monday, 0, QDate(2024, 8, 25)}),
    CaseName());

TEST(Weeks, StartOfEveryWeekBelongsToIt)
{
  // The weeks start at 1 because the two functions are not exact inverses below it. For the Sunday
  // start, week 0 opens on 2024-08-18, but its sixth day after that, the 24th, answers week 1.
  for (const QDate& start : {Monday, SundayStart, NewYearThursday, QDate(2024, 2, 29)})
    for (int week = 1; week <= 25; ++week) {
      const QDate sunday = WeekStartDate(week, start);
      EXPECT_EQ(WeekOfTerm(sunday, start), week);
      // Six days on is the Saturday, the last day of the week; together with the Sunday it pins
      // both edges.
      EXPECT_EQ(WeekOfTerm(sunday.addDays(6), start), week);
    }
}

// The weeks are a matter of calendar dates: a date-time made from a local
// date-time (as the Julian conversions give them) answers the same in any zone,
// daylight-saving changes included.
class WeeksInZoneTest : public ::testing::TestWithParam<const char*> {
protected:
  // As a member it is built before the test body runs, so the local date-times made there already
  // belong to the zone of the parameter.
  ScopedTimeZone zone_{GetParam()};
};

TEST_P(WeeksInZoneTest, SameWeeksInEveryZone)
{
  // The zone really is in force: noon of a summer day lies 8 hours east of
  // UTC in Shanghai and 4 hours west of it in New York.
  const int offset = QDateTime(QDate(2024, 7, 1), QTime(12, 0)).offsetFromUtc();
  // If the zone were not applied, the rest would run in the machine's own zone and could pass
  // without testing anything.
  EXPECT_EQ(offset, std::string(GetParam()) == "Asia/Shanghai" ? 8 * 3600 : -4 * 3600);

  struct Case {
    QDate termStart, date;
    int week;
    QDate weekStart;
  };
  // Weeks have to come from calendar days, not from elapsed hours. In New York, noon of 2025-02-16
  // to noon of 2025-03-09 is 503 hours, one short of 21 days; cut to 20 days, that would give week
  // 3 instead of 4.
  const Case cases[] = {
      {QDate(2024, 9, 2), QDate(2024, 9, 8), 2, QDate(2024, 9, 8)},     // Monday start, next Sunday
      {QDate(2024, 9, 1), QDate(2024, 9, 1), 2, QDate(2024, 9, 1)},     // Sunday start
      {QDate(2023, 1, 1), QDate(2022, 12, 31), 1, QDate(2022, 12, 25)}, // Sunday start at a year end
      {QDate(2026, 1, 1), QDate(2026, 1, 4), 2, QDate(2026, 1, 4)},     // across a year end
      {QDate(2024, 2, 26), QDate(2024, 3, 3), 2, QDate(2024, 3, 3)},    // across a month end
      {QDate(2024, 9, 2), QDate(2024, 11, 3), 10, QDate(2024, 11, 3)},  // the autumn clock change
      {QDate(2024, 9, 2), QDate(2024, 11, 2), 9, QDate(2024, 10, 27)},  // the day before it
      {QDate(2025, 2, 17), QDate(2025, 3, 9), 4, QDate(2025, 3, 9)},    // the spring clock change
      {QDate(2025, 3, 9), QDate(2025, 3, 15), 2, QDate(2025, 3, 9)},    // a term starting on it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
    EXPECT_EQ(WeekOfTerm(c.date, c.termStart), c.week);
    EXPECT_EQ(WeekStartDate(c.week, c.termStart), c.weekStart);
    // The times near midnight are the ones that a shift of an hour or more could push into a
    // neighbouring day. None lies between 02:00 and 03:00, the hour that New York skips in spring.
    for (const QTime& time : {QTime(0, 0), QTime(0, 30), QTime(12, 0), QTime(23, 59, 59)}) {
      const TDateTime date = DateTime::FromQDateTime(QDateTime(c.date, time));
      const TDateTime start = DateTime::FromQDateTime(QDateTime(c.termStart, time));
      EXPECT_EQ(WeekOfTerm(date, start), c.week) << time.toString().toStdString();
      // The result carries the time of day of the start, so it is reduced to its date before the
      // comparison.
      EXPECT_EQ(DateTime::ToDate(WeekStartDate(c.week, start)), c.weekStart);
    }
    // A local date-time that went through UTC and back is the same day.
    const QDateTime viaUtc = QDateTime(c.date, QTime(23, 30)).toUTC().toLocalTime();
    // At 23:30 in New York the UTC date is already the next one, so this fails if the day were
    // taken from UTC. The start is a plain midnight here, which also lets the two times of day
    // differ.
    EXPECT_EQ(WeekOfTerm(DateTime::FromQDateTime(viaUtc), DateTime::FromDate(c.termStart)), c.week);
  }
}

// Shanghai keeps one offset through these dates, while New York changes its clocks within them.
// The zone names contain a slash, which gtest does not accept in a test name, so a name generator
// is passed along.
INSTANTIATE_TEST_SUITE_P(Zones, WeeksInZoneTest, ::testing::Values("Asia/Shanghai", "America/New_York"), ZoneName());

} // namespace
