// The progress list's reads: the count of each status under the page's
// filters, and the rows of one status read by column position, so a list of a
// hundred thousand arrangements costs little more than its statement.
#include "TDBVeltrano.h"

#include "SQLite3Utils.h"

namespace {

// The columns of PendingRowsSQL, in their order.
enum PendingColumn {
  pcArrangeExperimentID,
  pcStatusID,
  pcExperimentDate,
  pcSession,
  pcLabID,
  pcGradeID,
  pcLabName,
  pcClassName,
  pcTypeID,
  pcTitle,
  pcSubjectTeacher,
  pcClassTeacher,
  pcAssistant,
  pcArrangeDate,
};

const QString PendingRowsSQL = QStringLiteral(
    "select a.ArrangeExperimentID,a.StatusID,a.ExperimentDate,a.Session,a.LabID,a.GradeID,"
    "(select Name from Labs where LabID=a.LabID),"
    "(select Name from Classes where ClassID=a.ClassID),a.TypeID,"
    "(select Title from Experiment where ExperimentID=a.ExperimentID),"
    "(select Name from Staff where StaffID=a.SubjectTeacherID),"
    "(select Name from Staff where StaffID=(select ClassTeacherID from Classes where ClassID=a.ClassID)),"
    "(select Name from Staff where StaffID=a.AssistantID),a.ArrangeDate "
    "from ArrangeExperiment as a where a.ArrangeExperimentID in "
    "(select a.ArrangeExperimentID from ArrangeExperiment as a where a.StatusID=?");

TArrangementListRow PendingRowAt(const TSQLiteTable& table)
{
  TArrangementListRow row;
  row.ArrangeExperimentID = int(table.FieldAsInteger(pcArrangeExperimentID));
  row.StatusID = int(table.FieldAsInteger(pcStatusID));
  row.ExperimentDate = JulianDayToQDate(table.FieldAsDouble(pcExperimentDate));
  row.Session = int(table.FieldAsInteger(pcSession));
  row.LabID = int(table.FieldAsInteger(pcLabID));
  row.GradeID = int(table.FieldAsInteger(pcGradeID));
  row.LabName = table.FieldAsString(pcLabName);
  row.ClassName = table.FieldAsString(pcClassName);
  row.TypeID = int(table.FieldAsInteger(pcTypeID));
  row.Title = table.FieldAsString(pcTitle);
  row.SubjectTeacher = table.FieldAsString(pcSubjectTeacher);
  row.ClassTeacher = table.FieldAsString(pcClassTeacher);
  row.Assistant = table.FieldAsString(pcAssistant);
  row.ArrangeDate = JulianDayToQDate(table.FieldAsDouble(pcArrangeDate));
  return row;
}

} // namespace

std::array<qint64, 5> TDBVeltrano::CountPendingStatuses(const TPendingFilter& Filter)
{
  std::array<qint64, 5> counts{};
  QVariantList values;
  const QString sql =
      QStringLiteral("select a.StatusID,count(*) from ArrangeExperiment as a where a.StatusID>=0 and a.StatusID<=4") +
      ArrangementFilterText(Filter, values) + QStringLiteral(" group by a.StatusID");
  auto table = GetTable(sql, values);
  if (!table)
    return counts;
  for (table->MoveFirst(); !table->Eof(); table->Next())
    counts[size_t(table->FieldAsInteger(0))] = table->FieldAsInteger(1);
  return counts;
}

std::vector<TArrangementListRow> TDBVeltrano::LoadPendingRows(const TPendingFilter& Filter, int StatusID)
{
  QVariantList values{StatusID};
  // The keys come from the date index alone; the rows are then read in the
  // order of their keys, which is the order of the file, instead of one
  // scattered page read for every row in the order of their dates.
  const QString sql = PendingRowsSQL + ArrangementFilterText(Filter, values) +
                      QStringLiteral(") order by a.ExperimentDate desc,a.Session desc,a.TermID,a.TypeID");
  auto table = GetTable(sql, values);
  std::vector<TArrangementListRow> rows;
  if (!table)
    return rows;
  rows.reserve(size_t(table->RowCount()));
  for (table->MoveFirst(); !table->Eof(); table->Next())
    rows.push_back(PendingRowAt(*table));
  return rows;
}
