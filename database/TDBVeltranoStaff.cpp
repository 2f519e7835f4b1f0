// What the staff page asks of the main database.
#include "TDBVeltrano.h"

qint64 TDBVeltrano::CountOtherUsernames(int ExcludeStaffID, const QString& Username)
{
  // A count always answers one row: no row means the query failed (logged).
  auto row =
      GetRow(QStringLiteral("select count(*) from Staff where StaffID<>? and Username=?"), {ExcludeStaffID, Username});
  return row ? row->FieldAsInteger(0) : -1;
}
