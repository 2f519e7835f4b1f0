// The main database's staff: the user-name test of the staff page, the
// administrator, and a member's name and contact line.
#include "TDBVeltrano.h"

#include "Global.h"
#include "RowFields.h"

qint64 TDBVeltrano::CountOtherUsernames(int ExcludeStaffID, const QString& Username)
{
  // A count always answers one row: no row means the query failed (logged).
  auto row =
      GetRow(QStringLiteral("select count(*) from Staff where StaffID<>? and Username=?"), {ExcludeStaffID, Username});
  return row ? row->FieldAsInteger(0) : -1;
}

int TDBVeltrano::FindAdminStaffID()
{
  const int admin =
      int(GetInt64(QStringLiteral("select StaffID from Staff where StaffType=1 and lower(KeyWord)='admin' limit 1;")));
  return admin > 0 ? admin : int(GetInt64(QStringLiteral("select StaffID from Staff where StaffType=1 limit 1;")));
}

QString TDBVeltrano::StaffName(int StaffID)
{
  return GetString(QStringLiteral("select Name from Staff where StaffID=?"), {StaffID});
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
