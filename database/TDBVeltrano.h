#pragma once
// The main database: the school's own staff, classes, laboratories, school
// years, textbooks, experiments, stock and arrangements, in one enciphered file.
// Besides the schema it offers the loaders and display texts that every view of
// an arrangement, a class or a stock item shares. Nothing here raises: a failed
// query is logged by the base class and reads as no row.
#include "ArrangeRecords.h"
#include "CalendarRecords.h"
#include "ClassRecords.h"
#include "FolderWatch.h"
#include "PageStatements.h"
#include "PendingRecords.h"
#include "TListFiller.h"
#include "TSqliteDataBase.h"
#include "WebRecords.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class TDBStandard;

// The records that own a file in an attachment folder.
enum class TRecordFile { Seat, Photo };

// One state of the main database as its readers can tell it: every row a
// statement on the connection changes moves Changes on; every write to the
// file or its journals, by any connection of any process, moves Written on,
// as the kernel reports it; where that cannot tell (the folder is not
// watched, or a write-ahead log may be in use, whose commit ends in a shared
// memory write no report shows) every commit of another connection moves
// Outside on instead; and every opening of the connection (a restore, a
// clear, a compact) starts a new Opening whose counts start again. Equal
// generations mean no write in between.
struct TDatabaseGeneration {
  quint64 Opening = 0;
  qint64 Changes = 0;
  quint64 Written = 0;
  qint64 Outside = 0;
  friend bool operator==(const TDatabaseGeneration&, const TDatabaseGeneration&) = default;
};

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

  // Makes what a file of this kind needs beyond its tables and older files
  // lack: the indexes the web site's week, the calendar and the stock page
  // read through. Every statement only adds what is missing, so it runs on
  // new, old and restored files alike (creation, start-up and restore call
  // it); false when something could not be made (logged).
  bool Upgrade();
  // The stock page's full-text search tables over the columns it searches,
  // kept in step with the stock by triggers; part of Upgrade, and each filled
  // from the stock rows when it is made over a file that has them. The
  // trigram table serves texts of three characters or more, the table of
  // characters and pairs shorter ones. A connection without the pair
  // tokenizer (another program's) cannot write the stock.
  static const QString StockSearchTable;
  static const QString StockShortSearchTable;
  bool UpgradeStockSearch();
  // The search table that serves the text; empty for an empty text.
  static QString StockSearchIndexTable(const QString& text);
  // The search table narrows a stock search for the text (trimmed, as
  // typed) where it finds few enough rows that reading them and sorting them
  // in the page's order costs less than walking that order to the first
  // packet: fewer candidates than StockSearchNarrowLimitFor the stock's size,
  // from StockSearchNarrowLimit to StockSearchNarrowCeiling. A text that most
  // rows hold is found sooner by the walk, which stops early.
  static constexpr int StockSearchNarrowLimit = 1000;
  static constexpr int StockSearchNarrowCeiling = 3000;
  static int StockSearchNarrowLimitFor(qint64 rows);
  // A text that holds a kept text with at most this many candidates takes
  // that one's keys instead of being matched: reading that many rows costs
  // about what matching the table does.
  static constexpr int StockSearchPartReadLimit = 256;
  // The keys of the candidates the search table finds for the text, as a
  // JSON array listed in the stock page's order; a null text when the text
  // does not narrow. One match gives both the answer and the keys, kept with
  // it (in that order) until the file changes; a text that holds a kept text
  // which narrows to at most StockSearchPartReadLimit candidates takes that
  // one's keys and matches nothing.
  QString StockSearchKeys(const QString& text);
  // The statement that narrows the stock page's search for the text to what
  // its search table finds, the candidates' keys put in params as
  // :SearchKeys: they are read in the order StockSearchKeys lists them, under
  // the page's conditions, so the page's order comes without a sort and its
  // first packet reads only the candidates it takes. Empty when walking the
  // page's order is faster. The page's LIKE conditions still decide, so the
  // rows found and their order are the same either way.
  TSearchNarrowing StockSearchNarrowing(const QString& text, QMap<QString, QVariant>& params);
  // The keys of a JSON array listed again in the stock page's order as the
  // rows now stand, those of rows no longer there left out: a narrowed
  // search read again after a change of its rows keeps the page's order.
  QString StockSearchRelisted(const QString& keys);

  // The set-up of the file as its version row holds it (0 until the first-run
  // set-up has been written).
  struct TSetup {
    int SubjectID = 0;
    int SchoolTypeID = 0;
  };
  TSetup ReadSetup();
  // The first-run set-up: writes the school type and subject into the version
  // row and seeds the file from the catalogue of Standard (the textbooks of
  // the school type's stages and the subject with their topics, the
  // instruments and chemicals as the stock list, the experiments of its
  // terms), every row with its catalogue key, then sets the key counter of
  // each of those tables that received rows to 8000 so the user's own rows
  // come after them. One transaction: the set-up is whole or not there.
  // scNoCatalogue when the catalogue cannot be read (nothing is written),
  // scFailed when the writing failed (logged and rolled back).
  enum class TSetupWrite { scDone, scNoCatalogue, scFailed };
  TSetupWrite WriteSetup(TDBStandard& Standard, int SchoolTypeID, int SubjectID);
  // The administrator: the staff member of type 1 named "admin" (in any
  // case), else the first of type 1; 0 when there is none.
  int ReadAdminStaffID();
  // Finishes every arrangement in status 1 to 3 whose date lies before today
  // (status 4, today as its status date); applications (status 0) stay.
  void FinishPastArrangements(const QDate& today);

  // The database's state now; taken under the connection's lock, so a write
  // in progress is either wholly before or wholly after it.
  TDatabaseGeneration Generation() const;

  // ---- Arrangements: the conflict test, the loaders and texts, the writes ----

  enum class TArrangementCheck { acFree, acTaken, acFailed };

  // Whether another arrangement has the same class, experiment, date, session and
  // laboratory. ExcludeID > 0 leaves the arrangement being edited out.
  TArrangementCheck CheckArrangement(int ExcludeID, int ClassID, int ExperimentID, int Session, int LabID,
                                     double ExperimentDate);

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

  // The stage an arrangement of an experiment of that term belongs to: junior
  // (2) or senior (3) secondary; without a term the school's own type, which
  // for a combined school (100) is no stage (0).
  static int GradeOfTerm(int TermID);

  // The arrangement with its experiment and class; Row.ArrangeExperimentID
  // stays 0 when the row, its experiment or its class is gone.
  void LoadArrangementEdit(int ArrangeExperimentID, TArrangementEditData& Data);

  // The experiments of a topic by type, index and title.
  std::vector<TTopicExperiment> TopicExperiments(int TopicID);
  bool InsertArrangement(const TArrangementRow& Row);

  // Writes every stored column but the proposer and the group.
  bool UpdateArrangement(const TArrangementRow& Row);

  // One row per experiment of the topic, from Base, all with a fresh group
  // number (the largest + 1), each through the conflict test: all of them are
  // stored, or none.
  TArrangementWrite InsertTopicArrangements(const TArrangementRow& Base,
                                            const std::vector<TTopicExperiment>& Experiments);

  // The conflict test and the insert of one new row in one transaction under
  // the connection's lock, so two browsers applying at once cannot both pass
  // the test. A failed test stores nothing.
  TArrangementWrite InsertCheckedArrangement(const TArrangementRow& Row);

  // Moves one arrangement to StatusID with Today as its status date, unless
  // an identical arrangement exists (awTaken) or the conflict test could not
  // be read (awUnchecked); the caller tells the user.
  TArrangementWrite SetArrangementStatus(int ArrangeExperimentID, int StatusID, const QDate& Today);
  bool DeleteArrangement(int ArrangeExperimentID);

  // How many arrangements carry the group number; 0 also when the count fails.
  qint64 CountGroup(int GroupID);

  // Every arrangement of the group to StatusID with Today as its status date,
  // in one statement and without the conflict test.
  bool SetGroupStatus(int GroupID, int StatusID, const QDate& Today);

  // Every arrangement of the group, in one statement.
  bool DeleteGroup(int GroupID);

  // ---- Year calendar and progress list -------------------------------------

  // The row of a school year as LoadSchoolYear reads it; SchoolYear 0 reads the
  // newest year. Data.SchoolYear stays 0 when there is none.
  void LoadCalendarYear(int SchoolYear, TSchoolYearData& Data);

  // Per date and session of Filter's days (of one session when above 0), the
  // arrangements past the application (status above 0) under Filter's grade,
  // type and place, by date and session; nothing when the query fails.
  std::vector<TCalendarCount> CalendarCounts(const TPendingFilter& Filter, int Session);

  // The arrangements past the application of one date (of one session when
  // above 0) whose class and experiment exist, by session, type, grade and
  // class; empty when the query fails.
  std::vector<TArrangementListRow> DayArrangements(const QDate& Date, int Session);

  // The arrangements under the filter, one list per status 0..4, each latest
  // date and session first. Lists stay empty when the query fails.
  std::array<std::vector<TArrangementListRow>, 5> LoadPendingLists(const TPendingFilter& Filter);
  // How many arrangements of each status 0..4 the filter holds; zeros when
  // the query fails.
  std::array<qint64, 5> CountPendingStatuses(const TPendingFilter& Filter);
  // The arrangements of one status under the filter, in the order of
  // LoadPendingLists; empty when the query fails.
  std::vector<TArrangementListRow> LoadPendingRows(const TPendingFilter& Filter, int StatusID);

  // ---- Places, classes, textbooks and stock --------------------------------

  // Keeps the caller's first item, then "教室" (0) and the laboratories of the
  // subject, each with its key as value; selects the first item.
  void FillLabs(TListFiller& Box);
  QString LabName(int LabID);

  // "教室" for LabID 0 or below, else the laboratory's name and address.
  QString PlaceText(int LabID);

  // A laboratory row has the key; false also when the count fails.
  bool LabExists(int LabID);

  // A class's name; empty when there is no such class.
  QString ClassName(int ClassID);

  // The class's name, size and class teacher: "初一(1)班  共40人  李老师".
  QString ClassText(int ClassID);
  int ClassSubjectTeacherID(int ClassID);
  void LoadClass(int ID, TClassData& Data);
  static QStringList ClassInfoLines(const TClassData& Data);

  // Writes the file name of a class's seat plan or a staff member's photo.
  bool SetRecordFile(TRecordFile File, int ID, const QString& FileName);

  // Keeps the caller's first item, then the textbooks of the subject, each
  // with its key as value, by grade and name; selects the first item.
  void FillBooks(TListFiller& Box, int SubjectID);

  // Keeps the caller's first item, then every textbook not abandoned, by grade
  // and name, each with its key as value; selects the first item.
  void FillActiveBooks(TListFiller& Box);

  // The textbooks that every textbook list offers (the textbook page, the
  // topic page's filter and list, the experiment page's list): those not
  // abandoned, of every subject, so each one offered can be mended or deleted
  // on the textbook page.
  static const QString ListedBooksCondition;

  // A textbook's name; empty when there is no such textbook.
  QString BookName(int BookID);

  // The standard quantity of a stock item as text; empty when it is not set.
  static QString StandardQuantityText(int QuantityMin, int QuantityMax, const QString& Unit);
  void LoadInstrumentInOut(int ID, TInstrumentInOutData& Data);
  static QStringList InstrumentInOutInfoLines(const TInstrumentInOutData& Data);

  // ---- Staff ---------------------------------------------------------------

  // How many staff members other than ExcludeStaffID carry the user name; -1
  // when the count fails, so a caller can refuse rather than let a duplicate in.
  qint64 CountOtherUsernames(int ExcludeStaffID, const QString& Username);

  // The administrator: the first assistant whose keyword is "admin", else the
  // first assistant; 0 when there is none.
  int FindAdminStaffID();
  QString StaffName(int StaffID);

  // ---- School years, their terms and lessons -------------------------------

  // The school years, newest first; none when the query fails.
  QList<int> SchoolYears();

  // No school-year row other than ExcludeID (0 or below: none left out) has
  // the year. False also when the count could not be read.
  bool SchoolYearFree(int SchoolYear, int ExcludeID);

  // The school years, newest first; selects the year whose terms contain today
  // (the newest, or the kept first item, when none does).
  void FillSchoolYears(TListFiller& Box, bool KeepFirst);
  // The school year of the term that holds Day or, between terms, of the term
  // that comes next; 0 when every stored term has ended before Day.
  int SchoolYearAhead(const QDate& Day);

  // The row of a school year; Data.SchoolYear stays 0 when there is none.
  void LoadSchoolYear(int SchoolYear, TSchoolYearData& Data);

  // The lesson labels of the term whose dates contain the date (a Julian
  // day), morning and afternoon; false, both empty, outside every term.
  bool DayLessons(double Date, QStringList& AM, QStringList& PM);

  // The lessons of that day: morning and afternoon; 0 outside every term.
  int DaySessionCount(double Date);

  // Why an arrangement cannot take that date and lesson (a Julian day and a
  // lesson from 1): empty when it can. A date outside every term and a lesson
  // beyond that day's count have messages of their own. One check for the
  // arrangement page, the arrangement dialog and the web site's applications.
  QString LessonSlotProblem(double Date, int Session);
  static const QString DateOutsideTermsText;
  static const QString SessionBeyondDayText;

  // True when the lesson of that date (a Julian day) and session has ended by
  // Now: its label is a period "8:00-8:45" whose end has passed. A label
  // without a readable end time never counts as over.
  bool LessonOver(double Date, int Session, const QDateTime& Now);

  // The lesson label of a session on a date with " AM" or " PM"; empty outside
  // the terms and for a session the day does not have.
  QString GetSessionTime(int Session, double Date);

  // The week of the term that contains the date (week 1 opens on the last
  // Sunday before the term's start); 0 outside every term.
  int GetWeekOfTerm(double Date);

  // ---- Web site ------------------------------------------------------------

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

  // The staff row of a user name (compared exactly); StaffID 0 when none.
  TWebLoginRow WebLogin(const QString& Username);
  TWebStaffRow WebStaff(int StaffID);

  // The choice lists of the application form; a keyword is a contained text.
  // Experiments and topics that are not abandoned (topics with experiments
  // only), classes by number and name, every laboratory.
  std::vector<TWebChoiceRow> WebExperimentChoices(const QString& Keyword, int Limit);
  std::vector<TWebChoiceRow> WebTopicChoices(const QString& Keyword, int Limit);
  std::vector<TWebChoiceRow> WebClassChoices(const QString& Keyword, int Limit);
  std::vector<TWebChoiceRow> WebLabChoices();

  // A staff member's own applications, newest first, Count from Offset.
  std::vector<TWebArrangementRow> WebApplications(int ProposerID, int Offset, int Count);
  qint64 WebApplicationCount(int ProposerID);

  // The experiment a browser may apply for (there and not abandoned), with
  // its type and term; ExperimentID 0 when it may not.
  TTopicExperiment WebApplicableExperiment(int ExperimentID);

  // A topic that is there, not abandoned and has experiments.
  bool WebApplicableTopic(int TopicID);

  // An application from the site, checked and stored in one write
  // transaction: the lesson against the timetable and the clock, the class
  // and laboratory, the experiment (or the topic's experiments, stored as
  // one group, all or none) and the conflict test, so nothing another
  // connection writes between the checks and the insert can slip through.
  // The row is a new application (status 0) with the class's subject
  // teacher. The checks run in that order and the first that fails answers.
  TWebApplyOutcome WebApply(const TWebApplication& Application);

private:
  std::atomic<quint64> openings_{0};
  // Reports of writes to the file and its journals; made before the first
  // generation is asked for, so no write after it goes unreported.
  std::unique_ptr<FolderWatch> fileWatch_;
  QByteArray fileFolder_;
  // Whether a write-ahead log may be in use: its file was there when the
  // connection opened, or has been reported since.
  std::atomic<bool> logPossible_{true};
  // Generations asked for while the file's version could not be read.
  mutable std::atomic<quint64> unreadVersions_{0};
  // What the search table found for each text since the file last changed:
  // the candidates' keys, or a null text for one that does not narrow.
  std::mutex stockSearchMutex_;
  TDatabaseGeneration stockSearchGeneration_;
  QHash<QString, QString> stockSearchKeys_;
  qsizetype stockSearchKeptChars_ = 0;
  // The count of candidates from which the walk is faster, for this generation.
  int stockSearchLimit_ = 0;

  QString StaffContactText(int StaffID);
  // The grade (at a combined school only), type and place conditions of a
  // filter on the arrangements "a", then its days, with their values.
  static QString ArrangementFilterText(const TPendingFilter& Filter, QVariantList& Values);
  // The columns every read of an arrangement starts with, over the
  // arrangements "a": its keys and values as a list shows them, with the
  // names of its rows (empty where a row is gone).
  static const QString& ArrangementListColumns();
  // Its columns, in their order.
  enum ArrangementListColumn {
    lcArrangeExperimentID,
    lcStatusID,
    lcExperimentDate,
    lcSession,
    lcLabID,
    lcGradeID,
    lcLabName,
    lcClassName,
    lcTypeID,
    lcTitle,
    lcSubjectTeacher,
    lcClassTeacher,
    lcAssistant,
    lcArrangeDate,
    lcCount
  };
  // The listed arrangement at a loader's current row, from its first lcCount
  // columns, by their position.
  static TArrangementListRow ArrangementListRowOf(const TSQLiteTable& Table);
  // The stored keys a loader of one arrangement reads right after the listed
  // columns, over the arrangements "a".
  static const QString& ArrangementKeyColumns();
  // Their columns, in their order.
  enum ArrangementKeyColumn {
    kcExperimentID = lcCount,
    kcTermID,
    kcClassID,
    kcSubjectTeacherID,
    kcAssistantID,
    kcProposerID,
    kcGroupID,
    kcCount
  };
  // The stored arrangement at a loader's current row, from its first kcCount
  // columns; Listed is that row's listed arrangement.
  static TArrangementRow ArrangementRowOf(const TSQLiteTable& Table, const TArrangementListRow& Listed);
  // The names a list of arrangements shows, read once for the list.
  struct TPendingNames;
  // The arrangements of one status under the filter, in the progress list's order.
  std::vector<TArrangementListRow> PendingRows(const TPendingFilter& Filter, int StatusID, const TPendingNames& Names);
};
