/*
 * Defines the class page wholly through its descriptor, which the constructor hands to the base
 * page. The closures therefore work on the page passed to them and take further data from the
 * shared database. Teachers are stored as IDs; the pickers set them and the cell hint turns them
 * back into names.
 */
#include "TfrmAdminClass.h"

#include "AttachmentFiles.h"
#include "DatabaseSharedState.h"
#include "RecordTableModel.h"

namespace {

// Positions in d.Columns counted from 0, so ClassTeacherID, the sixth entry, is 5. Moving a column
// means changing these too.
constexpr int ClassTeacherColumn = 5;
constexpr int SubjectTeacherColumn = 6;
constexpr int SeatColumn = 7;

} // namespace

TPageDescriptor TfrmAdminClass::MakeDescriptor()
{
  TPageDescriptor d;
  d.Name = QStringLiteral("frmAdminClass");
  d.Caption = QStringLiteral("班级管理");
  d.SetStatements(PageStatements::Class());
  d.SearchOnCreate = true;

  d.Columns = {
      QStringLiteral("ClassID\t4\tID\tT"),
      QStringLiteral("NO\t10\t编号\tF"),
      QStringLiteral("Name\t20\t名称\tF"),
      QStringLiteral("Alias\t20\t别名\tF"),
      QStringLiteral("StudentNumber\t6\t人数\tF"),
      QStringLiteral("ClassTeacherID\t10\t班主任\tT"),
      QStringLiteral("SubjectTeacherID\t10\t科任教师\tT"),
      QStringLiteral("Seat\t10\t座位表\tT"),
      QStringLiteral("Misc\t60\t备注\tF"),
      QStringLiteral("KeyWord\t8\t关键词\tF"),
  };
  d.Fields = {{QStringLiteral("ClassTeacherID"), 0, ftInteger},
              {QStringLiteral("SubjectTeacherID"), 0, ftInteger},
              {QStringLiteral("Seat"), 255},
              {QStringLiteral("Misc"), 255}};

  // A class teacher is optional; the subject teacher is not.
  d.Rules = {
      NotEmpty(QStringLiteral("Alias"), QStringLiteral("班级别名不能为空。")),
      NotZero(QStringLiteral("SubjectTeacherID"), QStringLiteral("请选择科任教师。")),
  };
  d.Pickers[ClassTeacherColumn] = [](TfrmDBAdmin& page) {
    page.PickRecord(ClassTeacherColumn, QStringLiteral("ClassTeacher"));
  };
  d.Pickers[SubjectTeacherColumn] = [](TfrmDBAdmin& page) {
    page.PickRecord(SubjectTeacherColumn, QStringLiteral("SubjectTeacher"));
  };
  d.Pickers[SeatColumn] = [](TfrmDBAdmin& page) { page.PickFile(TRecordFile::Seat, AdminClassText::NoSeatPlanYet); };
  d.CellHint = [](TfrmDBAdmin& page, int column) {
    if (column != ClassTeacherColumn && column != SubjectTeacherColumn)
      return QString();
    // The grid column is translated to its data field first. A column without a field gives
    // teacher 0, and like an unset teacher it yields an empty hint.
    const int field = page.Model()->FieldOf(column);
    const int teacher = field < 0 ? 0 : page.DataSet().Value(field).toInt();
    return teacher > 0 && DataModule::MainDB ? DataModule::MainDB->StaffName(teacher) : QString();
  };

  d.DetailHeight = 100;
  d.ShowDetail = [](TfrmDBAdmin& page, int key) {
    if (!DataModule::MainDB)
      return;
    TClassData data;
    DataModule::MainDB->LoadClass(key, data);
    // The box is filled only if the class was found.
    if (data.ClassID > 0)
      page.SetDetail(data.Name, TDBVeltrano::ClassInfoLines(data));
  };
  // The seat-plan files are found by the class ID, which is passed in because the row itself is
  // already gone.
  d.AfterDeleteStored = [](TfrmDBAdmin&, const QVariant& key) { DeleteRecordFiles(SeatFolder(), key.toInt()); };
  return d;
}

TfrmAdminClass::TfrmAdminClass(QWidget* parent) : TfrmDBAdmin(MakeDescriptor(), parent) {}
