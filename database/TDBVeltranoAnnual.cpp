// The main database's school years: the year list and its duplicate test, a
// year's terms and timetables, and the lessons, lesson times and week of a day.
// Every value is bound; dates are Julian days.
#include "TDBVeltrano.h"

#include "Clock.h"
#include "Global.h"
#include "RowFields.h"
#include "SQLite3Utils.h"

namespace {

// Lesson labels of a timetable text: trimmed, then every blank ends one label
// (two blanks in a row give an empty label, which still counts as a lesson).
QStringList LessonLabels(const QString& text)
{
  // The empty test is needed because splitting an empty text gives one empty label, which would
  // count as a lesson. Trimming first keeps blanks at the ends from adding labels, while "A  B"
  // with two blanks gives three: "A", "" and "B".
  const QString t = TrimBlanks(text);
  return t.isEmpty() ? QStringList() : t.split(QLatin1Char(' '));
}

// A time of a lesson label, "8:45" or "08:45"; invalid when it is none.
QTime LessonTime(const QString& text)
{
  const QStringList parts = TrimBlanks(text).split(QLatin1Char(':'));
  bool hourOk = false, minuteOk = false;
  // Without exactly two parts neither conversion runs, so both flags stay false and the result is
  // an invalid time.
  const int hour = parts.size() == 2 ? parts[0].toInt(&hourOk) : -1;
  const int minute = parts.size() == 2 ? parts[1].toInt(&minuteOk) : -1;
  // Numbers outside the clock's range, as in "25:00", pass the flags but still give an invalid
  // QTime, so callers need only test isValid().
  return hourOk && minuteOk ? QTime(hour, minute) : QTime();
}

QDate DateField(const RowFields& field, const char* name) { return JulianDayToQDate(field.Number(name)); }

} // namespace

QList<int> TDBVeltrano::SchoolYears()
{
  auto table = GetTable(QStringLiteral("select SchoolYear from Annual order by SchoolYear desc;"));
  const std::vector<int> years =
      ReadRows(table.get(), [](const TSQLiteTable& row) { return int(row.FieldAsInteger(0)); });
  return QList<int>(years.begin(), years.end());
}

bool TDBVeltrano::SchoolYearFree(int SchoolYear, int ExcludeID)
{
  // A count that could not be read must not let a second row of the year in.
  auto row =
      GetRow(QStringLiteral("select count(*) from Annual where SchoolYear=? and AnnualID<>?"), {SchoolYear, ExcludeID});
  return row && row->FieldAsInteger(0) == 0;
}

void TDBVeltrano::FillSchoolYears(TListFiller& Box, bool KeepFirst)
{
  if (KeepFirst)
    Box.RemoveFrom(1);
  else
    Box.Clear();
  const double today = QDateToJulianDay(Clock::Today());
  // Index 0 is the fallback when no term holds today: the kept first item or, without one, the
  // newest year.
  int current = 0;
  auto table = GetTable(QStringLiteral("select SchoolYear,Term1StartDate,Term1EndDate,Term2StartDate,Term2EndDate "
                                       "from Annual order by SchoolYear desc;"));
  struct YearRow {
    qint64 Year;
    bool Current;
  };
  const auto years = ReadRows(table.get(), [today](const TSQLiteTable& row) {
    // Both ends of a term belong to it. The column numbers follow the order of the select list
    // above, so the two must change together.
    const bool inTerm1 = row.FieldAsDouble(1) <= today && today <= row.FieldAsDouble(2);
    const bool inTerm2 = row.FieldAsDouble(3) <= today && today <= row.FieldAsDouble(4);
    return YearRow{row.FieldAsInteger(0), inTerm1 || inTerm2};
  });
  for (const YearRow& year : years) {
    Box.Add(QString::number(year.Year), year.Year);
    // The index is taken from the box after the add, so a kept first item is counted: with one,
    // the second year gets index 2. Should several years hold today, the last one read, the
    // oldest, is selected.
    if (year.Current)
      current = Box.Count() - 1;
  }
  if (Box.Count() > 0)
    Box.SetItemIndex(current);
}

int TDBVeltrano::SchoolYearAhead(const QDate& Day)
{
  // Terms do not overlap: the one with the earliest end not before Day holds
  // Day or is the next to start.
  return int(GetInt64(QStringLiteral("select SchoolYear from (select SchoolYear,Term1EndDate as EndDate from Annual "
                                     "union all select SchoolYear,Term2EndDate from Annual) "
                                     "where EndDate>=? order by EndDate limit 1;"),
                      {QDateToJulianDay(Day)}));
}

void TDBVeltrano::LoadSchoolYear(int SchoolYear, TSchoolYearData& Data)
{
  // Resetting first keeps an earlier year's values from surviving in a reused record when no row
  // is found.
  Data = TSchoolYearData();
  auto row =
      GetRow(QStringLiteral("select * from Annual where SchoolYear=? order by SchoolYear desc limit 1;"), {SchoolYear});
  if (!row)
    return;
  const RowFields field(*row);
  Data.SchoolYear = field.Int("SchoolYear");
  // Entry 0 is an empty filler in these four lists, so the term number 1 or 2 is itself the index.
  Data.TermStart = {QDate(), DateField(field, "Term1StartDate"), DateField(field, "Term2StartDate")};
  Data.TermEnd = {QDate(), DateField(field, "Term1EndDate"), DateField(field, "Term2EndDate")};
  Data.AMLessons = {QStringList(), LessonLabels(field.Text("Term1AM")), LessonLabels(field.Text("Term2AM"))};
  Data.PMLessons = {QStringList(), LessonLabels(field.Text("Term1PM")), LessonLabels(field.Text("Term2PM"))};
}

bool TDBVeltrano::DayLessons(double Date, QStringList& AM, QStringList& PM)
{
  // Cleared before any query because DaySessionCount ignores the result and counts whatever the
  // lists hold.
  AM.clear();
  PM.clear();
  auto table = GetRow(QStringLiteral("select Term1AM,Term1PM from Annual where Term1StartDate<=? and "
                                     "?<=Term1EndDate limit 1;"),
                      {Date, Date});
  // The second term is asked only when no first term of any year holds the date. Both queries
  // select morning, then afternoon, so the reads below serve either row.
  if (!table)
    table = GetRow(QStringLiteral("select Term2AM,Term2PM from Annual where Term2StartDate<=? and "
                                  "?<=Term2EndDate limit 1;"),
                   {Date, Date});
  if (!table)
    return false;
  AM = LessonLabels(table->FieldAsString(0));
  PM = LessonLabels(table->FieldAsString(1));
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
  // Only the upper bound is tested here; the caller must pass a lesson from 1. With four morning
  // and three afternoon labels, 7 is accepted and 8 is refused.
  return Session > am.size() + pm.size() ? SessionBeyondDayText : QString();
}

bool TDBVeltrano::LessonOver(double Date, int Session, const QDateTime& Now)
{
  const QDate day = JulianDayToQDate(Date);
  // Any day but today is decided by its date alone, without reading the timetable, so a past day
  // is over even outside every term.
  if (day != Now.date())
    return day < Now.date();
  QStringList am, pm;
  if (!DayLessons(Date, am, pm) || Session < 1 || Session > am.size() + pm.size())
    return false;
  // Sessions are numbered through the morning and on into the afternoon: with four morning labels,
  // session 5 is pm[0]. The range test above keeps both indexes valid.
  const QString label = Session <= am.size() ? am[Session - 1] : pm[Session - am.size() - 1];
  const qsizetype dash = label.indexOf(QLatin1Char('-'));
  if (dash < 0)
    return false;
  const QTime end = LessonTime(label.mid(dash + 1));
  // The comparison is strict: a lesson ending at 8:45 is not yet over at exactly 8:45:00.
  return end.isValid() && end < Now.time();
}

QString TDBVeltrano::GetSessionTime(int Session, double Date)
{
  QStringList am, pm;
  if (!DayLessons(Date, am, pm))
    return {};
  // The lower bound matters: session 0 would otherwise read am[-1]. It fails the next test too and
  // ends as an empty text.
  if (Session >= 1 && Session <= am.size())
    return am[Session - 1] + QStringLiteral(" AM");
  if (Session > am.size() && Session <= am.size() + pm.size())
    return pm[Session - am.size() - 1] + QStringLiteral(" PM");
  return {};
}

int TDBVeltrano::GetWeekOfTerm(double Date)
{
  double start =
      GetDouble(QStringLiteral("select Term1StartDate from Annual where (Term1StartDate<=?) and (?<=Term1EndDate);"),
                false, {Date, Date});
  // A stored term start is a positive Julian day, so a value not above 0 means that no first term
  // holds the date.
  if (!(start > 0))
    start =
        GetDouble(QStringLiteral("select Term2StartDate from Annual where (Term2StartDate<=?) and (?<=Term2EndDate);"),
                  false, {Date, Date});
  if (!(start > 0))
    return 0;
  return WeekOfTerm(JulianDayToQDate(Date), JulianDayToQDate(start));
}
