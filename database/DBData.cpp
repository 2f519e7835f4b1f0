/*
 * Turns the tab-separated catalogue files into the INSERT statements that fill the catalogue
 * tables. BuildCatalogue walks BuildOrder; the steps go through Block, which lets ReadFile check a
 * file against its column layout and then makes one statement per row from a head and the row's
 * values. Trouble is added as text to a list of problems, and a file with a malformed row gives no
 * statements at all. Nothing here opens a database: the caller gets text, in an order that has to
 * be kept.
 */
#include "DBData.h"

#include "CatalogueKeywords.h"

#include <QFile>
#include <QStringDecoder>
#include <functional>
#include <optional>

namespace {

using TRow = QStringList;

// The heads stop after the opening bracket; Statement adds the values and closes it. Nothing
// compares the column names with the values, so a head and its layout must be changed together.
const QString CategoryHead = QStringLiteral("INSERT INTO [Instrument_Category_%1]([ParentID],[NO],[Name]) VALUES(");
const QString InstrumentHead = QStringLiteral(
    "INSERT INTO [Instrument_%1]([KeyWord],[GradeID],[NO],[Name],[CategoryID],[Spec],[Unit],[QuantityMin],"
    "[QuantityMax],[Required],[Elective1],[Elective2],[Elective3],[ExecutionStandardCode],[Remark],"
    "[ClassificationCode])  VALUES(");
// Chemistry has the further columns Elective4 to Elective6, hence a head and a layout of its own.
const QString ChemistryInstrumentHead = QStringLiteral(
    "INSERT INTO [Instrument_Chemistry]([KeyWord],[GradeID],[NO],[Name],[CategoryID],[Spec],[Unit],[QuantityMin],"
    "[QuantityMax],[Required],[Elective1],[Elective2],[Elective3],[Elective4],[Elective5],[Elective6],"
    "[ExecutionStandardCode],[Remark],[ClassificationCode])  VALUES(");
const QString BookHead =
    QStringLiteral("Insert Into [Book]([GradeID],[SubjectID],[Name],[Publisher],[PublishNo],[ISBN]) values(");
const QString TopicHead = QStringLiteral("Insert Into [Topic]([BookID],[Name],[KeyWord]) values(");
// Used for topics marked in the file; with TopicHead the [Abandon] column is not named and takes
// the table's default.
const QString AbandonedTopicHead = QStringLiteral("Insert Into [Topic]([BookID],[Name],[KeyWord],[Abandon]) values(");
const QString ExperimentHead =
    QStringLiteral("INSERT INTO [Experiment_%1]([KeyWord],[ExperimentIndex],[TypeID],[TermID],[BookID],[TopicID],"
                   "[Title],[Content],[Instrument] ,[Chemical]) VALUES(");

// Column layouts: 'i' an integer, 't' a text, 'k' the row's key (checked, not written).
const QString CategoryColumns = QStringLiteral("kitt");
// Without the leading key, six values are left for the six columns of BookHead.
const QString BookColumns = QStringLiteral("kiitttt");
// Fifteen columns in the file; the computed keyword in front makes the sixteen values that
// InstrumentHead names.
const QString InstrumentColumns = QStringLiteral("ittitti"
                                                 "iiiii"
                                                 "ttt");
// Eighteen columns in the file, nineteen values with the keyword.
const QString ChemistryInstrumentColumns = QStringLiteral("ittitti"
                                                          "iiiiiiii"
                                                          "ttt");
// The last number is not written as it stands: Topics uses it to choose between the two heads.
const QString TopicColumns = QStringLiteral("iti");
// The first text, field 5 counted from 0, is the title from which Experiments makes the keyword.
const QString ExperimentColumns = QStringLiteral("iiiiitttt");

const std::vector<DBData::TDataFile>& Files()
{
  // Each entry gives the file, its table, its number of rows and a number that continues the count
  // of the earlier files for the same table: the chemistry instruments have 1, then 1 + 298 = 299,
  // then 299 + 433 = 732. Adding a row to a file therefore changes its own row count and the last
  // number of the later files for that table.
  static const std::vector<DBData::TDataFile> files = {
      {"categories_chemistry.tsv", "Instrument_Category_Chemistry", 45, 1},
      {"instruments_chemistry_junior.tsv", "Instrument_Chemistry", 298, 1},
      {"instruments_chemistry_senior.tsv", "Instrument_Chemistry", 433, 299},
      {"categories_biology.tsv", "Instrument_Category_Biology", 49, 1},
      {"instruments_biology.tsv", "Instrument_Biology", 451, 1},
      {"categories_physics.tsv", "Instrument_Category_Physics", 38, 1},
      {"instruments_physics_junior.tsv", "Instrument_Physics", 394, 1},
      {"instruments_physics_senior.tsv", "Instrument_Physics", 478, 395},
      {"books.tsv", "Book", 35, 1},
      {"topics_chemistry.tsv", "Topic", 69, 1},
      {"topics_biology.tsv", "Topic", 68, 70},
      {"topics_physics.tsv", "Topic", 145, 138},
      {"supplementary_chemistry.tsv", "Instrument_Chemistry", 192, 732},
      {"supplementary_biology.tsv", "Instrument_Biology", 222, 452},
      {"supplementary_physics.tsv", "Instrument_Physics", 164, 873},
      {"experiments_chemistry.tsv", "Experiment_Chemistry", 138, 1},
      {"experiments_biology.tsv", "Experiment_Biology", 37, 1},
      {"experiments_physics.tsv", "Experiment_Physics", 73, 1},
  };
  return files;
}

// An unknown name gives an entry with an empty name and 0 rows, which callers test for. The
// reference stays valid because both the list and the empty entry are static.
const DBData::TDataFile& FileEntry(const QString& name)
{
  for (const auto& f : Files())
    if (f.Name == name)
      return f;
  static const DBData::TDataFile none{QString(), QString(), 0, 0};
  return none;
}

// A caller that does not want the reasons may pass null.
void Report(QStringList* problems, const QString& text)
{
  if (problems)
    problems->append(text);
}

// Reads one data file into rows of exactly as many fields as the layout has
// columns. Comment lines ("#...") and blank lines are skipped. Nothing when the
// file is missing or any row is malformed, so no half block is ever written.
std::optional<std::vector<TRow>> ReadFile(const QString& name, const QString& layout, QStringList* problems)
{
  QFile file(DBData::DataFilePath(name));
  if (!file.open(QIODevice::ReadOnly)) {
    Report(problems, QStringLiteral("%1: missing").arg(name));
    return std::nullopt;
  }
  // The decoder remembers that it met invalid bytes, where QString::fromUtf8 would only put
  // replacement characters into the text.
  auto decode = QStringDecoder(QStringDecoder::Utf8);
  const QString text = decode(file.readAll());
  if (decode.hasError()) {
    Report(problems, QStringLiteral("%1: not UTF-8").arg(name));
    return std::nullopt;
  }
  std::vector<TRow> rows;
  bool ok = true;
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (int n = 0; n < lines.size(); ++n) {
    QString line = lines[n];
    // Files with CRLF line ends are read too; the CR would otherwise stay in the last field.
    if (line.endsWith(QLatin1Char('\r')))
      line.chop(1);
    if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
      continue;
    const TRow fields = line.split(QLatin1Char('\t'));
    // The split keeps empty fields, so an empty text between two tabs still counts; a missing or
    // extra tab is what changes the number.
    if (fields.size() != layout.size()) {
      Report(problems, QStringLiteral("%1 line %2: %3 fields, %4 expected")
                           .arg(name)
                           .arg(n + 1)
                           .arg(fields.size())
                           .arg(layout.size()));
      // Reading goes on, so that one run reports the other bad lines as well. The skipped row is
      // not counted, so in a file with a key column the rows after it are reported too.
      ok = false;
      continue;
    }
    for (int c = 0; c < layout.size(); ++c) {
      if (layout[c] == QLatin1Char('t'))
        continue;
      bool isNumber = false;
      const int value = fields[c].trimmed().toInt(&isNumber);
      // A key must equal the row's place among the data rows, from 1: with two rows read, the next
      // one has to carry 3. Comments and blank lines do not count.
      if (!isNumber || (layout[c] == QLatin1Char('k') && value != int(rows.size()) + 1)) {
        // The field's text goes in with the last arg call, which fills %4 and %5 in one pass, so a
        // "%5" inside the field is not taken for a place to fill.
        Report(problems, QStringLiteral("%1 line %2: field %3 \"%4\" is not %5")
                             .arg(name)
                             .arg(n + 1)
                             .arg(c + 1)
                             .arg(fields[c], layout[c] == QLatin1Char('k') ? QStringLiteral("the row's key")
                                                                           : QStringLiteral("a number")));
        ok = false;
      }
    }
    // A row with a bad number is added as well, which keeps the key count right for the rows
    // below; ok already makes sure that nothing is returned.
    rows.push_back(fields);
  }
  // A name outside the file list has 0 expected rows and skips this check. The count is compared
  // only when the rows themselves were fine, so a skipped row is not reported a second time as a
  // wrong total.
  const int expected = FileEntry(name).Rows;
  if (ok && expected > 0 && int(rows.size()) != expected) {
    Report(problems, QStringLiteral("%1: %2 rows, %3 expected").arg(name).arg(rows.size()).arg(expected));
    ok = false;
  }
  if (!ok)
    return std::nullopt;
  return rows;
}

// The row's values as the statement writes them: numbers bare, texts quoted;
// the key column is left out.
QString Values(const TRow& row, const QString& layout)
{
  // The row must have passed ReadFile with the same layout, as the fields are taken by index
  // without a check.
  QStringList values;
  for (int c = 0; c < layout.size(); ++c) {
    switch (layout[c].unicode()) {
    case 'k':
      break;
    case 'i':
      // Parsed and printed anew, so the statement gets a plain number whatever blanks or leading
      // zeros the field had: " 07" becomes 7.
      values << QString::number(row[c].trimmed().toInt());
      break;
    default:
      values << DBData::SqlText(row[c]);
    }
  }
  return values.join(QLatin1Char(','));
}

// Joined with + and not filled in with arg, so a "%1" in a value stays as it is.
QString Statement(const QString& head, const QString& values) { return head + values + QStringLiteral(");"); }

// One block from one file: each row's statement from the head and the row text.
QStringList Block(const QString& file, const QString& layout, QStringList* problems,
                  const std::function<QString(const TRow&)>& statement)
{
  // A refused file and a file without rows both give an empty list; only the problems tell them
  // apart.
  QStringList out;
  if (const auto rows = ReadFile(file, layout, problems))
    for (const TRow& row : *rows)
      out << statement(row);
  return out;
}

QStringList Categories(const QString& subject, QStringList* problems)
{
  // The subject is used in two spellings: Chemistry gives the table Instrument_Category_Chemistry
  // and, in lower case, the file categories_chemistry.tsv.
  const QString head = CategoryHead.arg(subject);
  return Block(QStringLiteral("categories_%1.tsv").arg(subject.toLower()), CategoryColumns, problems,
               [&](const TRow& row) { return Statement(head, Values(row, CategoryColumns)); });
}

// Instrument rows: the computed keyword first, then the file's columns.
QStringList Instruments(const QString& subject, const QString& file, QStringList* problems)
{
  const bool chemistry = subject == QLatin1String("Chemistry");
  const QString head = chemistry ? ChemistryInstrumentHead : InstrumentHead.arg(subject);
  const QString& layout = chemistry ? ChemistryInstrumentColumns : InstrumentColumns;
  // Field 2, counted from 0, is the name. The lambda holds head and layout by reference, which is
  // sound because Block calls it before returning.
  return Block(file, layout, problems, [&](const TRow& row) {
    return Statement(head, DBData::SqlText(CatalogueKeywords::InstrumentKeyWord(row[2])) + QLatin1Char(',') +
                               Values(row, layout));
  });
}

QStringList Topics(const QString& file, QStringList* problems)
{
  return Block(file, TopicColumns, problems, [&](const TRow& row) {
    // Put together by hand and not by Values, because the keyword follows the name here and the
    // last field must stay out.
    const QString values = QString::number(row[0].trimmed().toInt()) + QLatin1Char(',') + DBData::SqlText(row[1]) +
                           QLatin1Char(',') + DBData::SqlText(CatalogueKeywords::TopicKeyWord(row[1]));
    // Any number but 0 marks the topic, and what is written is 1 in each such case.
    if (row[2].trimmed().toInt() != 0)
      return Statement(AbandonedTopicHead, values + QStringLiteral(",1"));
    return Statement(TopicHead, values);
  });
}

QStringList Experiments(const QString& subject, QStringList* problems)
{
  const bool chemistry = subject == QLatin1String("Chemistry");
  const QString head = ExperimentHead.arg(subject);
  return Block(QStringLiteral("experiments_%1.tsv").arg(subject.toLower()), ExperimentColumns, problems,
               [&](const TRow& row) {
                 const QString& title = row[5];
                 const QString keyWord = chemistry ? CatalogueKeywords::ChemistryExperimentKeyWord(title)
                                                   : CatalogueKeywords::ExperimentKeyWord(title);
                 return Statement(head, DBData::SqlText(keyWord) + QLatin1Char(',') + Values(row, ExperimentColumns));
               });
}

} // namespace

namespace DBData {

// Quotes a text for SQL, where a quote inside a text is written twice: 5'6 becomes '5''6'. An
// empty text becomes '', not NULL.
QString SqlText(const QString& text)
{
  QString quoted = text;
  quoted.replace(QLatin1Char('\''), QLatin1String("''"));
  return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

namespace {
// The one folder setting behind DataFilePath and SetDataFolder. It has no lock, so it has to be
// set before other threads ask for a path.
QString& DataFolder()
{
  static QString folder;
  return folder;
}
} // namespace

QString DataFilePath(const QString& name)
{
  const QString& folder = DataFolder();
  // Without a folder of its own the path points into the Qt resources built into the program,
  // which is what ":/" stands for.
  return (folder.isEmpty() ? QStringLiteral(":/database/data") : folder) + QLatin1Char('/') + name;
}

// Works from the next path on, but the word table of the keywords is kept once read, so a call
// after the first keyword no longer changes those words.
void SetDataFolder(const QString& folder) { DataFolder() = folder; }

bool DataFileExists(const QString& name) { return QFile::exists(DataFilePath(name)); }

// Hands out a copy, so a caller cannot alter the list that ReadFile checks against.
std::vector<TDataFile> DataFiles() { return Files(); }

QStringList SeedCategoriesChemistry(QStringList* problems) { return Categories(QStringLiteral("Chemistry"), problems); }
QStringList SeedCategoriesBiology(QStringList* problems) { return Categories(QStringLiteral("Biology"), problems); }
QStringList SeedCategoriesPhysics(QStringList* problems) { return Categories(QStringLiteral("Physics"), problems); }

QStringList SeedInstrumentsChemistryJunior(QStringList* problems)
{
  return Instruments(QStringLiteral("Chemistry"), QStringLiteral("instruments_chemistry_junior.tsv"), problems);
}

QStringList SeedInstrumentsChemistrySenior(QStringList* problems)
{
  return Instruments(QStringLiteral("Chemistry"), QStringLiteral("instruments_chemistry_senior.tsv"), problems);
}

QStringList SeedInstrumentsBiology(QStringList* problems)
{
  return Instruments(QStringLiteral("Biology"), QStringLiteral("instruments_biology.tsv"), problems);
}

QStringList SeedInstrumentsPhysicsJunior(QStringList* problems)
{
  return Instruments(QStringLiteral("Physics"), QStringLiteral("instruments_physics_junior.tsv"), problems);
}

QStringList SeedInstrumentsPhysicsSenior(QStringList* problems)
{
  return Instruments(QStringLiteral("Physics"), QStringLiteral("instruments_physics_senior.tsv"), problems);
}

QStringList SeedBooks(QStringList* problems)
{
  return Block(QStringLiteral("books.tsv"), BookColumns, problems,
               [](const TRow& row) { return Statement(BookHead, Values(row, BookColumns)); });
}

QStringList SeedTopics(QStringList* problems)
{
  // Joined in the order of the file list, because the rows' places in the table follow from it:
  // the biology topics start at 70, after the 69 of chemistry.
  return Topics(QStringLiteral("topics_chemistry.tsv"), problems) +
         Topics(QStringLiteral("topics_biology.tsv"), problems) +
         Topics(QStringLiteral("topics_physics.tsv"), problems);
}

QStringList SeedSupplementaryInstruments(QStringList* problems)
{
  // These rows go into the same tables as the main instrument files and must come after them: the
  // chemistry ones are counted from 732, after 298 + 433 = 731 rows.
  return Instruments(QStringLiteral("Chemistry"), QStringLiteral("supplementary_chemistry.tsv"), problems) +
         Instruments(QStringLiteral("Biology"), QStringLiteral("supplementary_biology.tsv"), problems) +
         Instruments(QStringLiteral("Physics"), QStringLiteral("supplementary_physics.tsv"), problems);
}

QStringList SeedExperimentsChemistry(QStringList* problems)
{
  return Experiments(QStringLiteral("Chemistry"), problems);
}
QStringList SeedExperimentsBiology(QStringList* problems) { return Experiments(QStringLiteral("Biology"), problems); }
QStringList SeedExperimentsPhysics(QStringList* problems) { return Experiments(QStringLiteral("Physics"), problems); }

const std::vector<TBuildStep>& BuildOrder()
{
  // Copies the entries from the file list. A misspelt name gives an empty entry and no error.
  auto files = [](std::initializer_list<const char*> names) {
    std::vector<TDataFile> out;
    for (const char* n : names)
      out.push_back(FileEntry(QString::fromLatin1(n)));
    return out;
  };
  // The files named in a step only describe it; its function chooses what it reads, so the two
  // must be kept in agreement by hand. Junior files stand before senior ones because both fill one
  // table and the senior rows are counted on from the junior ones.
  static const std::vector<TBuildStep> order = {
      {"SeedCategoriesChemistry", SeedCategoriesChemistry, files({"categories_chemistry.tsv"})},
      {"SeedInstrumentsChemistryJunior", SeedInstrumentsChemistryJunior, files({"instruments_chemistry_junior.tsv"})},
      {"SeedInstrumentsChemistrySenior", SeedInstrumentsChemistrySenior, files({"instruments_chemistry_senior.tsv"})},
      {"SeedCategoriesBiology", SeedCategoriesBiology, files({"categories_biology.tsv"})},
      {"SeedInstrumentsBiology", SeedInstrumentsBiology, files({"instruments_biology.tsv"})},
      {"SeedCategoriesPhysics", SeedCategoriesPhysics, files({"categories_physics.tsv"})},
      {"SeedInstrumentsPhysicsJunior", SeedInstrumentsPhysicsJunior, files({"instruments_physics_junior.tsv"})},
      {"SeedInstrumentsPhysicsSenior", SeedInstrumentsPhysicsSenior, files({"instruments_physics_senior.tsv"})},
      {"SeedBooks", SeedBooks, files({"books.tsv"})},
      {"SeedTopics", SeedTopics, files({"topics_chemistry.tsv", "topics_biology.tsv", "topics_physics.tsv"})},
      {"SeedSupplementaryInstruments", SeedSupplementaryInstruments,
       files({"supplementary_chemistry.tsv", "supplementary_biology.tsv", "supplementary_physics.tsv"})},
      {"SeedExperimentsChemistry", SeedExperimentsChemistry, files({"experiments_chemistry.tsv"})},
      {"SeedExperimentsBiology", SeedExperimentsBiology, files({"experiments_biology.tsv"})},
      {"SeedExperimentsPhysics", SeedExperimentsPhysics, files({"experiments_physics.tsv"})},
  };
  return order;
}

QStringList SeedFile(const QString& name, QStringList* problems)
{
  // Taken from the file name: instruments_physics_junior.tsv contains "_physics" and gives
  // Physics.
  QString subject;
  for (const QString& s : {QStringLiteral("Chemistry"), QStringLiteral("Biology"), QStringLiteral("Physics")})
    if (name.contains(QLatin1Char('_') + s.toLower()))
      subject = s;
  // Must come before the next check, which would refuse this name for having no subject.
  if (name == QLatin1String("books.tsv"))
    return SeedBooks(problems);
  if (FileEntry(name).Name.isEmpty() || subject.isEmpty()) {
    Report(problems, QStringLiteral("%1: not a catalogue file").arg(name));
    return {};
  }
  // Categories makes the file name again from the subject; the check against the list above
  // ensures that it is the same file.
  if (name.startsWith(QLatin1String("categories_")))
    return Categories(subject, problems);
  if (name.startsWith(QLatin1String("topics_")))
    return Topics(name, problems);
  if (name.startsWith(QLatin1String("experiments_")))
    return Experiments(subject, problems);
  // What remains are the instruments_ and supplementary_ files, which share the instrument
  // columns.
  return Instruments(subject, name, problems);
}

bool BuildCatalogue(QStringList& statements, QStringList& problems)
{
  // Problems that were in the list before the call do not count as a failure of this one.
  const qsizetype before = problems.size();
  // A failed step does not stop the rest, so one run gathers the problems of all files. After a
  // false answer the statements can hold the blocks that did work, so they are complete only when
  // the answer is true.
  for (const TBuildStep& step : BuildOrder())
    statements += step.Build(&problems);
  return problems.size() == before;
}

} // namespace DBData
