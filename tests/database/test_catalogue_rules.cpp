// Rules that every row of the built-in catalogue keeps, checked over a freshly
// created standard database: every key a row refers to exists, an experiment's
// topic belongs to its textbook and its items to its textbook's school stage,
// experiment numbers run from 1 per textbook and type, every text goes into GBK
// without quotes or backquotes, every keyword is the pinyin the record pages
// would make, and every value lies in its range.
#include "CatalogueKeywords.h"
#include "GbkCodec.h"
#include "IMCode.h"
#include "test_catalogue_fixture.h"

#include <map>
#include <set>

using namespace catalogue;

namespace {

[[maybe_unused]] auto* const rulesCatalogue = ::testing::AddGlobalTestEnvironment(new CatalogueEnvironment);

// Collects the faults of many rows, so one failure names all of them.
class Faults {
public:
  void Add(const QString& where, const QString& what) { lines_ << where + ": " + what; }
  bool Empty() const { return lines_.isEmpty(); }
  std::string Text() const
  {
    QStringList shown = lines_.mid(0, 40);
    if (lines_.size() > 40)
      shown << QStringLiteral("... %1 more").arg(lines_.size() - 40);
    return shown.join("\n").toStdString();
  }

private:
  QStringList lines_;
};

// The name without its parenthesised additions, "(...)" or "（...）", nested ones included.
QString WithoutAdditions(QString name)
{
  static const QRegularExpression innermost(QStringLiteral("[(（][^()（）]*[)）]"));
  for (QString shorter = name; (shorter = QString(name).remove(innermost)) != name;)
    name = shorter;
  return name.trimmed();
}

// The pinyin flags of the record pages (blanks and ASCII signs kept).
constexpr int RecordPageFlags = PinyinKeepOthers;

// What the record pages would write, but for the words of the catalogue's word
// table, which read as the table says.
QString CataloguePinyin(const QString& text, int maxLength)
{
  return GetPinyin(CatalogueKeywords::WithWordReadings(text), RecordPageFlags, maxLength);
}

class SubjectRulesTest : public ::testing::TestWithParam<Subject> {
protected:
  QString S() const { return QString::fromLatin1(GetParam().Table); }
  QString Categories() const { return "Instrument_Category_" + S(); }
  QString Instruments() const { return "Instrument_" + S(); }
  QString Experiments() const { return "Experiment_" + S(); }
  bool IsChemistry() const { return S() == "Chemistry"; }
  QString Electives() const { return ElectiveColumns(GetParam(), ","); }
};

#define REQUIRE_SUBJECT() REQUIRE_CATALOGUE(GetParam().Files)

// ---- Referential integrity --------------------------------------------------

// Every parent exists and comes first (so the tree has no cycle), and the codes
// grow one digit per level (two at the second), each beginning with its parent's.
TEST_P(SubjectRulesTest, CategoriesFormTreesOfNestedCodes)
{
  REQUIRE_SUBJECT();
  std::map<qint64, std::pair<qint64, QString>> byKey; // key -> parent, code
  Faults faults;
  for (const QStringList& r :
       Rows("select CategoryID,ParentID,NO,Name from " + Categories() + " order by CategoryID")) {
    const qint64 key = r[0].toLongLong(), parent = r[1].toLongLong();
    const QString& code = r[2];
    const QString where = QStringLiteral("category %1 (%2)").arg(key).arg(r[3]);
    if (r[3].isEmpty())
      faults.Add(where, "no name");
    int depth = 1;
    QString parentCode;
    if (parent != 0) {
      const auto p = byKey.find(parent);
      if (p == byKey.end()) {
        faults.Add(where, QStringLiteral("parent %1 missing or later").arg(parent));
        continue;
      }
      parentCode = p->second.second;
      depth = parentCode.size() + 1;
    }
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (!digits.match(code).hasMatch() || code.size() != depth || !code.startsWith(parentCode))
      faults.Add(where, QStringLiteral("code \"%1\" under \"%2\"").arg(code, parentCode));
    byKey[key] = {parent, code};
  }
  EXPECT_TRUE(faults.Empty()) << faults.Text();
  EXPECT_FALSE(byKey.empty());
}

TEST_P(SubjectRulesTest, InstrumentsFallUnderTheirSubjectsCategories)
{
  REQUIRE_SUBJECT();
  EXPECT_EQ(DB().GetString(QStringLiteral("select ifnull(group_concat(InstrumentID),'') from %1 i where CategoryID<>0 "
                                          "and not exists (select 1 from %2 c where c.CategoryID=i.CategoryID)")
                               .arg(Instruments(), Categories())),
            "");
}

// An experiment's textbook is one of its subject's, its topic belongs to that
// textbook, and every item is a row of the subject's instrument table of the
// textbook's school stage (what a junior school copies holds junior rows only).
TEST_P(SubjectRulesTest, ExperimentsReferToTheirBookTopicAndStageItems)
{
  REQUIRE_SUBJECT();
  std::map<qint64, int> itemGrade;
  for (const QStringList& r : Rows("select InstrumentID,GradeID from " + Instruments()))
    itemGrade[r[0].toLongLong()] = r[1].toInt();
  Faults faults;
  const auto rows = Rows(QStringLiteral("select e.ExperimentID,e.BookID,b.SubjectID,b.GradeID,e.TopicID,t.BookID,"
                                        "e.Instrument,e.Chemical from %1 e left join Book b on b.BookID=e.BookID "
                                        "left join Topic t on t.TopicID=e.TopicID order by e.ExperimentID")
                             .arg(Experiments()));
  for (const QStringList& r : rows) {
    const QString where = "experiment " + r[0];
    if (r[2] == "<NULL>") {
      faults.Add(where, "book " + r[1] + " missing");
      continue;
    }
    if (r[2].toInt() != GetParam().SubjectID)
      faults.Add(where, "book " + r[1] + " is of subject " + r[2]);
    if (r[5] == "<NULL>")
      faults.Add(where, "topic " + r[4] + " missing");
    else if (r[5] != r[1])
      faults.Add(where, "topic " + r[4] + " belongs to book " + r[5] + ", not " + r[1]);
    const int grade = r[3].toInt();
    for (int column : {6, 7}) {
      std::vector<Item> items;
      if (!ParseItems(r[column], items)) {
        faults.Add(where, "item list \"" + r[column] + "\"");
        continue;
      }
      for (const Item& item : items) {
        const auto found = itemGrade.find(item.Key);
        if (found == itemGrade.end())
          faults.Add(where, QStringLiteral("item key %1 missing").arg(item.Key));
        else if (found->second != grade)
          faults.Add(where, QStringLiteral("item %1 has GradeID %2, book %3 GradeID %4")
                                .arg(item.Key)
                                .arg(found->second)
                                .arg(r[1])
                                .arg(grade));
      }
    }
  }
  EXPECT_TRUE(faults.Empty()) << faults.Text();
  EXPECT_FALSE(rows.empty());
}

TEST(CatalogueTopicRules, EveryTopicBelongsToATextbook)
{
  REQUIRE_CATALOGUE("books");
  EXPECT_EQ(DB().GetString("select ifnull(group_concat(TopicID),'') from Topic t where not exists "
                           "(select 1 from Book b where b.BookID=t.BookID)"),
            "");
}

// ---- Experiment numbers, types and terms ------------------------------------

TEST_P(SubjectRulesTest, ExperimentIndexRunsFromOnePerBookAndType)
{
  REQUIRE_SUBJECT();
  std::map<std::pair<qint64, qint64>, qint64> next;
  Faults faults;
  for (const QStringList& r :
       Rows("select ExperimentID,BookID,TypeID,ExperimentIndex from " + Experiments() + " order by ExperimentID")) {
    qint64& expected = next[{r[1].toLongLong(), r[2].toLongLong()}];
    ++expected;
    if (r[3].toLongLong() != expected)
      faults.Add(
          "experiment " + r[0],
          QStringLiteral("ExperimentIndex %1, expected %2 (book %3, type %4)").arg(r[3]).arg(expected).arg(r[1], r[2]));
  }
  EXPECT_TRUE(faults.Empty()) << faults.Text();
}

// Terms 1-6 are junior, 7-12 senior; the page is "P" and a number or a range.
TEST_P(SubjectRulesTest, ExperimentValuesLieInTheirRanges)
{
  REQUIRE_SUBJECT();
  static const QRegularExpression page(QStringLiteral("^P[1-9][0-9]*(-[1-9][0-9]*)?$"));
  Faults faults;
  for (const QStringList& r :
       Rows("select e.ExperimentID,e.TypeID,e.TermID,b.GradeID,e.Content,e.Title,e.Abandon from " + Experiments() +
            " e join Book b on b.BookID=e.BookID")) {
    const QString where = "experiment " + r[0];
    if (r[1] != "1" && r[1] != "2")
      faults.Add(where, "TypeID " + r[1]);
    const int term = r[2].toInt();
    const bool junior = r[3] == "2";
    if (junior ? (term < 1 || term > 6) : (term < 7 || term > 12))
      faults.Add(where, "TermID " + r[2] + " outside the stage of GradeID " + r[3]);
    if (!page.match(r[4]).hasMatch())
      faults.Add(where, "Content \"" + r[4] + "\"");
    if (r[5].trimmed().isEmpty())
      faults.Add(where, "no title");
    if (r[6] != "0")
      faults.Add(where, "Abandon " + r[6]);
  }
  EXPECT_TRUE(faults.Empty()) << faults.Text();
}

// Every item has a quantity, except the one biology item that names a key and a unit.
TEST_P(SubjectRulesTest, ItemsCarryAQuantityAndAUnit)
{
  REQUIRE_SUBJECT();
  QStringList withoutQuantity;
  Faults faults;
  for (const QStringList& r : Rows("select ExperimentID,Instrument,Chemical from " + Experiments())) {
    for (int column : {1, 2}) {
      std::vector<Item> items;
      if (!ParseItems(r[column], items)) {
        faults.Add("experiment " + r[0], "item list \"" + r[column] + "\"");
        continue;
      }
      for (const Item& item : items)
        if (!item.Quantity)
          withoutQuantity << QStringLiteral("%1: %2 %3").arg(r[0]).arg(item.Key).arg(item.Unit);
    }
  }
  EXPECT_TRUE(faults.Empty()) << faults.Text();
  EXPECT_EQ(withoutQuantity, S() == "Biology" ? QStringList{"15: 192 支"} : QStringList{});
}

// ---- Instrument values ------------------------------------------------------

TEST_P(SubjectRulesTest, InstrumentValuesLieInTheirRanges)
{
  REQUIRE_SUBJECT();
  Faults faults;
  for (const QStringList& r : Rows("select InstrumentID,GradeID,NO,Name,QuantityMin,QuantityMax,Required," +
                                   Electives() + " from " + Instruments())) {
    const QString where = "instrument " + r[0];
    if (r[1] != "2" && r[1] != "3")
      faults.Add(where, "GradeID " + r[1]);
    if (r[2].isEmpty() || r[3].isEmpty())
      faults.Add(where, "no code or name");
    const qint64 min = r[4].toLongLong(), max = r[5].toLongLong();
    if (min < 0 || max < min || max > 10000)
      faults.Add(where, QStringLiteral("quantities %1, %2").arg(min).arg(max));
    if (min == 0 && max != 0)
      faults.Add(where, QStringLiteral("QuantityMin 0 with QuantityMax %1").arg(max));
    for (int c = 6; c < r.size(); ++c)
      if (r[c] != "0" && r[c] != "1" && r[c] != "2")
        faults.Add(where, "Required/Elective value " + r[c]);
  }
  EXPECT_TRUE(faults.Empty()) << faults.Text();
}

// ---- Keywords ---------------------------------------------------------------

// What the record pages would write for the same name or title.
TEST_P(SubjectRulesTest, InstrumentKeyWordsArePinyinOfTheNameWithoutAdditions)
{
  REQUIRE_SUBJECT();
  Faults faults;
  for (const QStringList& r : Rows("select InstrumentID,Name,KeyWord from " + Instruments())) {
    const QString expected = CataloguePinyin(WithoutAdditions(r[1]), 20);
    if (r[2] != expected)
      faults.Add("instrument " + r[0] + " " + r[1], "KeyWord \"" + r[2] + "\", expected \"" + expected + "\"");
  }
  EXPECT_TRUE(faults.Empty()) << faults.Text();
}

// Chemistry titles begin with the textbook's bracketed experiment number or
// kind, which the keyword repeats ("[实验1-1-1] 水的沸腾" -> "[sy1-1-1] sdft",
// "[活动与探究] ..." -> "[hdytj] ..."); the other titles are plain.
TEST_P(SubjectRulesTest, ExperimentKeyWordsArePinyinOfTheTitle)
{
  REQUIRE_SUBJECT();
  static const QRegularExpression numbered(QStringLiteral("^\\[([^\\[\\]]+)\\] \\S"));
  Faults faults;
  for (const QStringList& r : Rows("select ExperimentID,Title,KeyWord from " + Experiments())) {
    const QString where = "experiment " + r[0] + " " + r[1];
    const QString expected = CataloguePinyin(r[1], 50);
    if (r[2] != expected)
      faults.Add(where, "KeyWord \"" + r[2] + "\", expected \"" + expected + "\"");
    const auto m = numbered.match(r[1]);
    if (IsChemistry() != m.hasMatch())
      faults.Add(where, IsChemistry() ? "no bracketed experiment number" : "a bracketed number");
    else if (IsChemistry() && !r[2].startsWith("[" + GetPinyin(m.captured(1), RecordPageFlags, 50) + "] "))
      faults.Add(where, "KeyWord does not repeat the number");
  }
  EXPECT_TRUE(faults.Empty()) << faults.Text();
}

// "1.1 物质的变化和性质" -> "1.1 wzdbhhxz"; a name without an ASCII section number
// gets none.
TEST_P(SubjectRulesTest, TopicKeyWordsAreTheSectionNumberAndPinyin)
{
  REQUIRE_SUBJECT();
  static const QRegularExpression section(QStringLiteral("^([!-~]+) \\S"));
  Faults faults;
  QStringList without;
  for (const QStringList& r : Rows("select t.TopicID,t.Name,t.KeyWord from Topic t join Book b on b.BookID=t.BookID "
                                   "where b.SubjectID=? order by t.TopicID",
                                   {GetParam().SubjectID})) {
    const auto m = section.match(r[1]);
    const QString expected = m.hasMatch() ? CataloguePinyin(r[1], 50) : QString();
    if (!m.hasMatch())
      without << r[0];
    if (r[2] != expected)
      faults.Add("topic " + r[0] + " " + r[1], "KeyWord \"" + r[2] + "\", expected \"" + expected + "\"");
    else if (m.hasMatch() && !r[2].startsWith(m.captured(1).toLower() + " "))
      faults.Add("topic " + r[0] + " " + r[1], "KeyWord does not begin with the section number");
  }
  EXPECT_TRUE(faults.Empty()) << faults.Text();
  if (IsChemistry()) {
    EXPECT_EQ(without, QStringList{"17"});
  } else if (S() == "Biology") {
    EXPECT_EQ(without, QStringList{});
  }
}

// Every word of the word table: it reads otherwise than its characters alone
// (else it needs no entry), one syllable of the syllable list per character,
// and every catalogue keyword made from a text holding the word holds the
// word's initials instead of what one reading per character gives.
TEST(CatalogueWordTableTest, EveryWordIsNeededAndReadInEveryRowThatHoldsIt)
{
  for (const Subject& subject : {Chemistry, Biology, Physics})
    REQUIRE_CATALOGUE(subject.Files);
  const QList<CatalogueKeywords::TWordReading>& words = CatalogueKeywords::WordReadings();
  ASSERT_FALSE(words.isEmpty());
  // The syllables that characters read as.
  std::set<QString> known;
  for (int lead = 0x81; lead <= 0xFE; ++lead)
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      const char pair[] = {static_cast<char>(lead), static_cast<char>(trail)};
      known.insert(GetPinyin(Gbk::Decode(QByteArray(pair, 2)), PinyinFull, 10));
    }
  Faults faults;
  for (const CatalogueKeywords::TWordReading& w : words) {
    if (w.Syllables.size() != w.Word.size())
      faults.Add(w.Word, "one syllable per character");
    for (const QString& syllable : w.Syllables)
      if (!known.count(syllable))
        faults.Add(w.Word, "unknown syllable " + syllable);
    const QString alone = GetPinyin(w.Word, 0, 50);
    if (alone == w.Initials)
      faults.Add(w.Word, "reads as its characters alone (" + alone + ")");
    int rows = 0;
    for (const Subject& subject : {Chemistry, Biology, Physics}) {
      const QString s = QString::fromLatin1(subject.Table);
      const QString like = "%" + w.Word + "%";
      const std::vector<QStringList> found = Rows(
          "select 'instrument '||InstrumentID,Name,KeyWord from Instrument_" + s +
              " where Name like ?1 union all select 'experiment '||ExperimentID,Title,KeyWord from Experiment_" + s +
              " where Title like ?1 union all select 'topic '||t.TopicID,t.Name,t.KeyWord from Topic t join Book b on "
              "b.BookID=t.BookID where b.SubjectID=?2 and t.Name like ?1",
          {like, subject.SubjectID});
      for (const QStringList& r : found) {
        const bool instrument = r[0].startsWith("instrument");
        const QString source = instrument ? WithoutAdditions(r[1]) : r[1];
        // A word inside an instrument's parenthesised addition is no part of its keyword.
        if (!source.contains(w.Word))
          continue;
        ++rows;
        // What one reading per character would give, which the word must have changed.
        const QString plain = GetPinyin(source, RecordPageFlags, instrument ? 20 : 50);
        if (!r[2].contains(w.Initials) || r[2] == plain)
          faults.Add(r[0] + " " + r[1], "KeyWord \"" + r[2] + "\" does not read " + w.Word + " as " + w.Initials);
      }
    }
    if (rows == 0)
      faults.Add(w.Word, "in no catalogue row");
  }
  EXPECT_TRUE(faults.Empty()) << faults.Text();
}

INSTANTIATE_TEST_SUITE_P(Subjects, SubjectRulesTest, ::testing::Values(Chemistry, Biology, Physics), TableName());

// ---- Texts ------------------------------------------------------------------

// Every text column of a table: GBK holds it (web answers and keywords are
// GBK), it is never NULL (empty texts are empty strings), and it holds no
// double quote and no backquote (the item-list separator) -- the item lists
// themselves only between items.
struct TextCase {
  const char* Part;
  const char* Table;
  const char* Key;
  const char* Columns;
  const char* ItemLists = "";
};
inline void PrintTo(const TextCase& c, std::ostream* os) { *os << c.Table; }

class CatalogueTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(CatalogueTextTest, EncodesInGbkWithoutQuotesOrBackquotes)
{
  const TextCase& c = GetParam();
  REQUIRE_CATALOGUE(c.Part);
  const QStringList columns = QString(c.Columns).split(',');
  const QStringList lists = QString(c.ItemLists).split(',', Qt::SkipEmptyParts);
  Faults faults;
  const auto rows = Rows(QStringLiteral("select %1,%2 from %3").arg(c.Key, (columns + lists).join(','), c.Table));
  for (const QStringList& r : rows) {
    for (int i = 1; i < r.size(); ++i) {
      const bool list = i > columns.size();
      const QString column = list ? lists[i - 1 - columns.size()] : columns[i - 1];
      const QString where = QStringLiteral("%1 %2 %3").arg(c.Table, r[0], column);
      if (r[i] == "<NULL>")
        faults.Add(where, "NULL");
      else if (!EncodesInGbk(r[i]))
        faults.Add(where, "\"" + r[i] + "\" does not encode in GBK");
      else if (r[i].contains(u'"') || (!list && r[i].contains(u'`')))
        faults.Add(where, "\"" + r[i] + "\" holds a quote or backquote");
      else if (list && (r[i].startsWith(u'`') || r[i].endsWith(u'`') || r[i].contains("``")))
        faults.Add(where, "\"" + r[i] + "\" has an empty item");
    }
  }
  EXPECT_TRUE(faults.Empty()) << faults.Text();
  EXPECT_FALSE(rows.empty());
}

const char* const InstrumentTexts = "KeyWord,NO,Name,Spec,Unit,ExecutionStandardCode,Remark,ClassificationCode";
const char* const ExperimentTexts = "KeyWord,Title,Content";

INSTANTIATE_TEST_SUITE_P(
    Tables, CatalogueTextTest,
    ::testing::Values(TextCase{"chemistry", "Instrument_Category_Chemistry", "CategoryID", "NO,Name"},
                      TextCase{"chemistry", "Instrument_Chemistry", "InstrumentID", InstrumentTexts},
                      TextCase{"chemistry", "Experiment_Chemistry", "ExperimentID", ExperimentTexts,
                               "Instrument,Chemical"},
                      TextCase{"biology", "Instrument_Category_Biology", "CategoryID", "NO,Name"},
                      TextCase{"biology", "Instrument_Biology", "InstrumentID", InstrumentTexts},
                      TextCase{"biology", "Experiment_Biology", "ExperimentID", ExperimentTexts, "Instrument,Chemical"},
                      TextCase{"physics", "Instrument_Category_Physics", "CategoryID", "NO,Name"},
                      TextCase{"physics", "Instrument_Physics", "InstrumentID", InstrumentTexts},
                      TextCase{"physics", "Experiment_Physics", "ExperimentID", ExperimentTexts, "Instrument,Chemical"},
                      TextCase{"books", "Book", "BookID", "Name,Publisher,PublishNo,ISBN"},
                      TextCase{"books", "Topic", "TopicID", "Name,KeyWord"}),
    TableName());

// The statements write every value as a bare number or a single-quoted
// literal: a double-quoted text would be an identifier to SQLite first.
TEST(CatalogueStatements, HoldNoDoubleQuotedLiterals)
{
  ASSERT_TRUE(Catalogue().Created());
  Faults faults;
  for (const QString& sql : Catalogue().Statements()) {
    bool closed = false;
    const QString outside = OutsideLiterals(sql, &closed);
    if (!closed || outside.contains(u'"') || !sql.endsWith(");"))
      faults.Add(sql.left(60), "not single-quoted values ending in \");\"");
  }
  EXPECT_TRUE(faults.Empty()) << faults.Text();
  EXPECT_GT(Catalogue().Statements().size(), 1000);
}

} // namespace
