/*
 * Supplies the laboratory page's statements, columns, type list and rules as a descriptor and
 * leaves all behaviour to TfrmDBAdmin.
 */
#include "TfrmAdminLab.h"

#include "VeltranoClass.h"

TPageDescriptor TfrmAdminLab::MakeDescriptor()
{
  TPageDescriptor d;
  d.Name = QStringLiteral("frmAdminLab");
  d.Caption = QStringLiteral("实验室管理");
  d.SetStatements(PageStatements::Lab());
  d.Columns = {
      QStringLiteral("LabID\t4\tID\tT"),   QStringLiteral("LabType\t12\t类型\tT"),
      QStringLiteral("Name\t20\t名称\tF"), QStringLiteral("Address\t40\t地址\tF"),
      QStringLiteral("Misc\t60\t备注\tF"),
  };
  // The editor finds its choices by the name selLabType, so this name and the one in MapLists
  // below must change together.
  d.Editors = {QStringLiteral("LabType;CustomEdit;selLabType;T")};
  d.MapLists = {{QStringLiteral("selLabType"), MapListLines(LabTypeNames)}};
  d.Fields = {{QStringLiteral("Address"), 40}, {QStringLiteral("Misc"), 255}};
  d.Rules = {
      NotEmpty(QStringLiteral("LabType"), QStringLiteral("实验室类型不能为空。")),
      NotEmpty(QStringLiteral("Name"), QStringLiteral("实验室名称不能为空。")),
  };
  return d;
}

TfrmAdminLab::TfrmAdminLab(QWidget* parent) : TfrmDBAdmin(MakeDescriptor(), parent) {}
