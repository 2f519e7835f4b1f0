#pragma once
// The main database: the school's own staff, classes, laboratories, school
// years, textbooks, experiments, stock and arrangements, in one enciphered file.
// Besides the schema it offers the loaders and display texts that every view of
// an arrangement, a class or a stock item shares. Nothing here raises: a failed
// query is logged by the base class and reads as no row.
#include "ArrangeRecords.h"
#include "ClassRecords.h"
#include "TListFiller.h"
#include "TSqliteDataBase.h"
#include "WebRecords.h"

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

class TDBVeltrano : public TSqliteDataBase {
public:
  // The program's one instance uses the lock "MutexVeltrano" and a busy time-out of 1000 ms.
  TDBVeltrano(const QString& fileName, const QString& key, const QString& lockName = QStringLiteral("MutexVeltrano"),
              int busyTimeout = 1000);

  // The tables of the file in creation order, each with its CREATE statement.
  static const std::vector<std::pair<QString, QString>>& TableStatements();
  // The statement that writes a fresh version row (subject and school type 0).
  static QString VersionRowSQL();

  // Drops and creates every table (one transaction), then writes the version row
  // (a second one). Failures are logged by the statement lists and not reported.
  void CreateTables();
  // Empties the whole file, key counters included, and writes a fresh version
  // row; true when the emptying succeeded.
  bool ClearData() override;

  // ---- Arrangements -------------------------------------------------------

  enum class TArrangementCheck { acFree, acTaken, acFailed };
  // Whether another arrangement has the same class, experiment, date, session and
  // laboratory. ExcludeID > 0 leaves the arrangement being edited out.
  TArrangementCheck CheckArrangement(int ExcludeID, int ClassID, int ExperimentID, int Session, int LabID,
                                     double ExperimentDate);
  // False when the arrangement may not be saved: an identical one exists
  // ("实验已经安排。") or the test itself failed. Unless Silent, the reason is
  // shown. A failed test never counts as free.
  bool CheckArrangementFree(int ExcludeID, int ClassID, int ExperimentID, int Session, int LabID, double ExperimentDate,
                            bool Silent);
  // The lesson label of a session on a date with " AM" or " PM"; empty outside
  // the terms and for a session the day does not have.
  QString GetSessionTime(int Session, double Date);
  // The week of the term that contains the date (week 1 opens on the last
  // Sunday before the term's start); 0 outside every term.
  int GetWeekOfTerm(double Date);
  // The readable text of an item list: "[count] item、item..." or "[0]".
  // SubjectTable is a subject suffix ("Physics", "Chemistry", "Biology") for a
  // catalogue list in the standard database, empty for a stock list.
  QString FormatItemList(const QString& List, bool Detailed, const QString& SubjectTable);
  void LoadArrangement(int ID, TArrangeExperimentData& Data);
  // Kind 1: the arrangement page's detail line; kind 2: the dialog's preview
  // line; any other kind gives an empty text.
  static QString ArrangementCaption(const TArrangeExperimentData& Data, int Kind);
  static QStringList ArrangementInfoLines(const TArrangeExperimentData& Data);
  // SubjectTable as for FormatItemList: the experiment comes from the standard
  // catalogue of that subject, else from the main database.
  void LoadExperiment(int ID, const QString& SubjectTable, TArrangeExperimentData& Data);
  static QStringList ExperimentInfoLines(const TArrangeExperimentData& Data);

  // ---- Classes, stock and lists ---------------------------------------------

  // The school years, newest first; selects the year whose terms contain today
  // (the newest, or the kept first item, when none does).
  void FillSchoolYears(TListFiller& Box, bool KeepFirst);
  // Keeps the caller's first item, then "教室" (0) and the laboratories of the
  // subject, each with its key as value; selects the first item.
  void FillLabs(TListFiller& Box);
  void LoadClass(int ID, TClassData& Data);
  static QStringList ClassInfoLines(const TClassData& Data);
  void LoadInstrumentInOut(int ID, TInstrumentInOutData& Data);
  static QStringList InstrumentInOutInfoLines(const TInstrumentInOutData& Data);
  // The standard quantity of a stock item as text; empty when it is not set.
  static QString StandardQuantityText(int QuantityMin, int QuantityMax, const QString& Unit);

  // ---- Web site ----------------------------------------------------------

  // The arrangements past the application (status above 0) dated from FromDay
  // up to before ToDay (Julian day numbers), by day, then by session,
  // laboratory, class, type, status, title and teacher.
  std::vector<TWebArrangementRow> WebArrangements(double FromDay, double ToDay);
  // The stock items of the grade (when ByGrade) whose keyword, number, name,
  // specification, remark or codes contain Keyword (when not empty), by
  // category and number.
  std::vector<TWebInstrumentRow> WebInstrumentSearch(bool ByGrade, int Grade, const QString& Keyword);
  // The stock items of one category (of the grade when ByGrade), by number.
  std::vector<TWebInstrumentRow> WebCategoryInstruments(int CategoryID, bool ByGrade, int Grade);

private:
  QString StaffContactText(int StaffID);
};
