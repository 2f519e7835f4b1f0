// The main database's reads for the year calendar and the progress list: the
// calendar's school year, the counts of a week's cells, the arrangements of one
// day and the progress list's arrangements by status, all under one filter.
// Every value is bound; dates are read as whole days.
#include "TDBVeltrano.h"

#include "RowFields.h"
#include "SQLite3Utils.h"
#include "SharedState.h"
#include "VeltranoClass.h"

#include <QHash>
#include <map>

void TDBVeltrano::LoadCalendarYear(int SchoolYear, TSchoolYearData& Data)
{
  Data = TSchoolYearData();
  const int year =
      SchoolYear != 0
          ? SchoolYear
          : int(GetInt64(QStringLiteral("select SchoolYear from Annual order by SchoolYear desc limit 1;")));
  if (year != 0)
    LoadSchoolYear(year, Data);
}

QString TDBVeltrano::ArrangementFilterText(const TPendingFilter& Filter, QVariantList& Values)
{
  QString filter;
  // The grade is a filter only where a school has two stages.
  if (DataModule::SchoolTypeID == CombinedSchoolTypeID && Filter.GradeID != 0) {
    filter += QStringLiteral(" and a.GradeID=?");
    Values << Filter.GradeID;
  }
  // Tested on each row ("+"), never taken as a constant of the order: the
  // status index then still gives the list's order, type and key, whole.
  if (Filter.TypeID != 0) {
    filter += QStringLiteral(" and +a.TypeID=?");
    Values << Filter.TypeID;
  }
  if (Filter.LabID != -1) {
    filter += QStringLiteral(" and a.LabID=?");
    Values << Filter.LabID;
  }
  // Whole days, both ends included: a date column holds the Julian number of
  // its midnight, and a stray fraction still belongs to that day.
  filter += QStringLiteral(" and a.ExperimentDate>=? and a.ExperimentDate<?");
  Values << QDateToJulianDay(Filter.From) << QDateToJulianDay(Filter.To.addDays(1));
  return filter;
}

const QString& TDBVeltrano::ArrangementListColumns()
{
  static const QString columns = QStringLiteral(
      "a.ArrangeExperimentID,a.StatusID,a.ExperimentDate,a.Session,a.LabID,a.GradeID,"
      "(select Name from Labs where LabID=a.LabID),"
      "(select Name from Classes where ClassID=a.ClassID),a.TypeID,"
      "(select Title from Experiment where ExperimentID=a.ExperimentID),"
      "(select Name from Staff where StaffID=a.SubjectTeacherID),"
      "(select Name from Staff where StaffID=(select ClassTeacherID from Classes where ClassID=a.ClassID)),"
      "(select Name from Staff where StaffID=a.AssistantID),a.ArrangeDate");
  return columns;
}

TArrangementListRow TDBVeltrano::ArrangementListRowOf(const TSQLiteTable& Table)
{
  TArrangementListRow row;
  row.ArrangeExperimentID = int(Table.FieldAsInteger(lcArrangeExperimentID));
  row.StatusID = int(Table.FieldAsInteger(lcStatusID));
  row.ExperimentDate = JulianDayToQDate(Table.FieldAsDouble(lcExperimentDate));
  row.Session = int(Table.FieldAsInteger(lcSession));
  row.LabID = int(Table.FieldAsInteger(lcLabID));
  row.GradeID = int(Table.FieldAsInteger(lcGradeID));
  row.LabName = Table.FieldAsString(lcLabName);
  row.ClassName = Table.FieldAsString(lcClassName);
  row.TypeID = int(Table.FieldAsInteger(lcTypeID));
  row.Title = Table.FieldAsString(lcTitle);
  row.SubjectTeacher = Table.FieldAsString(lcSubjectTeacher);
  row.ClassTeacher = Table.FieldAsString(lcClassTeacher);
  row.Assistant = Table.FieldAsString(lcAssistant);
  row.ArrangeDate = JulianDayToQDate(Table.FieldAsDouble(lcArrangeDate));
  return row;
}

std::vector<TCalendarCount> TDBVeltrano::CalendarCounts(const TPendingFilter& Filter, int Session)
{
  std::vector<TCalendarCount> counts;
  if (!Filter.From.isValid() || !Filter.To.isValid() || Filter.To < Filter.From)
    return counts;
  QVariantList values;
  QString sql = QStringLiteral("select a.ExperimentDate,a.Session,a.TypeID,count(*) from ArrangeExperiment as a "
                               "where a.StatusID>0") +
                ArrangementFilterText(Filter, values);
  if (Session > 0) {
    sql += QStringLiteral(" and a.Session=?");
    values << Session;
  }
  // Grouped in the order of the date index (its status between), so the
  // groups come as the index is read, without a sort of every row counted;
  // the statuses of one cell are added up below.
  sql += QStringLiteral(" group by a.ExperimentDate,a.StatusID,a.Session,a.TypeID");
  auto table = GetTable(sql, values);
  struct CountRow {
    QDate Date;
    int Session;
    qint64 Type;
    qint64 Count;
  };
  const auto rows = ReadRows(table.get(), [](const TSQLiteTable& row) {
    return CountRow{JulianDayToQDate(row.FieldAsDouble(0)), int(row.FieldAsInteger(1)), row.FieldAsInteger(2),
                    row.FieldAsInteger(3)};
  });
  // Rows of one day with different fractions land in one cell.
  std::map<std::pair<qint64, int>, TCalendarCount> cells;
  for (const CountRow& row : rows) {
    TCalendarCount& cell = cells[{row.Date.toJulianDay(), row.Session}];
    cell.Date = row.Date;
    cell.Session = row.Session;
    if (row.Type == 1)
      cell.Demonstrations += row.Count;
    else if (row.Type == 2)
      cell.Groups += row.Count;
  }
  counts.reserve(cells.size());
  for (auto& [key, cell] : cells)
    counts.push_back(cell);
  return counts;
}

// The day list's and the progress list's rows, up to tens of thousands at a
// time, read without a lookup per row: the arrangement's own columns come from its table, and the
// names from the few rows of the tables they name, read once for the list.
// A key without its row gives an empty name, as a lookup would.
namespace {

constexpr const char* PendingKeyColumns =
    "a.ArrangeExperimentID,a.StatusID,a.ExperimentDate,a.Session,a.LabID,a.GradeID,a.ClassID,a.TypeID,"
    "a.ExperimentID,a.SubjectTeacherID,a.AssistantID,a.ArrangeDate";
enum PendingKeyColumn {
  pkArrangeExperimentID,
  pkStatusID,
  pkExperimentDate,
  pkSession,
  pkLabID,
  pkGradeID,
  pkClassID,
  pkTypeID,
  pkExperimentID,
  pkSubjectTeacherID,
  pkAssistantID,
  pkArrangeDate
};

} // namespace

struct TDBVeltrano::TPendingNames {
  QHash<qint64, QString> Labs, Classes, ClassTeachers, Experiments, Staff;

  static QHash<qint64, QString> Read(TDBVeltrano& db, const QString& sql)
  {
    QHash<qint64, QString> names;
    auto table = db.GetTable(sql);
    for (bool row = table && table->MoveFirst(); row && !table->Eof(); table->Next())
      names.insert(table->FieldAsInteger(0), table->FieldAsString(1));
    return names;
  }

  explicit TPendingNames(TDBVeltrano& db)
      : Labs(Read(db, QStringLiteral("select LabID,Name from Labs"))),
        Classes(Read(db, QStringLiteral("select ClassID,Name from Classes"))),
        ClassTeachers(Read(db, QStringLiteral("select c.ClassID,s.Name from Classes as c "
                                              "join Staff as s on s.StaffID=c.ClassTeacherID"))),
        Experiments(Read(db, QStringLiteral("select ExperimentID,Title from Experiment"))),
        Staff(Read(db, QStringLiteral("select StaffID,Name from Staff")))
  {
  }

  TArrangementListRow RowOf(const TSQLiteTable& t) const
  {
    TArrangementListRow row;
    row.ArrangeExperimentID = int(t.FieldAsInteger(pkArrangeExperimentID));
    row.StatusID = int(t.FieldAsInteger(pkStatusID));
    row.ExperimentDate = JulianDayToQDate(t.FieldAsDouble(pkExperimentDate));
    row.Session = int(t.FieldAsInteger(pkSession));
    row.LabID = int(t.FieldAsInteger(pkLabID));
    row.GradeID = int(t.FieldAsInteger(pkGradeID));
    row.LabName = Labs.value(t.FieldAsInteger(pkLabID));
    const qint64 classID = t.FieldAsInteger(pkClassID);
    row.ClassName = Classes.value(classID);
    row.TypeID = int(t.FieldAsInteger(pkTypeID));
    row.Title = Experiments.value(t.FieldAsInteger(pkExperimentID));
    row.SubjectTeacher = Staff.value(t.FieldAsInteger(pkSubjectTeacherID));
    row.ClassTeacher = ClassTeachers.value(classID);
    row.Assistant = Staff.value(t.FieldAsInteger(pkAssistantID));
    row.ArrangeDate = JulianDayToQDate(t.FieldAsDouble(pkArrangeDate));
    return row;
  }
};

std::vector<TArrangementListRow> TDBVeltrano::DayArrangements(const QDate& Date, int Session)
{
  if (!Date.isValid())
    return {};
  // Every row the cells count, also one whose laboratory, class or experiment
  // was deleted since (deleting them leaves arrangements as they are): a key
  // without its row gives an empty name.
  // A day's rows lie scattered over the whole table, one page read (and
  // deciphered) each; the status index holds every column the list reads,
  // with each status's rows of one day side by side. So each status the cells
  // count is read as one range of that index, and any status above the
  // program's four as one more range, empty in a file the program wrote (its
  // dates unindexed, "+", so that the date index does not lead the planner
  // back to the table).
  const QString dates = QStringLiteral(" and %1a.ExperimentDate>=? and %1a.ExperimentDate<?");
  QString day;
  QVariantList range{QDateToJulianDay(Date), QDateToJulianDay(Date.addDays(1))};
  if (Session > 0) {
    day = QStringLiteral(" and a.Session=?");
    range << Session;
  }
  const QVariantList values = range + range; // once for each range
  const QString columns = QStringLiteral("select ") + QLatin1String(PendingKeyColumns);
  const QString sql = columns + QStringLiteral(" from ArrangeExperiment as a where a.StatusID in (1,2,3,4)") +
                      dates.arg(QString()) + day + QStringLiteral(" union all ") + columns +
                      QStringLiteral(" from ArrangeExperiment as a where a.StatusID>4") +
                      dates.arg(QStringLiteral("+")) + day +
                      // Rows alike in the list's order keep the order of their
                      // keys, as when they were read from the table.
                      QStringLiteral(" order by a.Session,a.TypeID,a.GradeID,a.ClassID,a.ArrangeExperimentID");
  auto table = GetTable(sql, values);
  if (!table)
    return {};
  const TPendingNames names(*this);
  return ReadRows(table.get(), [&](const TSQLiteTable& row) { return names.RowOf(row); });
}

// The progress list's order, latest first; arrangements alike in all of it
// by their keys. The status index holds the rows in this order.
constexpr const char* PendingOrder =
    " order by a.ExperimentDate desc,a.Session desc,a.TermID,a.TypeID,a.ArrangeExperimentID";

std::vector<TArrangementListRow> TDBVeltrano::PendingRows(const TPendingFilter& Filter, int StatusID,
                                                          const TPendingNames& Names)
{
  // One status, so the status index gives its rows in the list's order with
  // every column they need: no sort and no read of the table.
  QVariantList values{StatusID};
  const QString sql = QStringLiteral("select ") + QLatin1String(PendingKeyColumns) +
                      QStringLiteral(" from ArrangeExperiment as a where a.StatusID=?") +
                      ArrangementFilterText(Filter, values) + QLatin1String(PendingOrder);
  auto table = GetTable(sql, values);
  return ReadRows(table.get(), [&](const TSQLiteTable& row) { return Names.RowOf(row); });
}

std::array<std::vector<TArrangementListRow>, 5> TDBVeltrano::LoadPendingLists(const TPendingFilter& Filter)
{
  std::array<std::vector<TArrangementListRow>, 5> lists;
  const TPendingNames names(*this);
  for (int status = 0; status < 5; ++status)
    lists[size_t(status)] = PendingRows(Filter, status, names);
  return lists;
}

// The progress list's reads: the count of each status under the page's
// filters, and the rows of one status read by column position, so a list of a
// hundred thousand arrangements costs little more than its statement.
std::array<qint64, 5> TDBVeltrano::CountPendingStatuses(const TPendingFilter& Filter)
{
  std::array<qint64, 5> counts{};
  QVariantList values;
  // Each status a range of the status index, counted in its order: no
  // grouping of rows apart, and no row of another status read.
  const QString sql =
      QStringLiteral("select a.StatusID,count(*) from ArrangeExperiment as a where a.StatusID in (0,1,2,3,4)") +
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
  return PendingRows(Filter, StatusID, TPendingNames(*this));
}
