// The tokenizer of the short searches: the characters and pairs it gives a
// text and a query, the characters it reads from invalid UTF-8 as LIKE reads
// them, and a table made with it finding every row LIKE finds.
#include "CaseName.h"
#include "OpenDatabase.h"
#include "PairTokenizer.h"
#include "TSQLiteTable.h"

#include <gtest/gtest.h>

namespace {

using CasePrinter::PrintTo; // gtest prints a case as its name

// One text to split, whether it is split as a query, and the tokens expected in their order.
struct SplitCase {
  const char* name;
  QByteArray text;
  bool query;
  // Each token's bytes; "+" before one marks it as sharing the place of the token before it.
  std::vector<QByteArray> tokens;
};

// Writes tokens in the notation of the cases, so that a failed comparison shows readable bytes: a
// pair "ab" at the place of "a" becomes "+ab".
std::vector<QByteArray> Written(const std::vector<TPairToken>& tokens)
{
  std::vector<QByteArray> written;
  for (const TPairToken& t : tokens)
    written.push_back((t.colocated ? QByteArray("+") : QByteArray()) + t.text);
  return written;
}

// The invalid sequences follow SQLite's lenient decoding: a lead byte gives its low bits and each
// continuation byte adds six more. E4 B8 gives 4 * 64 + 0x38 = 0x138, written C4 B8, and C3 A9 A9
// gives 0x3A69, written E3 A9 A9. C1 81 gives only 0x41, too small for a sequence of that form,
// hence the replacement character. Literals are broken before a letter such as "a" because it
// would otherwise be read as part of the hex escape.
const SplitCase SplitCases[] = {
    {"EmptyText", "", false, {}},
    {"OneLetter", "a", false, {"a"}},
    {"LettersAndTheirPairsFoldedAsLikeFoldsThem", "aBc", false, {"a", "+ab", "b", "+bc", "c"}},
    {"ChineseCharactersAndTheirPair", "烧杯", false, {"烧", "+烧杯", "杯"}},
    {"AccentedCapitalsKeepTheirCase", "Éa", false, {"É", "+Éa", "a"}},
    {"SpacesAndQuotesAreCharacters", "a \"", false, {"a", "+a ", " ", "+ \"", "\""}},
    {"AQueryOfOneCharacter", "Q", true, {"q"}},
    {"AQueryOfTwoIsItsPair", "Qq", true, {"qq"}},
    {"ALongerQueryIsTheRunOfItsPairs", "abcd", true, {"ab", "bc", "cd"}},
    {"AChineseQuery", "烧杯甲", true, {"烧杯", "杯甲"}},
    // Invalid UTF-8, read as LIKE reads it.
    {"AStrayContinuationByteIsTheCharacterOfItsValue", "\xA9", false, {"\xC2\xA9"}},
    {"ALeadByteAloneIsTheReplacementCharacter",
     "\xFF"
     "a",
     false,
     {"\xEF\xBF\xBD",
      "+\xEF\xBF\xBD"
      "a",
      "a"}},
    {"ATooLongFormIsTheReplacementCharacter", "\xC1\x81", false, {"\xEF\xBF\xBD"}},
    {"ACutSequenceIsWhatItsBytesMake", "\xE4\xB8", false, {"\xC4\xB8"}},
    {"ASurrogateIsTheReplacementCharacter", "\xED\xA0\x80", false, {"\xEF\xBF\xBD"}},
    {"APointPastUnicodeIsTheReplacementCharacter", "\xF7\xBF\xBF\xBF", false, {"\xEF\xBF\xBD"}},
    {"ALeadByteTakesEveryContinuationAfterIt", "\xC3\xA9\xA9x", true, {"\xE3\xA9\xA9x"}},
};

class PairTokenizerSplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(PairTokenizerSplitTest, GivesTheCharactersAndPairs)
{
  EXPECT_EQ(Written(PairTokens(GetParam().text, GetParam().query)), GetParam().tokens);
}

INSTANTIATE_TEST_SUITE_P(Cases, PairTokenizerSplitTest, ::testing::ValuesIn(SplitCases), CaseName());

} // namespace

// Rows of a table made with the tokenizer, searched by MATCH and by LIKE.
class PairTokenizerTableTest : public OpenDatabaseTest {
protected:
  void SetUp() override
  {
    db = OpenDB();
    // The tokenizer's name becomes part of the table's stored definition, so later connections to
    // the file need it as well.
    db->ExecSQL(
        QStringLiteral("create virtual table t using fts5(a,b,tokenize='%1')").arg(QLatin1String(PairTokenizerName)));
    // The rows get rowids 1 to 7 in this order, and the tests below rely on those numbers. The
    // casts store bytes that are not valid UTF-8 as text.
    for (const char* row : {"'abc','烧杯'", "'ABX',null", "'x','试管甲'", "'a b',''", "'\"q\"','100%'",
                            "cast(x'e4b8' as text),'q'", "cast(x'a9' as text),'Éé'"})
      db->ExecSQL(QStringLiteral("insert into t(a,b) values(%1)").arg(QLatin1String(row)));
  }
  // The first column of each row the statement gives, in ascending order; an empty list when there
  // is no table or no row.
  QList<qint64> Rows(const QString& sql, const QVariantList& values)
  {
    QList<qint64> rows;
    auto t = db->GetTable(sql, values);
    for (bool row = t && t->MoveFirst(); row && !t->Eof(); t->Next())
      rows << t->FieldAsInteger(0);
    // Neither kind of search asks for an order, so both results are sorted before they are
    // compared.
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  std::unique_ptr<TSQLite3DB> db;
};

// LIKE serves as the reference: for each text, a phrase search must give exactly the rows that a
// substring search over both columns gives.
TEST_F(PairTokenizerTableTest, FindsTheRowsLikeFinds)
{
  const QStringList texts = {"a",  "A",    "ab", "AB", "b",  "bx",  "abc", "abx", "烧",   "烧杯", "杯",
                             "甲", "管甲", " ",  "a ", "\"", "\"q", "%",   "0%",  "q",    "x",    "É",
                             "é",  "Éé",   "©",  "ĸ",  "zz", "cb",  "ba",  "ac",  "试甲", "abcd"};
  for (const QString& text : texts) {
    QString phrase = text;
    // Inside a quoted FTS5 phrase a quote is written twice, so "q with its leading quote stays one
    // phrase.
    phrase.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    const QList<qint64> found =
        Rows(QStringLiteral("select rowid from t where t match ?"), {QLatin1Char('"') + phrase + QLatin1Char('"')});
    QString pattern = text;
    // An unescaped % would match anything. No text here holds an underscore or a backslash, so
    // nothing else needs escaping.
    pattern.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    const QList<qint64> liked =
        Rows(QStringLiteral("select rowid from t where a like ?1 escape '\\' or b like ?1 escape '\\'"),
             {QLatin1Char('%') + pattern + QLatin1Char('%')});
    EXPECT_EQ(found, liked) << text.toStdString();
  }
  // Fixed rowids guard against both searches being wrong alike. Row 4 holds 'a b', where the space
  // is a character between the letters, so it is not found.
  EXPECT_EQ(Rows("select rowid from t where t match ?", {"\"ab\""}), (QList<qint64>{1, 2}));
  EXPECT_EQ(Rows("select rowid from t where t match ?", {"\"ĸ\""}), (QList<qint64>{6})) << "as LIKE reads the bytes";
}

TEST_F(PairTokenizerTableTest, EveryConnectionKnowsIt)
{
  // The first connection is gone before the file is opened again, so the new one must know the
  // tokenizer without any setup by the test.
  db.reset();
  db = OpenDB();
  db->ExecSQL("insert into t(a,b) values('zz','')");
  // Seven rows came from SetUp, so the new one is rowid 8. It is found by one letter and, below,
  // by its pair.
  EXPECT_EQ(Rows("select rowid from t where t match ?", {"\"z\""}), (QList<qint64>{8}));
  EXPECT_EQ(db->GetTableValue("select count(*) from t where t match ?", {"\"zz\""}), 1);
}

TEST_F(PairTokenizerTableTest, RefusesOptions)
{
  // Words after the first in a tokenize value are arguments to the tokenizer. Only the fact of an
  // SQLite error is checked, not its wording.
  EXPECT_NE(RaisedMessage([&] { db->ExecSQL("create virtual table u using fts5(a,tokenize='pairs x')"); }), "no error");
}
