// The main database's reads for the web site: every value is bound, and the
// threads of the web server share the connection under its lock.
#include "RowFields.h"
#include "TDBVeltrano.h"

namespace {

// The web site's lists name their columns, so their rows are read by
// position: a name lookup per cell was a good part of building a page.
TWebInstrumentRow InstrumentRow(const TSQLiteTable& rows)
{
  // The positions follow the select list of InstrumentColumns, so 0 is CategoryID and 9 is
  // QuantityMax. A column put into the middle of that list shifts each later number here. A new
  // one is easiest added at the end of both.
  TWebInstrumentRow r;
  r.CategoryID = int(rows.FieldAsInteger(0));
  r.NO = rows.FieldAsString(1);
  r.Name = rows.FieldAsString(2);
  r.Spec = rows.FieldAsString(3);
  r.Unit = rows.FieldAsString(4);
  r.ExecutionStandardCode = rows.FieldAsString(5);
  r.Remark = rows.FieldAsString(6);
  r.ClassificationCode = rows.FieldAsString(7);
  r.QuantityMin = int(rows.FieldAsInteger(8));
  r.QuantityMax = int(rows.FieldAsInteger(9));
  return r;
}

// The table is only borrowed: the caller's handle must outlive this call. The result holds
// finished rows, so the cursor may go once it returns.
std::vector<TWebInstrumentRow> InstrumentRows(TSQLiteTable* rows) { return ReadRows(rows, InstrumentRow); }

// Positions 8 to 11 come from subselects, which give NULL where the row's key finds no experiment,
// class, teacher or laboratory. The arrangement itself still appears in the list, as it would not
// with an inner join.
TWebArrangementRow ArrangementRow(const TSQLiteTable& rows)
{
  TWebArrangementRow r;
  r.ArrangeExperimentID = int(rows.FieldAsInteger(0));
  r.StatusID = int(rows.FieldAsInteger(1));
  r.LabID = int(rows.FieldAsInteger(2));
  r.TermID = int(rows.FieldAsInteger(3));
  r.TypeID = int(rows.FieldAsInteger(4));
  r.SubjectTeacherID = int(rows.FieldAsInteger(5));
  r.Session = int(rows.FieldAsInteger(6));
  // The date stays a Julian day number with its fraction, unlike in the progress list, which turns
  // it into a QDate at once.
  r.ExperimentDate = rows.FieldAsDouble(7);
  r.ExperimentTitle = rows.FieldAsString(8);
  r.ClassName = rows.FieldAsString(9);
  r.SubjectTeacher = rows.FieldAsString(10);
  r.LabName = TrimBlanks(rows.FieldAsString(11));
  return r;
}

std::vector<TWebArrangementRow> ArrangementRows(TSQLiteTable* rows) { return ReadRows(rows, ArrangementRow); }

// In the order ArrangementRow reads them.
const QString ArrangementColumns = QStringLiteral(
    "select ArrangeExperimentID,StatusID,LabID,TermID,TypeID,SubjectTeacherID,Session,ExperimentDate,"
    "(select Title from Experiment where Experiment.ExperimentID=ArrangeExperiment.ExperimentID) as "
    "ExperimentTitle,(select Classes.Name from Classes where Classes.ClassID=ArrangeExperiment.ClassID) as "
    "ClassName,(select Staff.Name from Staff where Staff.StaffID=ArrangeExperiment.SubjectTeacherID) as "
    "SubjectTeacher,(select Labs.Name from Labs where Labs.LabID=ArrangeExperiment.LabID) as LabName "
    "from ArrangeExperiment");

// The rows of a choice list; every choice query names the columns ID, Text,
// TypeID, TermID, SubjectTeacherID and Extra (0 or '' where a kind has none).
std::vector<TWebChoiceRow> ChoiceRows(TSQLiteTable* rows)
{
  // Cells are found by name here, so the choice queries may order their columns freely, but each
  // must keep the aliases, such as "TopicID as ID" and "Name as Text".
  return ReadRows(rows, [](const TSQLiteTable& row) {
    const RowFields f(row);
    TWebChoiceRow r;
    r.ID = f.Int("ID");
    r.Text = f.Trimmed("Text");
    r.TypeID = f.Int("TypeID");
    r.TermID = f.Int("TermID");
    r.SubjectTeacherID = f.Int("SubjectTeacherID");
    r.Extra = f.Trimmed("Extra");
    return r;
  });
}

// "(a like ? or b like ? ...)" with the pattern bound once per column.
QString ContainsCondition(std::initializer_list<const char*> columns, const QString& Keyword, QVariantList& values)
{
  // For the columns KeyWord and Title and the keyword "abc" the text is "(KeyWord like ? or Title
  // like ?)" and "%abc%" is appended twice. The parentheses matter because "and" binds tighter
  // than "or": without them a condition such as Abandon=0 would guard the first column alone.
  QStringList likes;
  for (const char* column : columns) {
    likes << QLatin1String(column) + QStringLiteral(" like ?");
    // Values are appended, never inserted, so a caller must have added those of earlier
    // placeholders before and must add those of later ones after. An empty keyword gives "%%",
    // which matches every text but not NULL.
    values << QLatin1Char('%') + Keyword + QLatin1Char('%');
  }
  return QLatin1Char('(') + likes.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

// In the order InstrumentRow reads them.
const QString InstrumentColumns = QStringLiteral("select CategoryID,NO,Name,Spec,Unit,ExecutionStandardCode,Remark,"
                                                 "ClassificationCode,QuantityMin,QuantityMax from InstrumentInOut");

} // namespace

// StatusID 0, the status WebApply stores, is left out. ToDay is exclusive, so one day runs from
// its midnight to the next. Julian days turn at noon and midnight ends in .5, hence the 0.5 in the
// sort: 2460310.5 and 2460311.25, midnight and 18:00 of one date, both become 2460311, and a
// stored time cannot override the order by Session.
std::vector<TWebArrangementRow> TDBVeltrano::WebArrangements(double FromDay, double ToDay)
{
  // A day range instead of an equal date, so a stored date-time of the day
  // counts as well.
  auto rows =
      GetTable(ArrangementColumns +
                   QStringLiteral(" where StatusID>0 and ExperimentDate>=? and ExperimentDate<? "
                                  "order by cast(ExperimentDate+0.5 as integer),Session,LabID,ClassID,TypeID,StatusID,"
                                  "ExperimentTitle COLLATE chinese_asc,SubjectTeacherID"),
               true, {FromDay, ToDay});
  return ArrangementRows(rows.get());
}

std::vector<TWebInstrumentRow> TDBVeltrano::WebInstrumentSearch(bool ByGrade, int Grade, const QString& Keyword)
{
  // Conditions and values grow side by side, the grade first, so that the placeholders and the
  // bound values keep the same order.
  QStringList conditions;
  QVariantList values;
  if (ByGrade) {
    conditions << QStringLiteral("GradeID=?");
    values << Grade;
  }
  if (!Keyword.isEmpty()) {
    conditions << ContainsCondition(
        {"KeyWord", "NO", "Name", "Spec", "Remark", "ExecutionStandardCode", "ClassificationCode"}, Keyword, values);
  }
  QString sql = InstrumentColumns;
  // With neither a grade nor a keyword there is no where clause, and the whole stock is returned.
  if (!conditions.isEmpty())
    sql += QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
  sql += QStringLiteral(" order by CategoryID,NO");
  auto rows = GetTable(sql, true, values);
  return InstrumentRows(rows.get());
}

std::vector<TWebInstrumentRow> TDBVeltrano::WebCategoryInstruments(int CategoryID, bool ByGrade, int Grade)
{
  // The category is bound first and the grade second, as their placeholders stand in the text.
  QString sql = InstrumentColumns + QStringLiteral(" where CategoryID=?");
  QVariantList values{CategoryID};
  if (ByGrade) {
    sql += QStringLiteral(" and GradeID=?");
    values << Grade;
  }
  sql += QStringLiteral(" order by NO asc");
  auto rows = GetTable(sql, true, values);
  return InstrumentRows(rows.get());
}

TWebLoginRow TDBVeltrano::WebLogin(const QString& Username)
{
  // A user name that is not found gives the row as constructed, so the caller has to test its
  // fields. Should several members share a name, the lowest StaffID is taken, which keeps the
  // answer the same from call to call.
  TWebLoginRow r;
  auto row = GetRow(QStringLiteral("select StaffID,StaffType,Name,Password from Staff where Username=? "
                                   "order by StaffID limit 1"),
                    true, {Username});
  if (!row)
    return r;
  const RowFields f(*row);
  r.StaffID = f.Int("StaffID");
  r.StaffType = f.Int("StaffType");
  r.Name = f.Trimmed("Name");
  // Read with Text and not Trimmed, unlike the name, so a blank at either end still counts as part
  // of it.
  r.Password = f.Text("Password");
  return r;
}

TWebStaffRow TDBVeltrano::WebStaff(int StaffID)
{
  TWebStaffRow r;
  // The password column is not read: nothing shown can carry it.
  auto row = GetRow(QStringLiteral("select StaffID,StaffType,Name,Unit,Phone,QQ,EMail from Staff where StaffID=?"),
                    true, {StaffID});
  if (!row)
    return r;
  const RowFields f(*row);
  r.StaffID = f.Int("StaffID");
  r.StaffType = f.Int("StaffType");
  r.Name = f.Trimmed("Name");
  r.Unit = f.Trimmed("Unit");
  r.Phone = f.Trimmed("Phone");
  r.QQ = f.Trimmed("QQ");
  r.EMail = f.Trimmed("EMail");
  return r;
}

std::vector<TWebChoiceRow> TDBVeltrano::WebExperimentChoices(const QString& Keyword, int Limit)
{
  // Abandoned experiments are not offered, and Extra carries the topic's name to tell equal titles
  // apart.
  QVariantList values;
  const QString sql = QStringLiteral("select ExperimentID as ID,Title as Text,TypeID,TermID,0 as SubjectTeacherID,"
                                     "(select Topic.Name from Topic where Topic.TopicID=Experiment.TopicID) as Extra "
                                     "from Experiment where Abandon=0 and ") +
                      ContainsCondition({"KeyWord", "Title"}, Keyword, values) +
                      QStringLiteral(" order by TermID,BookID,ExperimentIndex,Title COLLATE chinese_asc limit ?");
  // The limit is bound after ContainsCondition has added its patterns, because its placeholder is
  // the last in the text. SQLite takes a negative limit as no limit.
  values << Limit;
  auto rows = GetTable(sql, true, values);
  return ChoiceRows(rows.get());
}

std::vector<TWebChoiceRow> TDBVeltrano::WebTopicChoices(const QString& Keyword, int Limit)
{
  // A topic without an experiment is not offered, since applying for it would have nothing to
  // store. WebApplicableTopic repeats both conditions when the application arrives, so a change
  // here belongs there too.
  QVariantList values;
  const QString sql =
      QStringLiteral("select TopicID as ID,Name as Text,0 as TypeID,0 as TermID,0 as SubjectTeacherID,"
                     "(select Book.Name from Book where Book.BookID=Topic.BookID) as Extra from Topic "
                     "where Abandon=0 and (select count(*) from Experiment where Experiment.TopicID=Topic.TopicID)>0 "
                     "and ") +
      ContainsCondition({"KeyWord", "Name"}, Keyword, values) +
      QStringLiteral(" order by BookID,Name COLLATE chinese_asc limit ?");
  values << Limit;
  auto rows = GetTable(sql, true, values);
  return ChoiceRows(rows.get());
}

std::vector<TWebChoiceRow> TDBVeltrano::WebClassChoices(const QString& Keyword, int Limit)
{
  // This list fills SubjectTeacherID with a real key, and Extra with that teacher's name. The
  // descending ClassID settles the order of classes equal in number and name.
  QVariantList values;
  const QString sql =
      QStringLiteral("select ClassID as ID,Name as Text,0 as TypeID,0 as TermID,SubjectTeacherID,"
                     "(select Staff.Name from Staff where Staff.StaffID=Classes.SubjectTeacherID) as Extra "
                     "from Classes where ") +
      ContainsCondition({"NO", "KeyWord", "Name"}, Keyword, values) +
      QStringLiteral(" order by NO desc,Name COLLATE chinese_asc,ClassID desc limit ?");
  values << Limit;
  auto rows = GetTable(sql, true, values);
  return ChoiceRows(rows.get());
}

std::vector<TWebChoiceRow> TDBVeltrano::WebLabChoices()
{
  // Neither keyword nor limit applies: every laboratory is returned, with its address as Extra.
  auto rows =
      GetTable(QStringLiteral("select LabID as ID,Name as Text,0 as TypeID,0 as TermID,0 as SubjectTeacherID,"
                              "Address as Extra from Labs order by LabType,Name COLLATE chinese_asc,LabID desc"),
               true, {});
  return ChoiceRows(rows.get());
}

std::vector<TWebArrangementRow> TDBVeltrano::WebApplications(int ProposerID, int Offset, int Count)
{
  // Count is bound before Offset, the reverse of the parameters, because SQL writes the limit
  // first. Offset 20 and Count 10 skip the twenty newest applications and return the next ten. No
  // status is excluded, so those still at 0 appear as well.
  auto rows = GetTable(ArrangementColumns +
                           QStringLiteral(" where ProposerID=? order by ArrangeExperimentID desc limit ? offset ?"),
                       true, {ProposerID, Count, Offset});
  return ArrangementRows(rows.get());
}

qint64 TDBVeltrano::WebApplicationCount(int ProposerID)
{
  // The condition must stay that of WebApplications, or the total would not fit its pages.
  return GetInt64(QStringLiteral("select count(*) from ArrangeExperiment where ProposerID=?"), true, {ProposerID});
}

TTopicExperiment TDBVeltrano::WebApplicableExperiment(int ExperimentID)
{
  // An unknown or abandoned experiment comes back as constructed. WebApply recognises a usable one
  // by an ExperimentID above 0.
  TTopicExperiment e;
  auto row = GetRow(QStringLiteral("select ExperimentID,TypeID,TermID,Title from Experiment "
                                   "where ExperimentID=? and Abandon=0"),
                    true, {ExperimentID});
  if (!row)
    return e;
  const RowFields f(*row);
  e.ExperimentID = f.Int("ExperimentID");
  e.TypeID = f.Int("TypeID");
  e.TermID = f.Int("TermID");
  e.Title = f.Text("Title");
  return e;
}

bool TDBVeltrano::WebApplicableTopic(int TopicID)
{
  return GetInt64(QStringLiteral("select count(*) from Topic where TopicID=? and Abandon=0 and "
                                 "(select count(*) from Experiment where Experiment.TopicID=Topic.TopicID)>0"),
                  true, {TopicID}) > 0;
}

TWebApplyOutcome TDBVeltrano::WebApply(const TWebApplication& Application)
{
  // waFailed doubles as "no verdict yet" and is what remains when the transaction ends without a
  // more precise reason.
  TWebApplyOutcome outcome = TWebApplyOutcome::waFailed;
  // Returning true asks for the commit, false gives the transaction up. The outcome is captured by
  // reference, so the reason for a refusal outlives the lambda.
  const bool committed = RunTransaction([&] {
    const double day = QDateToJulianDay(Application.ExperimentDate);
    // An empty text means the slot is fine. The text for a date outside the terms is told apart by
    // comparison, and any other text counts as a lesson beyond the day.
    const QString slot = LessonSlotProblem(day, Application.Session);
    if (slot == DateOutsideTermsText)
      outcome = TWebApplyOutcome::waOutsideTerms;
    else if (!slot.isEmpty())
      outcome = TWebApplyOutcome::waBeyondDay;
    else if (LessonOver(day, Application.Session, Application.Now))
      outcome = TWebApplyOutcome::waLessonOver;
    if (outcome != TWebApplyOutcome::waFailed)
      return false;

    // The class with its subject teacher, and whether the laboratory is there.
    auto place = GetRow(QStringLiteral("select SubjectTeacherID,(?<=0 or exists (select 1 from Labs where LabID=?)) "
                                       "from Classes where ClassID=?"),
                        {Application.LabID, Application.LabID, Application.ClassID});
    // No row means the class does not exist. Column 1 is 0 only for a positive LabID missing from
    // Labs; a LabID of 0 or less passes as no laboratory chosen, which is why the key is bound
    // twice.
    if (!place || place->FieldAsInteger(1) == 0) {
      outcome = TWebApplyOutcome::waUnknown;
      return false;
    }
    TArrangementRow row;
    row.ClassID = Application.ClassID;
    row.ExperimentDate = Application.ExperimentDate;
    row.Session = Application.Session;
    row.LabID = Application.LabID;
    // The teacher comes from the class row, not from the application, so an applicant cannot name
    // another.
    row.SubjectTeacherID = int(place->FieldAsInteger(0));
    row.ProposerID = Application.ProposerID;
    row.StatusID = 0;
    row.ArrangeDate = Application.Now.date();

    // awMissing stands until an insert is tried, so an experiment or topic that cannot be applied
    // for ends as waUnknown.
    TArrangementWrite write = TArrangementWrite::awMissing;
    // An ExperimentID above 0 takes precedence: TopicID is then ignored, even if the experiment
    // proves unusable.
    if (Application.ExperimentID > 0) {
      const TTopicExperiment experiment = WebApplicableExperiment(Application.ExperimentID);
      if (experiment.ExperimentID > 0) {
        row.ExperimentID = experiment.ExperimentID;
        row.TypeID = experiment.TypeID;
        row.TermID = experiment.TermID;
        // Type, term and grade follow from the stored experiment. The topic branch leaves them to
        // InsertTopicArrangements, which gets the row without them.
        row.GradeID = GradeOfTerm(experiment.TermID);
        write = InsertCheckedArrangement(row);
      }
    } else if (WebApplicableTopic(Application.TopicID)) {
      // The whole topic: one row per experiment under one group number.
      write = InsertTopicArrangements(row, TopicExperiments(Application.TopicID));
    }
    switch (write) {
    case TArrangementWrite::awDone:
      // Set before the commit has happened, so it is provisional until the check after the
      // transaction.
      outcome = TWebApplyOutcome::waStored;
      return true;
    case TArrangementWrite::awTaken:
      outcome = TWebApplyOutcome::waTaken;
      return false;
    case TArrangementWrite::awMissing:
      outcome = TWebApplyOutcome::waUnknown;
      return false;
    // Both leave the outcome at waFailed.
    case TArrangementWrite::awUnchecked:
    case TArrangementWrite::awFailed:
      return false;
    }
    return false;
  });
  // A commit that failed stored nothing, whatever the checks found.
  if (outcome == TWebApplyOutcome::waStored && !committed)
    return TWebApplyOutcome::waFailed;
  return outcome;
}
