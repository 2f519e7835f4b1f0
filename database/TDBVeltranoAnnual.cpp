// The main database's reads and writes for the school-year page and the
// arrangement page: the year list, the duplicate-year test, the lessons of a
// day, the place test and the group deletion. Every value is bound.
#include "TDBVeltrano.h"

#include "Global.h"

namespace {

// Labels at every blank of the trimmed text; two blanks in a row leave an empty
// label, which still counts as a lesson.
QStringList SessionLabels(const QString& text)
{
  const QString t = TrimBlanks(text);
  if (t.isEmpty())
    return {};
  return t.split(QLatin1Char(' '));
}

} // namespace

QList<int> TDBVeltrano::SchoolYears()
{
  QList<int> years;
  auto table = GetTable(QStringLiteral("select SchoolYear from Annual order by SchoolYear desc;"));
  if (!table)
    return years;
  for (table->MoveFirst(); !table->Eof(); table->Next())
    years << int(table->FieldAsInteger(0));
  return years;
}

bool TDBVeltrano::SchoolYearFree(int SchoolYear, int ExcludeID)
{
  // A count that could not be read must not let a second row of the year in.
  auto row =
      GetRow(QStringLiteral("select count(*) from Annual where SchoolYear=? and AnnualID<>?"), {SchoolYear, ExcludeID});
  return row && row->FieldAsInteger(0) == 0;
}

bool TDBVeltrano::DayLessons(double Date, QStringList& AM, QStringList& PM)
{
  AM.clear();
  PM.clear();
  auto table = GetRow(QStringLiteral("select Term1AM,Term1PM from Annual where Term1StartDate<=? and "
                                     "?<=Term1EndDate limit 1;"),
                      {Date, Date});
  if (!table)
    table = GetRow(QStringLiteral("select Term2AM,Term2PM from Annual where Term2StartDate<=? and "
                                  "?<=Term2EndDate limit 1;"),
                   {Date, Date});
  if (!table)
    return false;
  AM = SessionLabels(table->FieldAsString(0));
  PM = SessionLabels(table->FieldAsString(1));
  return true;
}

int TDBVeltrano::DaySessionCount(double Date)
{
  QStringList am, pm;
  DayLessons(Date, am, pm);
  return int(am.size() + pm.size());
}

const QString TDBVeltrano::DateOutsideTermsText = QStringLiteral("实验日期不在任何学期内。");
const QString TDBVeltrano::SessionBeyondDayText = QStringLiteral("节次超出当天课时。");

QString TDBVeltrano::LessonSlotProblem(double Date, int Session)
{
  QStringList am, pm;
  if (!DayLessons(Date, am, pm))
    return DateOutsideTermsText;
  return Session > am.size() + pm.size() ? SessionBeyondDayText : QString();
}

bool TDBVeltrano::DeleteGroup(int GroupID)
{
  return ExecSQL(QStringLiteral("delete from ArrangeExperiment where GroupID=?"), {GroupID});
}
