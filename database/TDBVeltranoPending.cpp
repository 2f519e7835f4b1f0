// The main database's reads and writes for the progress list, the arrangement
// dialog and the status-by-group dialog. Every value is bound; dates are
// written as the Julian number of the whole day.
#include "TDBVeltrano.h"

#include "Global.h"
#include "RowFields.h"
#include "SQLite3Utils.h"
#include "SharedState.h"
#include "VeltranoClass.h"

namespace {

// Lesson labels of a timetable text: trimmed, then every blank ends one label
// (two blanks in a row give an empty label, which still counts as a lesson).
QStringList LessonLabels(const QString& text)
{
  const QString t = TrimBlanks(text);
  // An empty text gives no lessons at all, where a plain split would give one empty label. "1 2
  // 3" gives four labels: "1", "2", "" and "3".
  return t.isEmpty() ? QStringList() : t.split(QLatin1Char(' '));
}

QDate DateField(const RowFields& field, const char* name) { return JulianDayToQDate(field.Number(name)); }

// The ten values follow the order of the first ten columns in both InsertArrangementSQL and the
// set list of UpdateArrangement. The placeholders are matched by position alone, so a change of
// order here has to be made in both statements.
QVariantList RowValues(const TArrangementRow& r)
{
  return {r.TypeID,  r.ExperimentID, r.GradeID,          r.TermID,     r.ClassID, QDateToJulianDay(r.ExperimentDate),
          r.Session, r.LabID,        r.SubjectTeacherID, r.AssistantID};
}

// Fourteen columns and fourteen placeholders: the first ten are filled by RowValues, the last four
// by InsertValues. ArrangeExperimentID is not among them, so the key held in a TArrangementRow
// plays no part in an insert.
const QString InsertArrangementSQL =
    QStringLiteral("insert into ArrangeExperiment (TypeID,ExperimentID,GradeID,TermID,ClassID,ExperimentDate,Session,"
                   "LabID,SubjectTeacherID,AssistantID,ProposerID,StatusID,ArrangeDate,GroupID) "
                   "values (?,?,?,?,?,?,?,?,?,?,?,?,?,?)");

// Appends the four values that follow the shared ten, in the order the insert names their columns.
QVariantList InsertValues(const TArrangementRow& r)
{
  return RowValues(r) << r.ProposerID << r.StatusID << QDateToJulianDay(r.ArrangeDate) << r.GroupID;
}

} // namespace

// Data is reset first, so a year without a row leaves it at its defaults instead of holding what
// an earlier load put there.
void TDBVeltrano::LoadSchoolYear(int SchoolYear, TSchoolYearData& Data)
{
  Data = TSchoolYearData();
  auto row =
      GetRow(QStringLiteral("select * from Annual where SchoolYear=? order by SchoolYear desc limit 1;"), {SchoolYear});
  if (!row)
    return;
  const RowFields field(*row);
  Data.SchoolYear = field.Int("SchoolYear");
  // These lists are indexed by the term's number, 1 or 2; slot 0 is a blank filler that keeps the
  // index equal to the number.
  Data.TermStart = {QDate(), DateField(field, "Term1StartDate"), DateField(field, "Term2StartDate")};
  Data.TermEnd = {QDate(), DateField(field, "Term1EndDate"), DateField(field, "Term2EndDate")};
  Data.AMLessons = {QStringList(), LessonLabels(field.Text("Term1AM")), LessonLabels(field.Text("Term2AM"))};
  Data.PMLessons = {QStringList(), LessonLabels(field.Text("Term1PM")), LessonLabels(field.Text("Term2PM"))};
}

// Sorts the arrangements into five lists by one query: the list at index n holds the rows with
// StatusID n. Rows are appended as they are read, so each list keeps the order of the query. A
// failed query gives five empty lists, just as a filter that matches nothing does.
std::array<std::vector<TArrangementListRow>, 5> TDBVeltrano::LoadPendingLists(const TPendingFilter& Filter)
{
  std::array<std::vector<TArrangementListRow>, 5> lists;
  // Names are fetched by subselects instead of joins, so an arrangement whose place, class,
  // experiment or teacher has no row is still listed, with that name null.
  QString sql = QStringLiteral(
      "select a.ArrangeExperimentID,a.StatusID,a.ExperimentDate,a.Session,a.LabID,a.GradeID,"
      "(select Name from Labs where LabID=a.LabID) as LabName,"
      "(select Name from Classes where ClassID=a.ClassID) as ClassName,a.TypeID,"
      "(select Title from Experiment where ExperimentID=a.ExperimentID) as Title,"
      "(select Name from Staff where StaffID=a.SubjectTeacherID) as SubjectTeacher,"
      "(select Name from Staff where StaffID=(select ClassTeacherID from Classes where ClassID=a.ClassID)) as "
      "ClassTeacher,"
      "(select Name from Staff where StaffID=a.AssistantID) as Assistant,a.ArrangeDate "
      "from ArrangeExperiment as a where a.StatusID>=0 and a.StatusID<=4");
  QVariantList values;
  // The filter's conditions extend the where clause and its values go into the bound list, so this
  // has to come before the order clause is added.
  sql += ArrangementFilterText(Filter, values);
  sql += QStringLiteral(" order by a.ExperimentDate desc,a.Session desc,a.TermID,a.TypeID");

  auto table = GetTable(sql, values);
  if (!table)
    return lists;
  for (table->MoveFirst(); !table->Eof(); table->Next()) {
    TArrangementListRow row = ArrangementListRowOf(*table);
    // The where clause holds StatusID to 0 through 4, which are the valid indexes of the array.
    // Letting a further status through means enlarging the array as well.
    lists[size_t(row.StatusID)].push_back(std::move(row));
  }
  return lists;
}

// Reads the class, experiment, session, place and date the arrangement has now, and changes the
// status only if CheckArrangementFree accepts them. The result tells a missing row, a refused slot
// and a failed write apart.
TArrangementWrite TDBVeltrano::SetArrangementStatus(int ArrangeExperimentID, int StatusID, const QDate& Today)
{
  auto row = GetRow(QStringLiteral("select ClassID,ExperimentID,Session,LabID,ExperimentDate from ArrangeExperiment "
                                   "where ArrangeExperimentID=?"),
                    {ArrangeExperimentID});
  if (!row)
    return TArrangementWrite::awMissing;
  const RowFields field(*row);
  // The date is passed on as the stored number, without a detour through QDate.
  if (!CheckArrangementFree(ArrangeExperimentID, field.Int("ClassID"), field.Int("ExperimentID"), field.Int("Session"),
                            field.Int("LabID"), field.Number("ExperimentDate"), false))
    return TArrangementWrite::awTaken;
  // ArrangeDate is stamped with Today along with the status, so it tells when the status was last
  // set here, not the day of the lesson (ExperimentDate).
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

// One statement covers the whole group, so its rows change together or, on an error, not at all.
bool TDBVeltrano::SetGroupStatus(int GroupID, int StatusID, const QDate& Today)
{
  return ExecSQL(QStringLiteral("update ArrangeExperiment set StatusID=?,ArrangeDate=? where GroupID=?;"),
                 {StatusID, QDateToJulianDay(Today), GroupID});
}

// Prefers the StaffType 1 member whose KeyWord is "admin" in whatever case, then falls back to
// some member of that type. Neither query has an order, so which of several matches is returned is
// not fixed.
int TDBVeltrano::FindAdminStaffID()
{
  const int admin =
      int(GetInt64(QStringLiteral("select StaffID from Staff where StaffType=1 and lower(KeyWord)='admin' limit 1;")));
  return admin > 0 ? admin : int(GetInt64(QStringLiteral("select StaffID from Staff where StaffType=1 limit 1;")));
}

QString TDBVeltrano::StaffName(int StaffID)
{
  return GetString(QStringLiteral("select Name from Staff where StaffID=?"), {StaffID});
}

QString TDBVeltrano::LabName(int LabID)
{
  return GetString(QStringLiteral("select Name from Labs where LabID=?"), {LabID});
}

QString TDBVeltrano::PlaceText(int LabID)
{
  // Zero stands for the classroom, the same value FillLabs gives its first entry; no row of Labs
  // is read for it.
  if (LabID <= 0)
    return QStringLiteral("教室");
  // With the name "Lab 1" and the address "Room 203" the text is "Lab 1  Room 203"; without an
  // address the trim takes the two separating blanks away.
  return TrimBlanks(LabName(LabID) + QStringLiteral("  ") +
                    GetString(QStringLiteral("select Address from Labs where LabID=?"), {LabID}));
}

int TDBVeltrano::ClassSubjectTeacherID(int ClassID)
{
  return int(GetInt64(QStringLiteral("select SubjectTeacherID from Classes where ClassID=?"), {ClassID}));
}

QString TDBVeltrano::ClassText(int ClassID)
{
  const QString name = GetString(QStringLiteral("select Name from Classes where ClassID=?"), {ClassID});
  const qint64 students = GetInt64(QStringLiteral("select StudentNumber from Classes where ClassID=?"), {ClassID});
  const QString classTeacher = GetString(
      QStringLiteral("select (select Name from Staff where Staff.StaffID=Classes.ClassTeacherID) from Classes "
                     "where ClassID=?"),
      {ClassID});
  // The inner trim drops the blanks after the count when there is no class teacher: "Class 1" with
  // 45 students then reads "Class 1  共45人".
  return TrimBlanks(name + QStringLiteral("  ") + TrimBlanks(QStringLiteral("共%1人  ").arg(students) + classTeacher));
}

// A positive term decides the grade by itself. Without one the school's own type is used, except
// that a combined school has no single type to offer and gives 0.
int TDBVeltrano::GradeOfTerm(int TermID)
{
  if (TermID > 0)
    return TermToSchoolType(TermID);
  return DataModule::SchoolTypeID == CombinedSchoolTypeID ? 0 : DataModule::SchoolTypeID;
}

void TDBVeltrano::LoadArrangementEdit(int ArrangeExperimentID, TArrangementEditData& Data)
{
  Data = TArrangementEditData();
  // Experiment and Classes are joined, so an arrangement whose experiment or class no longer
  // exists is not found and Data stays at its defaults. The place and the two staff names come
  // from subselects and may be absent, as with LabID 0 for the classroom.
  auto row =
      GetRow(QStringLiteral("select a.*,b.Title,c.Name as ClassName,"
                            "(select Name from Labs where Labs.LabID=a.LabID) as LabName,"
                            "(select Name from Staff where Staff.StaffID=a.SubjectTeacherID) as SubjectTeacher,"
                            "(select Name from Staff where Staff.StaffID=a.AssistantID) as Assistant "
                            "from ArrangeExperiment as a,Experiment as b,Classes as c "
                            "where a.ExperimentID=b.ExperimentID and a.ClassID=c.ClassID and a.ArrangeExperimentID=?"),
             {ArrangeExperimentID});
  if (!row)
    return;
  const RowFields field(*row);
  TArrangementRow& r = Data.Row;
  r.ArrangeExperimentID = field.Int("ArrangeExperimentID");
  r.GroupID = field.Int("GroupID");
  r.TypeID = field.Int("TypeID");
  r.ExperimentID = field.Int("ExperimentID");
  r.GradeID = field.Int("GradeID");
  r.TermID = field.Int("TermID");
  r.ClassID = field.Int("ClassID");
  r.ExperimentDate = DateField(field, "ExperimentDate");
  r.Session = field.Int("Session");
  r.LabID = field.Int("LabID");
  r.SubjectTeacherID = field.Int("SubjectTeacherID");
  r.AssistantID = field.Int("AssistantID");
  r.ProposerID = field.Int("ProposerID");
  r.StatusID = field.Int("StatusID");
  r.ArrangeDate = DateField(field, "ArrangeDate");
  Data.Title = field.Text("Title");
  Data.ClassName = field.Text("ClassName");
  Data.LabName = field.Text("LabName");
  Data.SubjectTeacher = field.Text("SubjectTeacher");
  Data.Assistant = field.Text("Assistant");
}

std::vector<TTopicExperiment> TDBVeltrano::TopicExperiments(int TopicID)
{
  std::vector<TTopicExperiment> experiments;
  // chinese_asc is not a collation built into SQLite: it has to be registered on the connection,
  // or the statement fails to prepare.
  auto table = GetTable(QStringLiteral("select ExperimentID,TypeID,TermID,Title from Experiment where TopicID=? "
                                       "order by TypeID,ExperimentIndex,Title COLLATE chinese_asc;"),
                        {TopicID});
  // A failed query looks like a topic without experiments; InsertTopicArrangements answers such an
  // empty list with awMissing.
  if (!table)
    return experiments;
  for (table->MoveFirst(); !table->Eof(); table->Next()) {
    const RowFields field(*table);
    // The braces fill TTopicExperiment by position, so the order of its members matters here.
    experiments.push_back({field.Int("ExperimentID"), field.Int("TypeID"), field.Int("TermID"), field.Text("Title")});
  }
  return experiments;
}

bool TDBVeltrano::InsertArrangement(const TArrangementRow& Row)
{
  return ExecSQL(InsertArrangementSQL, InsertValues(Row));
}

bool TDBVeltrano::UpdateArrangement(const TArrangementRow& Row)
{
  // GroupID and ProposerID are not in the set list, so an edit keeps the row's group and proposer
  // whatever Row holds for them. The key is bound last, for the where clause.
  return ExecSQL(QStringLiteral("update ArrangeExperiment set TypeID=?,ExperimentID=?,GradeID=?,TermID=?,ClassID=?,"
                                "ExperimentDate=?,Session=?,LabID=?,SubjectTeacherID=?,AssistantID=?,StatusID=?,"
                                "ArrangeDate=? where ArrangeExperimentID=?"),
                 RowValues(Row) << Row.StatusID << QDateToJulianDay(Row.ArrangeDate) << Row.ArrangeExperimentID);
}

// Stores one arrangement for each experiment, all under one new group number, as a single
// transaction: the first slot that is taken or step that fails ends the whole batch.
TArrangementWrite TDBVeltrano::InsertTopicArrangements(const TArrangementRow& Base,
                                                       const std::vector<TTopicExperiment>& Experiments)
{
  if (Experiments.empty())
    return TArrangementWrite::awMissing;
  // The transaction's body can report only true or false, so this flag carries out the reason that
  // separates awTaken from awFailed.
  bool taken = false;
  const bool stored = RunTransaction([&] {
    // Read inside the transaction, so two batches never share a number.
    auto top = GetRow(QStringLiteral("select max(GroupID) from ArrangeExperiment"), {});
    // max() gives one row even over an empty table, so no row here means the query failed, not
    // that there are no groups yet.
    if (!top)
      return false;
    // With 7 as the highest number in use, the batch becomes group 8.
    const int group = int(top->FieldAsInteger(0)) + 1;
    for (const TTopicExperiment& e : Experiments) {
      // Base supplies what the batch shares, such as class, date, session, place and staff; the
      // fields set below differ by experiment or belong to the new group.
      TArrangementRow row = Base;
      row.ExperimentID = e.ExperimentID;
      row.TypeID = e.TypeID;
      row.TermID = e.TermID;
      row.GradeID = GradeOfTerm(e.TermID);
      row.GroupID = group;
      // The key is 0 because the row is not stored yet. The date is converted to the number the
      // column holds, the form SetArrangementStatus passes to its check too.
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
