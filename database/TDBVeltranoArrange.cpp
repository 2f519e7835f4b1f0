// The main database's arrangements: the conflict test, the loaders of an
// arrangement and an experiment with their display texts and item lists, and
// every write of an arrangement (one, a topic's group, a status, a deletion).
// Every value is bound; dates are written as the Julian number of the whole day.
#include "TDBVeltrano.h"

#include "DatabaseSharedState.h"
#include "Global.h"
#include "ItemList.h"
#include "RowFields.h"
#include "SQLite3Utils.h"
#include "TDBStandard.h"
#include "VeltranoClass.h"

namespace {

// Turns stored arrangements and experiments into display texts, and checks and writes
// arrangements. A load comes first: LoadArrangement or LoadExperiment fills a
// TArrangeExperimentData, resolving item lists through FormatItemList, and the caption and info
// line methods then only join its fields without reading the tables again. Both arrangement
// loaders select the same two column lists and read them back by position. Inserts and updates
// share one value order. CheckArrangement guards the checked insert, the topic batch and the
// single status change, while the plain insert, the update, the group status and the deletions run
// without it.
const QString TwoBlanks = QStringLiteral("  ");

// Month and day carry no leading zero: 5 March 2024 gives 2024年3月5日.
QString DateText(double julian)
{
  const QDate d = JulianDayToQDate(julian);
  return QStringLiteral("%1年%2月%3日").arg(d.year()).arg(d.month()).arg(d.day());
}

QString MonthDayText(double julian)
{
  const QDate d = JulianDayToQDate(julian);
  return QStringLiteral("%1月%2日").arg(d.month()).arg(d.day());
}

// Sunday 0 .. Saturday 6, the index of the weekday tables.
int WeekdayIndex(double julian) { return JulianDayToQDate(julian).dayOfWeek() % 7; }

// The catalogue tables of the standard database are named after the subject;
// only the three known suffixes ever become part of a statement.
bool IsSubjectTable(const QString& subjectTable)
{
  // A table name cannot be a bound value, so the suffix has to be joined into the SQL text. The
  // match is exact, case included.
  for (int i = 1; i <= 3; ++i)
    if (subjectTable == SubjectName(i))
      return true;
  return false;
}

// The ten values that insert and update have in common, in the order of their first ten
// placeholders. A change of order here must be made in InsertArrangementSQL and in
// UpdateArrangement alike, since values are bound by position alone.
QVariantList RowValues(const TArrangementRow& r)
{
  return {r.TypeID,  r.ExperimentID, r.GradeID,          r.TermID,     r.ClassID, QDateToJulianDay(r.ExperimentDate),
          r.Session, r.LabID,        r.SubjectTeacherID, r.AssistantID};
}

const QString InsertArrangementSQL =
    QStringLiteral("insert into ArrangeExperiment (TypeID,ExperimentID,GradeID,TermID,ClassID,ExperimentDate,Session,"
                   "LabID,SubjectTeacherID,AssistantID,ProposerID,StatusID,ArrangeDate,GroupID) "
                   "values (?,?,?,?,?,?,?,?,?,?,?,?,?,?)");

// Adds the last four of the fourteen insert values; their order follows the column list of
// InsertArrangementSQL.
QVariantList InsertValues(const TArrangementRow& r)
{
  return RowValues(r) << r.ProposerID << r.StatusID << QDateToJulianDay(r.ArrangeDate) << r.GroupID;
}

} // namespace

// Counts the rows equal in all five columns, whatever their status. A row differing in just one of
// them, such as another session on the same day, is no conflict. The date is compared for
// equality, so it must be the same number as the stored one.
TDBVeltrano::TArrangementCheck TDBVeltrano::CheckArrangement(int ExcludeID, int ClassID, int ExperimentID, int Session,
                                                             int LabID, double ExperimentDate)
{
  QString sql = QStringLiteral("select count(*) from ArrangeExperiment where ClassID=? and ExperimentID=? and "
                               "ExperimentDate=? and Session=? and LabID=?");
  QVariantList values{ClassID, ExperimentID, ExperimentDate, Session, LabID};
  // A stored arrangement would match itself, so a caller that changes one passes its key. The
  // inserts pass 0, which leaves the condition out.
  if (ExcludeID > 0) {
    sql += QStringLiteral(" and ArrangeExperimentID<>?");
    values << ExcludeID;
  }
  // A count that could not be read must not pass for "no conflict".
  auto table = GetRow(sql, values);
  // Without a group by, count(*) gives one row even for an empty table, so no row here means the
  // read failed.
  if (!table)
    return TArrangementCheck::acFailed;
  return table->FieldAsInteger(0) > 0 ? TArrangementCheck::acTaken : TArrangementCheck::acFree;
}

// Resolves each entry of the list by its key and joins the results behind their number, as in "[2]
// a 3 pcs、b 1 box". An empty SubjectTable looks the keys up in this database's InstrumentInOut; a
// subject name looks them up in that subject's Instrument_ table of the standard database. Each
// entry costs one query.
QString TDBVeltrano::FormatItemList(const QString& List, bool Detailed, const QString& SubjectTable)
{
  const bool catalogue = !SubjectTable.isEmpty();
  TSqliteDataBase* source = this;
  // An unknown subject leaves no source, so every entry is skipped below and the answer is "[0]".
  // The suffix is thus never joined into a statement unless it passed the test.
  if (catalogue)
    source = IsSubjectTable(SubjectTable) ? static_cast<TSqliteDataBase*>(DataModule::StandardDB) : nullptr;

  QString result;
  int count = 0;
  for (const TItemListEntry& item : ParseItemList(List)) {
    bool ok = false;
    // The key stays unusable, with ok false, when it does not have the form of a key or does not
    // fit 64 bits. Such an entry is dropped and not counted.
    const qint64 key = IsItemKey(item.Key) ? item.Key.toLongLong(&ok) : 0;
    if (!ok || !source)
      continue;
    QString text;
    if (Detailed) {
      auto row = catalogue ? source->GetRow(QStringLiteral("select Name,Spec from Instrument_") + SubjectTable +
                                                QStringLiteral(" where InstrumentID=?"),
                                            {key})
                           : source->GetRow(QStringLiteral("select Location,QuantityCurrent,Name,Spec from "
                                                           "InstrumentInOut where InstrumentInOutID=?"),
                                            {key});
      // An entry whose row is gone is left out of both the text and the count, so the number in
      // front can be smaller than the number of entries in the list.
      if (!row)
        continue;
      // Place and current stock exist for the stock table's rows only. Location "A1" with a
      // current quantity of 5 gives "[A1,5]"; with a quantity of 0 it gives "[A1]", and with
      // neither the brackets are omitted.
      if (!catalogue) {
        QString place = TrimBlanks(row->FieldAsString(QStringLiteral("Location")));
        const double current = row->FieldAsDouble(QStringLiteral("QuantityCurrent"));
        if (current > 0) {
          if (!place.isEmpty())
            place += QLatin1Char(',');
          place += FloatToGeneralText(current);
        }
        if (!place.isEmpty())
          text += QLatin1Char('[') + place + QLatin1Char(']');
      }
      text += row->FieldAsString(QStringLiteral("Name"));
      const QString spec = TrimBlanks(row->FieldAsString(QStringLiteral("Spec")));
      if (!spec.isEmpty())
        text += QLatin1Char('(') + spec + QLatin1Char(')');
      text += QLatin1Char(' ');
    } else {
      const QString name =
          catalogue ? source->GetString(QStringLiteral("select Name from Instrument_") + SubjectTable +
                                            QStringLiteral(" where InstrumentID=?"),
                                        false, {key})
                    : source->GetString(QStringLiteral("select Name from InstrumentInOut where InstrumentInOutID=?"),
                                        false, {key});
      // In the brief form an empty name stands for a missing row, so a row stored without a name
      // is skipped too. The detailed form keeps such a row.
      if (name.isEmpty())
        continue;
      text = name + QLatin1Char(' ');
    }
    // The quantity is the one asked for in the list, not the stock in the brackets before the
    // name. An empty unit leaves a trailing blank, which the trimming below removes.
    text += ItemQuantityText(item.Quantity) + QLatin1Char(' ') + item.Unit;
    if (Detailed && !item.Extra.isEmpty())
      text += QLatin1Char('(') + item.Extra + QLatin1Char(')');
    ++count;
    result += QStringLiteral("、") + TrimBlanks(text);
  }
  if (result.isEmpty())
    return QStringLiteral("[0]");
  // Each entry was added with a separator in front, so the first character is dropped. The
  // separator is a single UTF-16 unit, which makes mid(1) exact.
  return QStringLiteral("[%1] ").arg(count) + result.mid(1);
}

// Must follow ArrangementListColumns in a select, and its order must match the kc positions that
// ArrangementRowOf reads. The names expect ArrangeExperiment under the alias a.
const QString& TDBVeltrano::ArrangementKeyColumns()
{
  static const QString columns =
      QStringLiteral("a.ExperimentID,a.TermID,a.ClassID,a.SubjectTeacherID,a.AssistantID,a.ProposerID,a.GroupID");
  return columns;
}

// Listed must have been read from the same row of Table. Fields present in the list columns are
// taken from it, and only the rest are read here by position.
TArrangementRow TDBVeltrano::ArrangementRowOf(const TSQLiteTable& Table, const TArrangementListRow& Listed)
{
  auto number = [&Table](int column) { return int(Table.FieldAsInteger(column)); };
  // Designated initializers must stay in the order in which TArrangementRow declares its members,
  // or this does not compile.
  return {.ArrangeExperimentID = Listed.ArrangeExperimentID,
          .GroupID = number(kcGroupID),
          .TypeID = Listed.TypeID,
          .ExperimentID = number(kcExperimentID),
          .GradeID = Listed.GradeID,
          .TermID = number(kcTermID),
          .ClassID = number(kcClassID),
          .ExperimentDate = Listed.ExperimentDate,
          .Session = Listed.Session,
          .LabID = Listed.LabID,
          .SubjectTeacherID = number(kcSubjectTeacherID),
          .AssistantID = number(kcAssistantID),
          .ProposerID = number(kcProposerID),
          .StatusID = Listed.StatusID,
          .ArrangeDate = Listed.ArrangeDate};
}

// Fills Data in two steps, first the stored values and then the texts built from them. The zero
// key set at the start is the sign of a missing arrangement; the other fields then keep what they
// held before, so a caller must test the key.
void TDBVeltrano::LoadArrangement(int ID, TArrangeExperimentData& Data)
{
  Data.ArrangeExperimentID = 0;
  // The columns past the stored arrangement's, in their order.
  enum Column {
    // Numbering goes on from kcCount, so the select has to name the list columns, the key columns
    // and then these six in this order. A column inserted in between shifts every position after
    // it.
    acBookID = kcCount,
    acTopicID,
    acContent,
    acInstrument,
    acChemical,
    acProposer,
  };
  // Subselects rather than joins: an arrangement whose experiment or proposer was deleted still
  // loads, with those columns null.
  auto row = GetRow(QStringLiteral("select ") + ArrangementListColumns() + QLatin1Char(',') + ArrangementKeyColumns() +
                        QStringLiteral(",(select BookID from Experiment where ExperimentID=a.ExperimentID),"
                                       "(select TopicID from Experiment where ExperimentID=a.ExperimentID),"
                                       "(select Content from Experiment where ExperimentID=a.ExperimentID),"
                                       "(select Instrument from Experiment where ExperimentID=a.ExperimentID),"
                                       "(select Chemical from Experiment where ExperimentID=a.ExperimentID),"
                                       "(select Name from Staff where StaffID=a.ProposerID) "
                                       "from ArrangeExperiment as a where a.ArrangeExperimentID=?"),
                    {ID});
  if (!row)
    return;
  const TArrangementListRow listed = ArrangementListRowOf(*row);
  const TArrangementRow stored = ArrangementRowOf(*row, listed);
  auto number = [&row](int column) { return int(row->FieldAsInteger(column)); };

  Data.ArrangeExperimentID = listed.ArrangeExperimentID;
  Data.ExperimentID = stored.ExperimentID;
  Data.BookID = number(acBookID);
  Data.TopicID = number(acTopicID);
  Data.TypeID = listed.TypeID;
  Data.GradeID = listed.GradeID;
  Data.TermID = stored.TermID;
  Data.ClassID = stored.ClassID;
  Data.Session = listed.Session;
  Data.LabID = listed.LabID;
  Data.StatusID = listed.StatusID;
  Data.SubjectTeacherID = stored.SubjectTeacherID;
  Data.AssistantID = stored.AssistantID;
  Data.ProposerID = stored.ProposerID;
  // The stored days, a fraction included: the texts below name them.
  Data.ExperimentDate = row->FieldAsDouble(lcExperimentDate);
  Data.ArrangeDate = row->FieldAsDouble(lcArrangeDate);
  Data.Title = listed.Title;
  Data.Content = row->FieldAsString(acContent);
  // The same wording stands in for missing content in LoadExperiment, but there the text is
  // trimmed first, so content of blanks alone is replaced only there.
  if (Data.Content.isEmpty())
    Data.Content = QStringLiteral("详见教材");
  Data.Instrument = row->FieldAsString(acInstrument);
  Data.Chemical = row->FieldAsString(acChemical);
  Data.SubjectTeacher = listed.SubjectTeacher;
  Data.Assistant = listed.Assistant;
  Data.Proposer = row->FieldAsString(acProposer);

  Data.Week = GetWeekOfTerm(Data.ExperimentDate);

  Data.BookName = GetString(QStringLiteral("select Name from Book where BookID=?"), false, {Data.BookID});
  // Holds term, book and topic together, for ArrangementInfoLines. LoadExperiment puts the topic's
  // name alone into this field.
  Data.BookText = TermName(Data.TermID) + TwoBlanks + Data.BookName + TwoBlanks +
                  GetString(QStringLiteral("select Name from Topic where TopicID=?"), false, {Data.TopicID});

  Data.TypeText = ExperimentTypeName(Data.TypeID);

  Data.ClassName = listed.ClassName;
  Data.ClassText = ClassText(Data.ClassID);

  QString time;
  // A week number of 0 or less is left out. In week 3 a full text reads 第3周, weekday, date, lesson
  // time and then the session, such as 第2节; without a lesson time the session follows the date
  // directly.
  if (Data.Week > 0)
    time = QStringLiteral("第%1周").arg(Data.Week) + TwoBlanks;
  time += WeekdayName(WeekdayIndex(Data.ExperimentDate)) + TwoBlanks + DateText(Data.ExperimentDate);
  const QString lesson = GetSessionTime(Data.Session, Data.ExperimentDate);
  if (!lesson.isEmpty())
    time += QLatin1Char(' ') + lesson;
  time += QStringLiteral("  第%1节").arg(Data.Session);
  Data.TimeText = time;

  Data.PlaceText = PlaceText(Data.LabID);

  Data.ProgressText = DateText(Data.ArrangeDate) + TwoBlanks + StatusName(Data.StatusID);

  // The lists are resolved against this database's stock at load time, so the texts show names,
  // places and quantities as they are now, not as they were when the arrangement was made. Brief
  // and detailed forms query each entry separately.
  Data.InstrumentBrief = FormatItemList(Data.Instrument, false, QString());
  Data.ChemicalBrief = FormatItemList(Data.Chemical, false, QString());
  Data.InstrumentDetail = FormatItemList(Data.Instrument, true, QString());
  Data.ChemicalDetail = FormatItemList(Data.Chemical, true, QString());
}

// Needs Data as LoadArrangement fills it. Kind 1 gives the long caption with key, status, day,
// session, place, book and title; kind 2 gives status and title; other kinds give an empty string.
QString TDBVeltrano::ArrangementCaption(const TArrangeExperimentData& Data, int Kind)
{
  switch (Kind) {
  case 1:
    return QStringLiteral("ID:%1  ").arg(Data.ArrangeExperimentID) + QStringLiteral("【") + StatusName(Data.StatusID) +
           QStringLiteral("】【") + MonthDayText(Data.ExperimentDate) + TwoBlanks +
           WeekdayShortName(WeekdayIndex(Data.ExperimentDate)) + QStringLiteral("  第%1节").arg(Data.Session) +
           QStringLiteral("】【") + Data.PlaceText + QStringLiteral("】《") + Data.BookName + QStringLiteral("》") +
           Data.Title;
  case 2:
    return QStringLiteral("【") + StatusName(Data.StatusID) + QStringLiteral("】") + Data.Title;
  default:
    return {};
  }
}

QStringList TDBVeltrano::ArrangementInfoLines(const TArrangeExperimentData& Data)
{
  // The second and third parts begin with two blanks as their separator. When the first part is
  // missing the text would start with them, which is why it is trimmed where the line is built.
  QString teachers;
  if (!Data.SubjectTeacher.isEmpty())
    teachers += QStringLiteral("[科任教师] ") + Data.SubjectTeacher;
  if (!Data.Assistant.isEmpty())
    teachers += QStringLiteral("  [实验员] ") + Data.Assistant;
  if (!Data.Proposer.isEmpty())
    teachers += QStringLiteral("  [申请人] ") + Data.Proposer;
  return {QStringLiteral("【实验名称】") + Data.Title,
          QStringLiteral("【实验分类】") + Data.TypeText,
          QStringLiteral("【实验教材】") + Data.BookText,
          QStringLiteral("【实验班级】") + Data.ClassText,
          QStringLiteral("【实验时间】") + Data.TimeText,
          QStringLiteral("【实验地点】") + Data.PlaceText,
          QStringLiteral("【实验进度】") + Data.ProgressText,
          QStringLiteral("【实验内容】") + Data.Content,
          QStringLiteral("【仪器用品】") + Data.InstrumentDetail,
          QStringLiteral("【药品材料】") + Data.ChemicalDetail,
          QStringLiteral("【负责教师】") + TrimBlanks(teachers)};
}

// An empty SubjectTable reads this database's Experiment, a known subject name that subject's
// table in the standard database. As in LoadArrangement, a zero key afterwards means nothing was
// loaded and the other fields are unchanged.
void TDBVeltrano::LoadExperiment(int ID, const QString& SubjectTable, TArrangeExperimentData& Data)
{
  Data.ExperimentID = 0;
  TSqliteDataBase* source = this;
  QString table = QStringLiteral("Experiment");
  if (!SubjectTable.isEmpty()) {
    if (!IsSubjectTable(SubjectTable) || !DataModule::StandardDB)
      return;
    // Book, topic and item keys belong to the database the experiment came from, so the later
    // lookups must use this same source; in the other database the same numbers could name
    // different rows.
    source = DataModule::StandardDB;
    table = QStringLiteral("Experiment_") + SubjectTable;
  }
  auto row = source->GetRow(QStringLiteral("select * from ") + table + QStringLiteral(" where ExperimentID=?"), {ID});
  if (!row)
    return;
  const RowFields field(*row);
  Data.ExperimentID = field.Int("ExperimentID");
  Data.BookID = field.Int("BookID");
  Data.TopicID = field.Int("TopicID");
  Data.TypeID = field.Int("TypeID");
  Data.TermID = field.Int("TermID");
  Data.Title = field.Trimmed("Title");
  Data.Content = field.Trimmed("Content");
  if (Data.Content.isEmpty())
    Data.Content = QStringLiteral("详见教材");
  Data.Instrument = field.Trimmed("Instrument");
  Data.Chemical = field.Trimmed("Chemical");
  Data.BookName =
      TrimBlanks(source->GetString(QStringLiteral("select Name from Book where BookID=?"), false, {Data.BookID}));
  // Only the topic's name, since ExperimentInfoLines puts BookName in front of it. Data from
  // LoadArrangement shown through that method would name the book twice.
  Data.BookText =
      TrimBlanks(source->GetString(QStringLiteral("select Name from Topic where TopicID=?"), false, {Data.TopicID}));
  Data.InstrumentDetail = FormatItemList(Data.Instrument, true, SubjectTable);
  Data.ChemicalDetail = FormatItemList(Data.Chemical, true, SubjectTable);
}

QStringList TDBVeltrano::ExperimentInfoLines(const TArrangeExperimentData& Data)
{
  QStringList lines;
  lines << QStringLiteral("【实验名称】") + Data.Title;
  lines << QStringLiteral("【实验类型】") + ExperimentTypeName(Data.TypeID);
  lines << QStringLiteral("【实验教材】") + Data.BookName + TwoBlanks + Data.BookText;
  // An experiment without a term gets no line for it, so the result has six or seven lines and a
  // line's position is not fixed.
  if (Data.TermID > 0)
    lines << QStringLiteral("【实验安排】") + TermName(Data.TermID);
  lines << QStringLiteral("【实验内容】") + Data.Content;
  lines << QStringLiteral("【仪器用品】") + Data.InstrumentDetail;
  lines << QStringLiteral("【药品材料】") + Data.ChemicalDetail;
  return lines;
}

// Reads the arrangement's own place and time, tests them against the other arrangements, and only
// then writes the status with Today as its new ArrangeDate. A conflict or an unreadable count
// leaves the row untouched, each with its own result.
TArrangementWrite TDBVeltrano::SetArrangementStatus(int ArrangeExperimentID, int StatusID, const QDate& Today)
{
  auto row = GetRow(QStringLiteral("select ClassID,ExperimentID,Session,LabID,ExperimentDate from ArrangeExperiment "
                                   "where ArrangeExperimentID=?"),
                    {ArrangeExperimentID});
  if (!row)
    return TArrangementWrite::awMissing;
  const RowFields field(*row);
  // The date goes in as the number stored, not by way of a QDate, so a fraction in it is kept for
  // the comparison. The arrangement's own key excludes it from the count.
  switch (CheckArrangement(ArrangeExperimentID, field.Int("ClassID"), field.Int("ExperimentID"), field.Int("Session"),
                           field.Int("LabID"), field.Number("ExperimentDate"))) {
  case TArrangementCheck::acFree:
    break;
  case TArrangementCheck::acTaken:
    return TArrangementWrite::awTaken;
  case TArrangementCheck::acFailed:
    return TArrangementWrite::awUnchecked;
  }
  return ExecSQL(QStringLiteral("update ArrangeExperiment set StatusID=?,ArrangeDate=? where ArrangeExperimentID=?"),
                 {StatusID, QDateToJulianDay(Today), ArrangeExperimentID})
             ? TArrangementWrite::awDone
             : TArrangementWrite::awFailed;
}

bool TDBVeltrano::DeleteArrangement(int ArrangeExperimentID)
{
  return ExecSQL(QStringLiteral("delete from ArrangeExperiment where ArrangeExperimentID=?"), {ArrangeExperimentID});
}

qint64 TDBVeltrano::CountGroup(int GroupID)
{
  return GetInt64(QStringLiteral("select count(*) from ArrangeExperiment where GroupID=?"), {GroupID});
}

// One statement changes all rows of the group together and stamps them with the same date. No
// conflict test is made, unlike in SetArrangementStatus.
bool TDBVeltrano::SetGroupStatus(int GroupID, int StatusID, const QDate& Today)
{
  return ExecSQL(QStringLiteral("update ArrangeExperiment set StatusID=?,ArrangeDate=? where GroupID=?;"),
                 {StatusID, QDateToJulianDay(Today), GroupID});
}

// A term above 0 determines the grade by itself. Without one the school's own type is used, or 0
// for a combined school, where the type does not tell which stage is meant.
int TDBVeltrano::GradeOfTerm(int TermID)
{
  if (TermID > 0)
    return TermToSchoolType(TermID);
  const int schoolType = DataModule::SchoolTypeID;
  return schoolType == CombinedSchoolTypeID ? 0 : schoolType;
}

// Data is reset first, so after a missing arrangement it holds defaults and nothing of an earlier
// load.
void TDBVeltrano::LoadArrangementEdit(int ArrangeExperimentID, TArrangementEditData& Data)
{
  Data = TArrangementEditData();
  // Without its experiment or its class an arrangement cannot be edited.
  auto row = GetRow(QStringLiteral("select ") + ArrangementListColumns() + QLatin1Char(',') + ArrangementKeyColumns() +
                        QStringLiteral(" from ArrangeExperiment as a where a.ArrangeExperimentID=? "
                                       "and exists (select 1 from Experiment where ExperimentID=a.ExperimentID) "
                                       "and exists (select 1 from Classes where ClassID=a.ClassID)"),
                    {ArrangeExperimentID});
  if (!row)
    return;
  const TArrangementListRow listed = ArrangementListRowOf(*row);
  Data.Row = ArrangementRowOf(*row, listed);
  Data.Title = listed.Title;
  Data.ClassName = listed.ClassName;
  Data.LabName = listed.LabName;
  Data.SubjectTeacher = listed.SubjectTeacher;
  Data.Assistant = listed.Assistant;
}

std::vector<TTopicExperiment> TDBVeltrano::TopicExperiments(int TopicID)
{
  // The collation chinese_asc is not built into SQLite; it must be registered on the connection
  // before this statement can be prepared.
  auto table = GetTable(QStringLiteral("select ExperimentID,TypeID,TermID,Title from Experiment where TopicID=? "
                                       "order by TypeID,ExperimentIndex,Title COLLATE chinese_asc;"),
                        {TopicID});
  return ReadRows(table.get(), [](const TSQLiteTable& row) {
    const RowFields field(row);
    return TTopicExperiment{field.Int("ExperimentID"), field.Int("TypeID"), field.Int("TermID"), field.Text("Title")};
  });
}

// Stores the row as given, its GroupID included and without a conflict test;
// InsertCheckedArrangement is the guarded way in. Row.ArrangeExperimentID is not written.
bool TDBVeltrano::InsertArrangement(const TArrangementRow& Row)
{
  return ExecSQL(InsertArrangementSQL, InsertValues(Row));
}

// ProposerID and GroupID are not among the columns set, so an edit keeps the arrangement's
// proposer and its group even if Row holds other values.
bool TDBVeltrano::UpdateArrangement(const TArrangementRow& Row)
{
  return ExecSQL(QStringLiteral("update ArrangeExperiment set TypeID=?,ExperimentID=?,GradeID=?,TermID=?,ClassID=?,"
                                "ExperimentDate=?,Session=?,LabID=?,SubjectTeacherID=?,AssistantID=?,StatusID=?,"
                                "ArrangeDate=? where ArrangeExperimentID=?"),
                 RowValues(Row) << Row.StatusID << QDateToJulianDay(Row.ArrangeDate) << Row.ArrangeExperimentID);
}

// Stores one arrangement for each experiment under a common new group number, all or none. Base
// supplies class, day, session, laboratory and people; experiment, type, term, grade and group are
// replaced for each row.
TArrangementWrite TDBVeltrano::InsertTopicArrangements(const TArrangementRow& Base,
                                                       const std::vector<TTopicExperiment>& Experiments)
{
  if (Experiments.empty())
    return TArrangementWrite::awMissing;
  // The transaction's body can report only success or failure, so this flag carries out whether a
  // conflict was the cause. An unreadable count ends as awFailed here, not as awUnchecked.
  bool taken = false;
  const bool stored = RunTransaction([&] {
    // Read inside the transaction, so two batches never share a number.
    auto top = GetRow(QStringLiteral("select max(GroupID) from ArrangeExperiment"), {});
    if (!top)
      return false;
    // With 7 as the highest number stored, the batch gets 8. The number of a deleted highest group
    // is therefore given out again.
    const int group = int(top->FieldAsInteger(0)) + 1;
    for (const TTopicExperiment& e : Experiments) {
      TArrangementRow row = Base;
      row.ExperimentID = e.ExperimentID;
      row.TypeID = e.TypeID;
      row.TermID = e.TermID;
      row.GradeID = GradeOfTerm(e.TermID);
      row.GroupID = group;
      // The test also sees the rows this batch has already inserted, so an experiment listed twice
      // meets its own first row and the whole batch is given up as taken.
      switch (CheckArrangement(0, row.ClassID, row.ExperimentID, row.Session, row.LabID,
                               QDateToJulianDay(row.ExperimentDate))) {
      case TArrangementCheck::acFree:
        break;
      case TArrangementCheck::acTaken:
        taken = true;
        return false;
      case TArrangementCheck::acFailed:
        return false;
      }
      if (!ExecSQL(InsertArrangementSQL, InsertValues(row)))
        return false;
    }
    return true;
  });
  if (stored)
    return TArrangementWrite::awDone;
  return taken ? TArrangementWrite::awTaken : TArrangementWrite::awFailed;
}

bool TDBVeltrano::DeleteGroup(int GroupID)
{
  return ExecSQL(QStringLiteral("delete from ArrangeExperiment where GroupID=?"), {GroupID});
}

// Test and insert share one transaction, so the row is written against the same state that was
// found free. The result distinguishes a conflict from every other failure, as in
// InsertTopicArrangements.
TArrangementWrite TDBVeltrano::InsertCheckedArrangement(const TArrangementRow& Row)
{
  bool taken = false;
  const bool stored = RunTransaction([&] {
    switch (CheckArrangement(0, Row.ClassID, Row.ExperimentID, Row.Session, Row.LabID,
                             QDateToJulianDay(Row.ExperimentDate))) {
    case TArrangementCheck::acFree:
      return InsertArrangement(Row);
    case TArrangementCheck::acTaken:
      taken = true;
      return false;
    case TArrangementCheck::acFailed:
      return false;
    }
    // Reached only by a value outside the three cases; it counts as a failure and nothing is
    // stored.
    return false;
  });
  if (stored)
    return TArrangementWrite::awDone;
  return taken ? TArrangementWrite::awTaken : TArrangementWrite::awFailed;
}
