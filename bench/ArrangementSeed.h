#pragma once
// A main database for the calendar and progress-list benchmarks: one school
// year (2026, term 1 from 2026-09-01 to 2027-01-22, seven lessons a day), 40
// staff, 4 laboratories, 60 classes, 300 experiments and Count arrangements
// spread evenly over the term's days, sessions, types, places and statuses.
// The same Count always gives the same rows.
#include "BenchTimes.h"
#include "SQLite3Utils.h"
#include "TDBVeltrano.h"

#include <QDate>
#include <QStringList>
#include <cstdio>

inline bool SeedArrangements(TDBVeltrano& db, int Count)
{
  const QDate termStart(2026, 9, 1), termEnd(2027, 1, 22);
  const int days = int(termStart.daysTo(termEnd)) + 1;
  QStringList lines;
  lines << QStringLiteral("delete from ArrangeExperiment");
  lines << QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<40) "
                          "insert or replace into Staff (StaffID,StaffType,Username,Password,Name) "
                          "select i,1+i%3,'u'||i,'','教师'||i from n");
  lines << QStringLiteral("insert or replace into Labs (LabID,LabType,Name,Address) values "
                          "(1,1,'实验室一','东楼101'),(2,1,'实验室二','东楼102'),(3,1,'实验室三','西楼201'),"
                          "(4,1,'实验室四','西楼202')");
  lines << QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<60) "
                          "insert or replace into Classes (ClassID,Name,Alias,StudentNumber,ClassTeacherID) "
                          "select i,'初'||(1+i%3)||'('||i||')班','',40,1+i%40 from n");
  lines << QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<300) "
                          "insert or replace into Experiment (ExperimentID,TypeID,Title) "
                          "select i,1+i%2,'实验第'||i||'号' from n");
  // No QString::arg here: the statements' "%" is SQLite's remainder.
  auto day = [](const QDate& date) { return QString::number(QDateToJulianDay(date), 'f', 1); };
  lines << QStringLiteral("insert or replace into Annual (SchoolYear,Term1StartDate,Term1EndDate,Term2StartDate,"
                          "Term2EndDate,Term1AM,Term1PM,Term2AM,Term2PM) values (2026,") +
               day(termStart) + "," + day(termEnd) + "," + day(QDate(2027, 2, 21)) + "," + day(QDate(2027, 7, 9)) +
               QStringLiteral(",'8:00 9:00 10:00 11:00','14:00 15:00 16:00','8:00 9:00 10:00 11:00',"
                              "'14:00 15:00 16:00')");
  // Multipliers prime to the moduli scatter the rows without a random source.
  lines << QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<") +
               QString::number(Count) +
               QStringLiteral(") insert into ArrangeExperiment (TypeID,ExperimentID,GradeID,TermID,ClassID,"
                              "ExperimentDate,Session,LabID,SubjectTeacherID,AssistantID,ProposerID,StatusID,"
                              "ArrangeDate) select 1+i%2,1+(i*7)%300,2,1,1+(i*11)%60,") +
               day(termStart) + "+(i*13)%" + QString::number(days) +
               QStringLiteral(",1+(i*17)%7,(i*19)%5,1+(i*23)%40,1+(i*29)%40,1,(i*31)%5,") + day(termStart) +
               QStringLiteral(" from n");
  return db.ExecSQLList(lines);
}
