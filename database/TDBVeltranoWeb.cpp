// The main database's reads for the web site: every value is bound, and the
// threads of the web server share the connection under its lock.
#include "RowFields.h"
#include "TDBVeltrano.h"

namespace {

TWebInstrumentRow InstrumentRow(const TSQLiteTable& rows)
{
  const RowFields f(rows);
  TWebInstrumentRow r;
  r.CategoryID = f.Int("CategoryID");
  r.NO = f.Text("NO");
  r.Name = f.Text("Name");
  r.Spec = f.Text("Spec");
  r.Unit = f.Text("Unit");
  r.ExecutionStandardCode = f.Text("ExecutionStandardCode");
  r.Remark = f.Text("Remark");
  r.ClassificationCode = f.Text("ClassificationCode");
  r.QuantityMin = f.Int("QuantityMin");
  r.QuantityMax = f.Int("QuantityMax");
  return r;
}

std::vector<TWebInstrumentRow> InstrumentRows(TSQLiteTable* rows)
{
  std::vector<TWebInstrumentRow> list;
  if (!rows)
    return list;
  for (rows->MoveFirst(); !rows->Eof(); rows->Next())
    list.push_back(InstrumentRow(*rows));
  return list;
}

const QString InstrumentColumns = QStringLiteral("select CategoryID,NO,Name,Spec,Unit,ExecutionStandardCode,Remark,"
                                                 "ClassificationCode,QuantityMin,QuantityMax from InstrumentInOut");

} // namespace

std::vector<TWebArrangementRow> TDBVeltrano::WebArrangements(double FromDay, double ToDay)
{
  // A day range instead of an equal date, so a stored date-time of the day
  // counts as well.
  auto rows = GetTable(
      QStringLiteral(
          "select ArrangeExperimentID,StatusID,LabID,TermID,TypeID,SubjectTeacherID,Session,ExperimentDate,"
          "(select Title from Experiment where Experiment.ExperimentID=ArrangeExperiment.ExperimentID) as "
          "ExperimentTitle,(select Classes.Name from Classes where Classes.ClassID=ArrangeExperiment.ClassID) as "
          "ClassName,(select Staff.Name from Staff where Staff.StaffID=ArrangeExperiment.SubjectTeacherID) as "
          "SubjectTeacher,(select Labs.Name from Labs where Labs.LabID=ArrangeExperiment.LabID) as LabName "
          "from ArrangeExperiment where StatusID>0 and ExperimentDate>=? and ExperimentDate<? "
          "order by cast(ExperimentDate+0.5 as integer),Session,LabID,ClassID,TypeID,StatusID,"
          "ExperimentTitle COLLATE chinese_asc,SubjectTeacherID"),
      true, {FromDay, ToDay});
  std::vector<TWebArrangementRow> list;
  if (!rows)
    return list;
  for (rows->MoveFirst(); !rows->Eof(); rows->Next()) {
    const RowFields f(*rows);
    TWebArrangementRow r;
    r.ArrangeExperimentID = f.Int("ArrangeExperimentID");
    r.StatusID = f.Int("StatusID");
    r.LabID = f.Int("LabID");
    r.TermID = f.Int("TermID");
    r.TypeID = f.Int("TypeID");
    r.SubjectTeacherID = f.Int("SubjectTeacherID");
    r.Session = f.Int("Session");
    r.ExperimentDate = f.Number("ExperimentDate");
    r.ExperimentTitle = f.Text("ExperimentTitle");
    r.ClassName = f.Text("ClassName");
    r.SubjectTeacher = f.Text("SubjectTeacher");
    r.LabName = f.Trimmed("LabName");
    list.push_back(std::move(r));
  }
  return list;
}

std::vector<TWebInstrumentRow> TDBVeltrano::WebInstrumentSearch(bool ByGrade, int Grade, const QString& Keyword)
{
  QStringList conditions;
  QVariantList values;
  if (ByGrade) {
    conditions << QStringLiteral("GradeID=?");
    values << Grade;
  }
  if (!Keyword.isEmpty()) {
    const QString pattern = QLatin1Char('%') + Keyword + QLatin1Char('%');
    QStringList likes;
    for (const char* column :
         {"KeyWord", "NO", "Name", "Spec", "Remark", "ExecutionStandardCode", "ClassificationCode"}) {
      likes << QLatin1String(column) + QStringLiteral(" like ?");
      values << pattern;
    }
    conditions << QLatin1Char('(') + likes.join(QStringLiteral(" or ")) + QLatin1Char(')');
  }
  QString sql = InstrumentColumns;
  if (!conditions.isEmpty())
    sql += QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
  sql += QStringLiteral(" order by CategoryID,NO");
  auto rows = GetTable(sql, true, values);
  return InstrumentRows(rows.get());
}

std::vector<TWebInstrumentRow> TDBVeltrano::WebCategoryInstruments(int CategoryID, bool ByGrade, int Grade)
{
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
