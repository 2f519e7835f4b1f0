// The list fillers of the calendar and the progress page, and the class and
// stock records with their detail lines.
#include "TDBVeltrano.h"

#include "Clock.h"
#include "Global.h"
#include "RowFields.h"
#include "SQLite3Utils.h"
#include "SharedState.h"
#include "TDBStandard.h"
#include "VeltranoClass.h"

namespace {

// A detail line whose text is empty is left out.
void AddLine(QStringList& lines, const QString& label, const QString& text)
{
  if (!text.isEmpty())
    lines << label + text;
}

} // namespace

void TDBVeltrano::FillSchoolYears(TListFiller& Box, bool KeepFirst)
{
  if (KeepFirst)
    Box.RemoveFrom(1);
  else
    Box.Clear();
  const double today = QDateToJulianDay(Clock::Today());
  int current = 0;
  auto table = GetTable(QStringLiteral("select SchoolYear,Term1StartDate,Term1EndDate,Term2StartDate,Term2EndDate "
                                       "from Annual order by SchoolYear desc;"));
  if (table) {
    for (table->MoveFirst(); !table->Eof(); table->Next()) {
      const qint64 year = table->FieldAsInteger(0);
      Box.Add(QString::number(year), year);
      const bool inTerm1 = table->FieldAsDouble(1) <= today && today <= table->FieldAsDouble(2);
      const bool inTerm2 = table->FieldAsDouble(3) <= today && today <= table->FieldAsDouble(4);
      if (inTerm1 || inTerm2)
        current = Box.Count() - 1;
    }
  }
  if (Box.Count() > 0)
    Box.SetItemIndex(current);
}

void TDBVeltrano::FillLabs(TListFiller& Box)
{
  Box.RemoveFrom(1);
  Box.Add(QStringLiteral("教室"), 0);
  // Biology also holds its lessons in culture rooms and the biology garden.
  const QString sql = DataModule::SubjectID == 3
                          ? QStringLiteral("select LabID,Name from Labs where LabType=1 or LabType=2 or LabType=3")
                          : QStringLiteral("select LabID,Name from Labs where LabType=1");
  auto table = GetTable(sql);
  if (table)
    for (table->MoveFirst(); !table->Eof(); table->Next())
      Box.Add(table->FieldAsString(1), table->FieldAsInteger(0));
  Box.SetItemIndex(0);
}

QString TDBVeltrano::StaffContactText(int StaffID)
{
  auto row = GetRow(QStringLiteral("select * from Staff where StaffID=?"), {StaffID});
  if (!row)
    return {};
  const RowFields field(*row);
  QString text = field.Text("Name") + QStringLiteral("  ") + field.Text("Phone");
  const QString qq = field.Text("QQ");
  if (!qq.isEmpty())
    text += QStringLiteral("  ") + qq;
  const QString mail = field.Text("EMail");
  if (!mail.isEmpty())
    text += QStringLiteral("  ") + mail;
  return TrimBlanks(text);
}

QString TDBVeltrano::ClassName(int ClassID)
{
  return GetString(QStringLiteral("select Name from Classes where ClassID=?"), {ClassID});
}

void TDBVeltrano::FillBooks(TListFiller& Box, int SubjectID)
{
  Box.RemoveFrom(1);
  auto table = GetTable(
      QStringLiteral(
          "select BookID,Name from Book where SubjectID=? order by SubjectID,GradeID,Name COLLATE chinese_asc;"),
      {SubjectID});
  if (table)
    for (table->MoveFirst(); !table->Eof(); table->Next())
      Box.Add(table->FieldAsString(1), table->FieldAsInteger(0));
  Box.SetItemIndex(0);
}

const QString TDBVeltrano::ListedBooksCondition = QStringLiteral("Abandon=0");

void TDBVeltrano::FillActiveBooks(TListFiller& Box)
{
  Box.RemoveFrom(1);
  auto table = GetTable(QStringLiteral("select BookID,Name from Book where ") + ListedBooksCondition +
                        QStringLiteral(" order by GradeID,Name COLLATE chinese_asc;"));
  if (table)
    for (table->MoveFirst(); !table->Eof(); table->Next())
      Box.Add(table->FieldAsString(1), table->FieldAsInteger(0));
  Box.SetItemIndex(0);
}

QString TDBVeltrano::BookName(int BookID)
{
  return GetString(QStringLiteral("select Name from Book where BookID=?"), {BookID});
}

bool TDBVeltrano::SetRecordFile(TRecordFile File, int ID, const QString& FileName)
{
  const QString sql = File == TRecordFile::Seat ? QStringLiteral("update Classes set Seat=? where ClassID=?")
                                                : QStringLiteral("update Staff set Photo=? where StaffID=?");
  return ExecSQL(sql, {FileName, ID});
}

void TDBVeltrano::LoadClass(int ID, TClassData& Data)
{
  Data.ClassID = 0;
  if (auto row = GetRow(QStringLiteral("select * from Classes where ClassID=?"), {ID})) {
    const RowFields field(*row);
    Data.ClassID = field.Int("ClassID");
    Data.NO = field.Trimmed("NO");
    Data.Name = field.Trimmed("Name");
    Data.Alias = field.Trimmed("Alias");
    Data.StudentNumber = field.Int("StudentNumber");
    Data.ClassTeacherID = field.Int("ClassTeacherID");
    Data.SubjectTeacherID = field.Int("SubjectTeacherID");
    Data.Misc = field.Trimmed("Misc");
  }
  Data.ClassTeacherText = StaffContactText(Data.ClassTeacherID);
  Data.SubjectTeacherText = StaffContactText(Data.SubjectTeacherID);
}

QStringList TDBVeltrano::ClassInfoLines(const TClassData& Data)
{
  QStringList lines;
  AddLine(lines, QStringLiteral("【班级编号】"), Data.NO);
  AddLine(lines, QStringLiteral("【班级名称】"), Data.Name);
  lines << QStringLiteral("【班级别名】") + Data.Alias;
  if (Data.StudentNumber > 0)
    lines << QStringLiteral("【班级人数】") + QString::number(Data.StudentNumber);
  AddLine(lines, QStringLiteral("【班 主 任】"), Data.ClassTeacherText);
  AddLine(lines, QStringLiteral("【科任教师】"), Data.SubjectTeacherText);
  AddLine(lines, QStringLiteral("【班级备注】"), Data.Misc);
  return lines;
}

QString TDBVeltrano::StandardQuantityText(int QuantityMin, int QuantityMax, const QString& Unit)
{
  QString text;
  if (QuantityMin == 0 && QuantityMax == 0)
    text = QStringLiteral("适量 ") + Unit;
  else if (QuantityMin > 0 && QuantityMin == QuantityMax)
    text = QString::number(QuantityMin) + QLatin1Char(' ') + Unit;
  else if (QuantityMin > 0)
    text = QStringLiteral("%1~%2 ").arg(QuantityMin).arg(QuantityMax) + Unit;
  else
    return {};
  return TrimBlanks(text);
}

void TDBVeltrano::LoadInstrumentInOut(int ID, TInstrumentInOutData& Data)
{
  Data.InstrumentInOutID = 0;
  auto row = GetRow(QStringLiteral("select * from InstrumentInOut where InstrumentInOutID=?"), {ID});
  if (!row)
    return;
  const RowFields field(*row);
  Data.InstrumentInOutID = field.Int("InstrumentInOutID");
  Data.GradeID = field.Int("GradeID");
  Data.NO = field.Text("NO");
  Data.Name = field.Text("Name");
  Data.CategoryID = field.Int("CategoryID");
  Data.Spec = field.Trimmed("Spec");
  Data.Unit = field.Trimmed("Unit");
  Data.ExecutionStandardCode = field.Trimmed("ExecutionStandardCode");
  Data.Remark = field.Trimmed("Remark");
  Data.ClassificationCode = field.Trimmed("ClassificationCode");
  Data.QuantityMin = field.Int("QuantityMin");
  Data.QuantityMax = field.Int("QuantityMax");
  Data.QuantityCurrent = field.Number("QuantityCurrent");
  Data.Quantity = field.Number("Quantity");
  Data.QuantityAlarm = field.Number("QuantityAlarm");
  Data.Location = field.Trimmed("Location");
  if (DataModule::StandardDB)
    Data.CategoryText = TrimBlanks(DataModule::StandardDB->GetCategoryPath(Data.CategoryID));
  Data.StandardQuantityText = StandardQuantityText(Data.QuantityMin, Data.QuantityMax, Data.Unit);
}

QStringList TDBVeltrano::InstrumentInOutInfoLines(const TInstrumentInOutData& Data)
{
  QStringList lines;
  if (DataModule::SchoolTypeID == CombinedSchoolTypeID)
    lines << QStringLiteral("【所属年级】") + SchoolTypeName(Data.GradeID);
  lines << QStringLiteral("【物品编号】") + Data.NO;
  lines << QStringLiteral("【物品名称】") + Data.Name;
  AddLine(lines, QStringLiteral("【物品类别】"), Data.CategoryText);
  AddLine(lines, QStringLiteral("【标准数量】"), Data.StandardQuantityText);
  lines << QStringLiteral("【库存数量】[当前] ") + FloatToGeneralText(Data.QuantityCurrent) +
               QStringLiteral("  [库存] ") + FloatToGeneralText(Data.Quantity) + QStringLiteral("  [警戒] ") +
               FloatToGeneralText(Data.QuantityAlarm);
  AddLine(lines, QStringLiteral("【存放位置】"), Data.Location);
  AddLine(lines, QStringLiteral("【规格功能】"), Data.Spec);
  AddLine(lines, QStringLiteral("【物品备注】"), Data.Remark);
  AddLine(lines, QStringLiteral("【标准代号】"), Data.ExecutionStandardCode);
  AddLine(lines, QStringLiteral("【分类代码】"), Data.ClassificationCode);
  return lines;
}
