#include "TDBVeltrano.h"

#include "SQLite3Utils.h"

TDBVeltrano::TSetup TDBVeltrano::ReadSetup()
{
  TSetup setup;
  setup.SubjectID = int(GetInt64(QStringLiteral("select SubjectID from DBVersion limit 1;")));
  setup.SchoolTypeID = int(GetInt64(QStringLiteral("select SchoolTypeID from DBVersion limit 1;")));
  return setup;
}

int TDBVeltrano::ReadAdminStaffID()
{
  const int admin =
      int(GetInt64(QStringLiteral("select StaffID from Staff where lower(Keyword)='admin' and StaffType=1 limit 1;")));
  if (admin != 0)
    return admin;
  return int(GetInt64(QStringLiteral("select StaffID from Staff where StaffType=1 limit 1;")));
}

void TDBVeltrano::FinishPastArrangements(const QDate& today)
{
  const double day = QDateToJulianDay(today);
  ExecSQL(QStringLiteral("update ArrangeExperiment set StatusID=4,ArrangeDate=? where StatusID>0 and "
                         "StatusID<4 and ExperimentDate<?;"),
          false, {day, day});
}
