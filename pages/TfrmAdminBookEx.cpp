#include "TfrmAdminBookEx.h"

#include "SharedState.h"
#include "TfrmAdminInstrumentInOut.h"

TPageDescriptor TfrmAdminBookEx::MakeDescriptor()
{
  TPageDescriptor d;
  d.Name = QStringLiteral("frmAdminBookEx");
  d.Caption = QStringLiteral("教材管理");
  // Textbooks of every subject, as the topic and experiment pages offer them,
  // so that each book they offer can be found, mended and deleted here.
  d.SetStatements(PageStatements::Book());
  d.Filters = {TfrmAdminInstrumentInOut::GradeFilter()};
  d.Columns = {
      QStringLiteral("BookID\t4\tID\tT"),       QStringLiteral("GradeID\t10\t年级\tT"),
      QStringLiteral("Name\t30\t名称\tF"),      QStringLiteral("Publisher\t16\t版本\tF"),
      QStringLiteral("PublishNo\t18\t版次\tF"), QStringLiteral("ISBN\t30\tISBN\tF"),
      QStringLiteral("Protected\t4\t修订\tF"),
  };
  d.Editors = {QStringLiteral("GradeID;CustomEdit;selGrade;T"), QStringLiteral("Protected;CheckBox;1;0")};
  d.MapLists = {{QStringLiteral("selGrade"), TfrmAdminInstrumentInOut::GradeLines()}};
  d.Fields = {{QStringLiteral("Name"), 100},
              {QStringLiteral("Publisher"), 40},
              {QStringLiteral("PublishNo"), 30},
              {QStringLiteral("ISBN"), 30}};
  d.NewRecord = [](TfrmDBAdmin& page) {
    page.DataSet().SetValue(QStringLiteral("Protected"), 0);
    page.DataSet().SetValue(QStringLiteral("Abandon"), 0);
    page.DataSet().SetValue(QStringLiteral("SubjectID"), DataModule::SubjectID.load());
  };
  d.Rules = {
      NotEmpty(QStringLiteral("GradeID"), QStringLiteral("年级不能为空。")),
      NotEmpty(QStringLiteral("Name"), QStringLiteral("教材名称不能为空。")),
      NotEmpty(QStringLiteral("Publisher"), QStringLiteral("教材版本不能为空。")),
      // A book stored here is the installation's subject's, a new one and an
      // edited one of another subject alike.
      [](TfrmDBAdmin& page) {
        if (page.DataSet().AsInteger(QStringLiteral("SubjectID")) != DataModule::SubjectID)
          page.DataSet().SetValue(QStringLiteral("SubjectID"), DataModule::SubjectID.load());
        return QString();
      },
  };
  return d;
}

TfrmAdminBookEx::TfrmAdminBookEx(QWidget* parent) : TfrmDBAdmin(MakeDescriptor(), parent) {}

void TfrmAdminBookEx::LoadSchoolLists()
{
  RefillFilter(QStringLiteral("sesGrade"), TfrmAdminInstrumentInOut::GradeFilter().Items);
  RefillMapList(QStringLiteral("selGrade"), TfrmAdminInstrumentInOut::GradeLines());
}
