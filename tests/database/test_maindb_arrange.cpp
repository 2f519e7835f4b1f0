// The arrangement records of the main database: the conflict test, lesson
// times and term weeks, the item-list texts, and the loaders with their
// display texts, captions and detail lines.
#include "CaseName.h"
#include "ItemList.h"
#include "MainDbFixture.h"

#include <sqlite3.h>

namespace {

// Plants one linked set of records for the arrangement tests: a school year, staff, classes, a
// laboratory, a book with its topic, stock items, two experiments and two arrangements. The
// expected texts further down quote these values literally, so a change to a name, key or date
// here has to be followed through the case tables. The blanks in the second term's morning text
// are deliberate: the outer ones are to be ignored, while the double one in the middle stands for
// an empty second lesson.
void SeedRecords(TDBVeltrano& db)
{
  // One school year whose first term opens on a Wednesday and whose second
  // term opens on a Sunday.
  AddYear(db, 2015, "2015-09-02", "2016-01-20", "2016-02-21", "2016-07-10", "08:00-08:45 09:00-09:45 10:00-10:45",
          "14:00-14:45 15:00-15:45", " 07:50-08:35  09:45-10:30 ", "14:30-15:15");
  // Several rows have gaps on purpose. Class 2 has a NULL student number and class teacher 0, item
  // 192 has no specification, place or quantity, item 201 has a specification padded with blanks,
  // item 202 has an empty name, and experiment 2 has NULL texts and no book or topic. A failed
  // ASSERT leaves only this function, not the SetUp that called it.
  ASSERT_TRUE(db.ExecSQLList({
      "insert into Staff(StaffID,Username,Password,Name) values(1,'z','h','张老师')",
      "insert into Staff(StaffID,Username,Password,Name) values(2,'l','h','李实验员')",
      "insert into Staff(StaffID,Username,Password,Name) values(3,'w','h','王班主任')",
      "insert into Classes(ClassID,NO,Name,Alias,StudentNumber,ClassTeacherID,SubjectTeacherID) "
      "values(1,'0801','初二(1)班','八1',45,3,1)",
      "insert into Classes(ClassID,Name,Alias,StudentNumber,ClassTeacherID) values(2,'初二(2)班','',NULL,0)",
      "insert into Labs(LabID,LabType,Name,Address) values(1,1,'物理实验室1','实验楼201')",
      "insert into Book(BookID,Name,Publisher) values(1,'物理八年级上册','人教版')",
      "insert into Topic(TopicID,BookID,Name) values(1,1,'1.4 测量平均速度')",
      "insert into InstrumentInOut(InstrumentInOutID,GradeID,Name,CategoryID,Unit) values(192,2,'试管',1,'支')",
      "insert into InstrumentInOut(InstrumentInOutID,GradeID,Name,CategoryID,Spec,Location,QuantityCurrent) "
      "values(200,2,'酒精灯',1,'150ml','A柜',12)",
      "insert into InstrumentInOut(InstrumentInOutID,GradeID,Name,CategoryID,Spec,QuantityCurrent) "
      "values(201,2,'硫酸铜',1,' 分析纯 ',2.5)",
      "insert into InstrumentInOut(InstrumentInOutID,GradeID,Name,CategoryID) values(202,2,'',1)",
      "insert into Experiment(ExperimentID,TypeID,TermID,BookID,TopicID,Title,Content,Instrument,Chemical) "
      "values(1,2,3,1,1,'测量平均速度','P23','200 2 个 `192 0 支 ','201 5 g 加热用')",
      "insert into Experiment(ExperimentID,TypeID,TermID,BookID,TopicID,Title,Content,Instrument,Chemical) "
      "values(2,1,0,0,0,'观察水的沸腾',NULL,'',NULL)",
  }));
  // Arrangement 1 is the complete one: each key it holds has a row, and its Sunday lies in the
  // first term. The dates are bound as Julian day numbers, in contrast to the rows other fixtures
  // write through SQLite's julianday(); both ways have to compare equal.
  ASSERT_TRUE(db.ExecSQL("insert into ArrangeExperiment(ArrangeExperimentID,TypeID,ExperimentID,GradeID,TermID,ClassID,"
                         "ExperimentDate,Session,LabID,SubjectTeacherID,AssistantID,ProposerID,StatusID,ArrangeDate) "
                         "values(1,2,1,2,3,1,?,1,1,1,2,1,1,?)",
                         {J(2015, 9, 6), J(2015, 9, 1)}));
  // Arrangement 2 is the sparse one: its date falls between the two terms, laboratory 0 means the
  // classroom, subject teacher 0 means none, and assistant 9 has no staff row. Only its proposer
  // can be named.
  ASSERT_TRUE(db.ExecSQL("insert into ArrangeExperiment(ArrangeExperimentID,TypeID,ExperimentID,GradeID,TermID,ClassID,"
                         "ExperimentDate,Session,LabID,SubjectTeacherID,AssistantID,ProposerID,StatusID,ArrangeDate) "
                         "values(2,1,2,2,4,2,?,3,0,0,9,2,0,?)",
                         {J(2016, 2, 1), J(2016, 1, 30)}));
}

} // namespace

// Base of the fixtures that work on the seeded records. Derived fixtures add their own rows after
// calling this SetUp, so they must take arrangement keys other than 1 and 2.
class ArrangeRecordsTest : public MainDbTest {
protected:
  // The base SetUp has to come first, because the seeding dereferences db.
  void SetUp() override
  {
    MainDbTest::SetUp();
    SeedRecords(*db);
  }
};

// ---- Conflict test ----------------------------------------------------------

using Outcome = TDBVeltrano::TArrangementCheck;

// One call of the conflict test and its expected answer. The keys stand in the order in which
// CheckArrangement takes them, with the date last. An excludeID of 0 matches no seeded
// arrangement, so nothing is left out, as for a new record.
struct ConflictCase {
  const char* name;
  int excludeID, classID, experimentID, session, labID;
  double date;
  Outcome outcome;
  const char* breakage = nullptr; // run first: makes the count unreadable
};
inline void PrintTo(const ConflictCase& c, std::ostream* os) { *os << c.name; }

// Adds arrangement 3 to the seeded two and then, for the failure cases, damages the table the
// conflict test reads.
class ConflictTest : public ArrangeRecordsTest, public ::testing::WithParamInterface<ConflictCase> {
protected:
  // The order matters: arrangement 3 must be inserted while the table is still whole, since the
  // breakage renames the table or drops one of its columns.
  void SetUp() override
  {
    ArrangeRecordsTest::SetUp();
    // Written the way the arrangement dialog writes a date: from its text.
    Exec("insert into ArrangeExperiment(ArrangeExperimentID,ExperimentID,GradeID,TermID,ClassID,ExperimentDate,"
         "Session,LabID,ArrangeDate) values(3,2,2,3,2,julianday('2015-10-08'),4,1,julianday('2015-10-01'))");
    // The text is cut at each semicolon and the pieces run in order, so a statement in it may not
    // contain a semicolon and the text may not end with one. The null check is needed too:
    // splitting an empty string yields one empty piece, which would be run as a statement.
    if (GetParam().breakage)
      for (const QString& statement : QString::fromUtf8(GetParam().breakage).split(';'))
        Exec(statement);
  }
};

// Compares the answer for one set of keys with the table's, and checks that a count that cannot be
// read is reported as acFailed. If it came back as acFree, a caller would store a duplicate.
TEST_P(ConflictTest, OnlyAnIdenticalOtherArrangementConflictsAndAFailedCountIsNeverFree)
{
  // The messages are cleared inside the lambda, so a run of its body judges only what that run's
  // own call has shown.
  const ConflictCase& c = GetParam();
  InZones([&] {
    dialogs.messages.clear();
    EXPECT_EQ(db->CheckArrangement(c.excludeID, c.classID, c.experimentID, c.session, c.labID, c.date), c.outcome);
    // The outcome is the caller's to tell.
    EXPECT_TRUE(dialogs.messages.isEmpty());
    // Since nothing is shown to the user, the log is the one trace of a failed count. The other
    // outcomes make no demand on the log.
    if (c.outcome == Outcome::acFailed) {
      EXPECT_FALSE(LogLines().isEmpty());
    }
  });
}

// A status change runs the conflict test with the arrangement itself left
// out, and answers what stopped it; it shows nothing.
struct StatusCase {
  // One status change. The statement in before, if there is one, prepares the collision; outcome
  // is the expected answer, and only awDone may go with a changed row.
  const char* name;
  int id;
  const char* before; // run first
  TArrangementWrite outcome;
  bool countRefused = false; // the conflict test's count cannot be read; the row itself can
};
inline void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

// SQLite calls an authorizer while it prepares a statement. For SQLITE_FUNCTION the second text
// argument is the function's name, and SQLITE_DENY makes the preparation fail. So a statement
// using count() is refused, while plain selects and updates still get SQLITE_OK. The null test
// guards the QByteArray comparison for calls without a name.
static int RefuseCount(void*, int action, const char*, const char* function, const char*, const char*)
{
  return action == SQLITE_FUNCTION && function && QByteArray(function) == "count" ? SQLITE_DENY : SQLITE_OK;
}

// Needs no SetUp of its own: what differs from case to case is done in the test body, because the
// authorizer may be in force only around the one call under test.
class StatusChangeTest : public ArrangeRecordsTest, public ::testing::WithParamInterface<StatusCase> {};

// Asks for status 3 dated 2015-09-05, compares the answer, and then reads the table to see whether
// the answer tells the truth about what was stored.
TEST_P(StatusChangeTest, AnswersWhatStoppedItAndShowsNothing)
{
  const StatusCase& c = GetParam();
  if (c.before)
    Exec(c.before);
  sqlite3* handle = db->Connection()->Handle();
  // Installed after the preparing statement has run and just before the call, so only the status
  // change meets the refusal.
  if (c.countRefused)
    sqlite3_set_authorizer(handle, RefuseCount, nullptr);
  EXPECT_EQ(db->SetArrangementStatus(c.id, 3, QDate(2015, 9, 5)), c.outcome);
  // The authorizer has to go before the check below, which uses count(*) itself and would be
  // refused as well.
  sqlite3_set_authorizer(handle, nullptr, nullptr);
  EXPECT_TRUE(dialogs.messages.isEmpty());
  // The read-back looks at arrangement 1 whichever key was passed, so the case with key 99 also
  // proves that no other row was changed in its place. The seeded row has status 1 and 2015-09-01;
  // a count of 1 therefore needs both the new status and the new date.
  const bool stored = c.outcome == TArrangementWrite::awDone;
  EXPECT_EQ(db->GetInt64("select count(*) from ArrangeExperiment where ArrangeExperimentID=1 and StatusID=3 and "
                         "ArrangeDate=julianday('2015-09-05')"),
            stored ? 1 : 0);
}

// Arrangement 1: class 1, experiment 1, 2015-09-06, lesson 1, laboratory 1.
const char* const SameAsArrangementOne =
    "insert into ArrangeExperiment(ArrangeExperimentID,ExperimentID,GradeID,TermID,ClassID,ExperimentDate,Session,"
    "LabID,ArrangeDate) values(5,1,2,3,1,julianday('2015-09-06'),1,1,julianday('2015-09-01'))";

// The four answers of a status change. Done succeeds although arrangement 1 matches its own keys,
// which shows it is left out of the comparison. Taken adds arrangement 5 with the same class,
// experiment, date, lesson and laboratory. Missing uses a key without a row, and Unchecked refuses
// the count, so the change must not go ahead unproved.
INSTANTIATE_TEST_SUITE_P(Cases, StatusChangeTest,
                         ::testing::Values(StatusCase{"Done", 1, nullptr, TArrangementWrite::awDone},
                                           StatusCase{"Taken", 1, SameAsArrangementOne, TArrangementWrite::awTaken},
                                           StatusCase{"Missing", 99, nullptr, TArrangementWrite::awMissing},
                                           StatusCase{"Unchecked", 1, nullptr, TArrangementWrite::awUnchecked, true}),
                         CaseName());

// The first cases match a stored row in all five values; the Other cases each change one of them
// and must become free. Excluding key 1 hides arrangement 1 from its own check, whereas excluding
// 2 leaves it in the way. A laboratory used by another class in the same lesson is no conflict
// here: class 1 with experiment 2 in lesson 4 is free although arrangement 3 has that room. The
// last two cases break the table and expect acFailed, even for keys that would match nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConflictTest,
    ::testing::Values(ConflictCase{"Identical", 0, 1, 1, 1, 1, J(2015, 9, 6), Outcome::acTaken},
                      ConflictCase{"IdenticalToADateWrittenAsText", 0, 2, 2, 4, 1, J(2015, 10, 8), Outcome::acTaken},
                      ConflictCase{"IdenticalWhileEditingItself", 1, 1, 1, 1, 1, J(2015, 9, 6), Outcome::acFree},
                      ConflictCase{"IdenticalWhileEditingAnother", 2, 1, 1, 1, 1, J(2015, 9, 6), Outcome::acTaken},
                      ConflictCase{"OtherClass", 0, 2, 1, 1, 1, J(2015, 9, 6), Outcome::acFree},
                      ConflictCase{"OtherExperiment", 0, 1, 2, 1, 1, J(2015, 9, 6), Outcome::acFree},
                      ConflictCase{"OtherDate", 0, 1, 1, 1, 1, J(2015, 9, 7), Outcome::acFree},
                      ConflictCase{"OtherSession", 0, 1, 1, 2, 1, J(2015, 9, 6), Outcome::acFree},
                      ConflictCase{"OtherLab", 0, 1, 1, 1, 0, J(2015, 9, 6), Outcome::acFree},
                      ConflictCase{"SameLabAndSessionForAnotherClass", 0, 1, 2, 4, 1, J(2015, 10, 8), Outcome::acFree},
                      ConflictCase{"NoArrangementAtAll", 0, 9, 9, 9, 9, J(2015, 9, 6), Outcome::acFree},
                      ConflictCase{"TableGone", 0, 9, 9, 9, 9, J(2015, 9, 6), Outcome::acFailed,
                                   "alter table ArrangeExperiment rename to Gone"},
                      ConflictCase{"ColumnGone", 0, 1, 1, 1, 1, J(2015, 9, 6), Outcome::acFailed,
                                   // An indexed column goes with its index.
                                   "drop index IX_ArrangeExperiment_StatusList;"
                                   "alter table ArrangeExperiment drop column ClassID"}),
    CaseName());

// ---- Lesson times and weeks ------------------------------------------------

struct SessionCase {
  // A date, a lesson number and the expected label. An empty text means that there is no such
  // lesson, or that the date lies in neither term.
  const char* name;
  QDate date;
  int session;
  const char* text;
};
inline void PrintTo(const SessionCase& c, std::ostream* os) { *os << c.name; }

class SessionTimeTest : public ArrangeRecordsTest, public ::testing::WithParamInterface<SessionCase> {};

// Lessons are numbered through the day: the morning labels come first, and the afternoon goes on
// counting from there.
TEST_P(SessionTimeTest, MorningThenAfternoonLabels)
{
  const SessionCase& c = GetParam();
  InZones([&] { EXPECT_EQ(db->GetSessionTime(c.session, QDateToJulianDay(c.date)), QString::fromUtf8(c.text)); });
}

// The first term has three morning and two afternoon labels, so lesson 4 is the first of the
// afternoon (4 - 3 = 1), lesson 5 the last and lesson 6 does not exist. In the second term the
// double blank makes an empty second label. It still takes up a number: lesson 2 gives " AM",
// 09:45 is lesson 3 and the afternoon starts at 4. The first and last days of a term belong to it;
// a day outside gives an empty text.
INSTANTIATE_TEST_SUITE_P(Cases, SessionTimeTest,
                         ::testing::Values(SessionCase{"FirstMorning", {2015, 9, 2}, 1, "08:00-08:45 AM"},
                                           SessionCase{"LastMorning", {2015, 10, 8}, 3, "10:00-10:45 AM"},
                                           SessionCase{"FirstAfternoon", {2016, 1, 20}, 4, "14:00-14:45 PM"},
                                           SessionCase{"LastAfternoon", {2015, 12, 1}, 5, "15:00-15:45 PM"},
                                           SessionCase{"PastTheLastLesson", {2015, 12, 1}, 6, ""},
                                           SessionCase{"SessionZero", {2015, 12, 1}, 0, ""},
                                           SessionCase{"NegativeSession", {2015, 12, 1}, -1, ""},
                                           SessionCase{"SecondTermFirst", {2016, 2, 21}, 1, "07:50-08:35 AM"},
                                           SessionCase{"SecondTermEmptyLabelCounts", {2016, 3, 9}, 2, " AM"},
                                           SessionCase{
                                               "SecondTermAfterTheEmptyLabel", {2016, 3, 9}, 3, "09:45-10:30 AM"},
                                           SessionCase{"SecondTermAfternoon", {2016, 7, 10}, 4, "14:30-15:15 PM"},
                                           SessionCase{"BetweenTerms", {2016, 2, 1}, 1, ""},
                                           SessionCase{"BeforeTheYear", {2015, 9, 1}, 1, ""}),
                         CaseName());

// Week 1 begins on the last Sunday strictly before the term opens. For Wednesday 2015-09-02 that
// is 2015-08-30, so 2015-09-06 is 7 days on and opens week 2. The last day, 2016-01-20, is 143
// days on: 143 / 7 = 20 whole weeks, hence week 21.
TEST_F(ArrangeRecordsTest, WeeksRunSundayToSaturdayFromTheSundayBeforeTheTerm)
{
  struct Case {
    QDate date;
    int week;
  };
  // For the term opening on Sunday 2016-02-21, week 1 is counted from 2016-02-14, so the opening
  // day itself is already in week 2. Its last day, 2016-07-10, is 147 days after that Sunday,
  // exactly 21 weeks, hence week 22. A week of 0 means that the date is in no term.
  const std::vector<Case> cases = {
      {{2015, 9, 2}, 1},   // a Wednesday start
      {{2015, 9, 5}, 1},   // its Saturday
      {{2015, 9, 6}, 2},   // the next Sunday
      {{2016, 1, 20}, 21}, // the last day of the term
      {{2016, 2, 21}, 2},  // a term that starts on a Sunday begins in week 2
      {{2016, 2, 27}, 2},  {{2016, 2, 28}, 3}, {{2016, 7, 10}, 22}, {{2016, 2, 1}, 0}, // between the terms
      {{2015, 9, 1}, 0},   {{2016, 7, 11}, 0},
  };
  InZones([&] {
    for (const Case& c : cases) {
      // All dates share the one expectation below, so the trace is what tells which of them
      // failed.
      SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
      EXPECT_EQ(db->GetWeekOfTerm(QDateToJulianDay(c.date)), c.week);
    }
  });
}

// ---- Item lists --------------------------------------------------------------

struct ItemListCase {
  // One item list with its two expected texts. An item is a key, a quantity, a unit and free text,
  // parted by blanks, and a backquote parts the items. The number in square brackets that opens
  // both texts counts the items shown, not those in the list.
  const char* name;
  const char* list;
  const char* subject; // empty: the stock of the main database
  const char* brief;
  const char* detailed;
};
inline void PrintTo(const ItemListCase& c, std::ostream* os) { *os << c.name; }

// Puts a few catalogue rows beside the seeded stock, so the same list can be looked up in either
// place.
class ItemListTest : public ArrangeRecordsTest, public ::testing::WithParamInterface<ItemListCase> {
protected:
  void SetUp() override
  {
    ArrangeRecordsTest::SetUp();
    // Has to precede the inserts, which dereference standard and need the Chemistry tables.
    MakeStandard("Chemistry");
    Exec(*standard, "insert into Instrument_Chemistry(InstrumentID,Name,Spec) values(957,'小灯泡','')");
    Exec(*standard, "insert into Instrument_Chemistry(InstrumentID,Name,Spec) values(958,'烧杯','250mL')");
    // Key 192 is deliberately in both places: 试管 in the stock, 量筒 in the catalogue. A lookup in
    // the wrong table shows itself by the name. The NULL specification must leave no empty
    // parentheses behind.
    Exec(*standard, "insert into Instrument_Chemistry(InstrumentID,Name,Spec) values(192,'量筒',NULL)");
  }
};

// Formats the same list twice. The brief form gives name, quantity and unit; the detailed one adds
// the place and quantity at hand before the name, and the specification and free text in
// parentheses.
TEST_P(ItemListTest, BriefAndDetailedTexts)
{
  const ItemListCase& c = GetParam();
  const QString list = QString::fromUtf8(c.list);
  const QString subject = QString::fromUtf8(c.subject);
  EXPECT_EQ(db->FormatItemList(list, false, subject), QString::fromUtf8(c.brief));
  EXPECT_EQ(db->FormatItemList(list, true, subject), QString::fromUtf8(c.detailed));
}

// A key without a row is dropped and not counted: of 192, 999 and 200 two remain, so the text
// starts with [2]. Item 202 has a row but no name, so the brief form drops it and the detailed
// form still counts it. A key must be plain digits that fit a number; "0+192" and "-192" are
// dropped rather than read as 192. The same item listed twice stays two entries. A subject that is
// not exactly a known one finds nothing and gives [0].
INSTANTIATE_TEST_SUITE_P(
    Cases, ItemListTest,
    ::testing::Values(
        ItemListCase{"Empty", "", "", "[0]", "[0]"}, ItemListCase{"OnlyBackquotes", "``", "", "[0]", "[0]"},
        ItemListCase{"KeyAndUnitOnly", "192 支", "", "[1] 试管 支", "[1] 试管 支"},
        ItemListCase{"ZeroReadsAdequate", "192 0 支 ", "", "[1] 试管 适量 支", "[1] 试管 适量 支"},
        ItemListCase{"PlaceAndQuantityAtHand", "200 2 个 ", "", "[1] 酒精灯 2 个", "[1] [A柜,12]酒精灯(150ml) 2 个"},
        ItemListCase{"SameChemicalToldApartByItsExtraText", "201 5 g 加热 用`201 10 g 配溶液", "",
                     "[2] 硫酸铜 5 g、硫酸铜 10 g",
                     "[2] [2.5]硫酸铜(分析纯) 5 g(加热 用)、[2.5]硫酸铜(分析纯) 10 g(配溶液)"},
        ItemListCase{"AKeyWithoutARowIsDroppedAndNotCounted", "192 1 支`999 1 个`200 1 个", "",
                     "[2] 试管 1 支、酒精灯 1 个", "[2] 试管 1 支、[A柜,12]酒精灯(150ml) 1 个"},
        ItemListCase{"EmptyItemsAreSkipped", "`192 1 支``200 1 个`", "", "[2] 试管 1 支、酒精灯 1 个",
                     "[2] 试管 1 支、[A柜,12]酒精灯(150ml) 1 个"},
        ItemListCase{"AnEmptyNameIsDroppedOnlyInTheBriefForm", "202 1 个", "", "[0]", "[1] 1 个"},
        ItemListCase{"AKeyThatIsNotDigitsNeverReachesTheStatement", "0+192 1 支`192;drop 1 支`-192 1 支", "", "[0]",
                     "[0]"},
        ItemListCase{"AKeyTooLongForANumberIsDropped", "99999999999999999999192 1 支`192 1 支", "", "[1] 试管 1 支",
                     "[1] 试管 1 支"},
        ItemListCase{"ExtraTextKeepsItsInnerBlanks", "201 5 g  加热   用 ", "", "[1] 硫酸铜 5 g",
                     "[1] [2.5]硫酸铜(分析纯) 5 g(加热   用)"},
        ItemListCase{"CatalogueExtraTextWithBlanks", "957 1 个 36V 25W`958 2 个", "Chemistry",
                     "[2] 小灯泡 1 个、烧杯 2 个", "[2] 小灯泡 1 个(36V 25W)、烧杯(250mL) 2 个"},
        ItemListCase{"CatalogueLooksUpTheCatalogueNotTheStock", "192 3 支 ", "Chemistry", "[1] 量筒 3 支",
                     "[1] 量筒 3 支"},
        ItemListCase{"AnUnknownSubjectTableIsNeverQueried", "957 1 个", "Chemistry where 1=1;--", "[0]", "[0]"}),
    CaseName());

// Checks the splitting alone, without a database. The empty item between the two backquotes
// vanishes, so four pieces give three entries.
TEST(ItemListFormat, ItemsSplitIntoKeyQuantityUnitAndTheRest)
{
  const QList<TItemListEntry> items = ParseItemList("957 1 个 36V 25W ``192 支`200 2 个 ");
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[0].Key, "957");
  EXPECT_EQ(items[0].Quantity, "1");
  EXPECT_EQ(items[0].Unit, "个");
  // Whatever follows the third word is kept as one text: its inner blanks stay, the trailing one
  // goes.
  EXPECT_EQ(items[0].Extra, "36V 25W");
  EXPECT_EQ(items[1].Key, "192");
  // The words are assigned by position and not by meaning. In "192 支" the unit is the second word,
  // so it lands in Quantity and Unit stays empty. The displayed text still reads correctly,
  // because the two are written one after the other.
  EXPECT_EQ(items[1].Quantity, "支");
  EXPECT_EQ(items[1].Unit, "");
  EXPECT_EQ(items[2].Unit, "个");
  EXPECT_EQ(items[2].Extra, "");
  // Only the exact text "0" reads as 适量. The comparison is not numeric, so "00" stays as it is,
  // and "10" is not taken for a zero because it ends in one.
  EXPECT_EQ(ItemQuantityText("0"), "适量");
  EXPECT_EQ(ItemQuantityText("00"), "00");
  EXPECT_EQ(ItemQuantityText("10"), "10");
}

// ---- Loaders and texts -----------------------------------------------------

TEST_F(ArrangeRecordsTest, AnArrangementWithAllItsTexts)
{
  // The record is declared inside the lambda, so a run of the body cannot pass on values left over
  // from an earlier one.
  InZones([&] {
    TArrangeExperimentData d;
    db->LoadArrangement(1, d);
    EXPECT_EQ(d.ArrangeExperimentID, 1);
    EXPECT_EQ(d.ExperimentID, 1);
    EXPECT_EQ(d.BookID, 1);
    EXPECT_EQ(d.TopicID, 1);
    EXPECT_EQ(d.TypeID, 2);
    EXPECT_EQ(d.GradeID, 2);
    EXPECT_EQ(d.TermID, 3);
    EXPECT_EQ(d.ClassID, 1);
    EXPECT_EQ(d.Session, 1);
    EXPECT_EQ(d.LabID, 1);
    EXPECT_EQ(d.StatusID, 1);
    EXPECT_EQ(d.SubjectTeacherID, 1);
    EXPECT_EQ(d.AssistantID, 2);
    EXPECT_EQ(d.ProposerID, 1);
    // Not a stored column but derived from the date: 2015-09-06 is the first Sunday after the
    // Wednesday opening, and a Sunday starts a new week.
    EXPECT_EQ(d.Week, 2);
    // Comparing doubles for equality is right here: the seeding bound the result of the same J()
    // call, and the value has to come back unchanged.
    EXPECT_EQ(d.ExperimentDate, J(2015, 9, 6));
    EXPECT_EQ(d.ArrangeDate, J(2015, 9, 1));
    EXPECT_EQ(d.Title, "测量平均速度");
    EXPECT_EQ(d.Content, "P23");
    // The arrangement loader hands on the stored list as it is, with its trailing blank. The
    // catalogue experiment loaded further down has its outer blanks removed.
    EXPECT_EQ(d.Instrument, "200 2 个 `192 0 支 ");
    EXPECT_EQ(d.InstrumentBrief, "[2] 酒精灯 2 个、试管 适量 支");
    EXPECT_EQ(d.InstrumentDetail, "[2] [A柜,12]酒精灯(150ml) 2 个、试管 适量 支");
    EXPECT_EQ(d.Chemical, "201 5 g 加热用");
    EXPECT_EQ(d.ChemicalBrief, "[1] 硫酸铜 5 g");
    EXPECT_EQ(d.ChemicalDetail, "[1] [2.5]硫酸铜(分析纯) 5 g(加热用)");
    EXPECT_EQ(d.BookName, "物理八年级上册");
    // Term, book and topic are joined with two blanks. TermID 3 reads as 初二第一学期, so the first part
    // needs no lookup in the book.
    EXPECT_EQ(d.BookText, "初二第一学期  物理八年级上册  1.4 测量平均速度");
    EXPECT_EQ(d.TypeText, "分组实验");
    EXPECT_EQ(d.ClassName, "初二(1)班");
    // The name at the end is the class teacher (staff 3) and not the subject teacher (staff 1),
    // who has a field of his own.
    EXPECT_EQ(d.ClassText, "初二(1)班  共45人  王班主任");
    EXPECT_EQ(d.TimeText, "第2周  星期日  2015年9月6日 08:00-08:45 AM  第1节");
    EXPECT_EQ(d.PlaceText, "物理实验室1  实验楼201");
    EXPECT_EQ(d.ProgressText, "2015年9月1日  已申请");
    EXPECT_EQ(d.SubjectTeacher, "张老师");
    EXPECT_EQ(d.Assistant, "李实验员");
    EXPECT_EQ(d.Proposer, "张老师");

    // Kind 1 is the full line with key, status, date, lesson, place, book and title. Kind 2 keeps
    // only status and title, and any other kind gives an empty text.
    EXPECT_EQ(TDBVeltrano::ArrangementCaption(d, 1),
              "ID:1  【已申请】【9月6日  周日  第1节】【物理实验室1  实验楼201】《物理八年级上册》测量平均速度");
    EXPECT_EQ(TDBVeltrano::ArrangementCaption(d, 2), "【已申请】测量平均速度");
    EXPECT_EQ(TDBVeltrano::ArrangementCaption(d, 3), "");
    // The lines come in a fixed order, which other tests rely on by index: 7 is the content and 10
    // the teachers. The item lines use the detailed texts.
    EXPECT_EQ(TDBVeltrano::ArrangementInfoLines(d),
              QStringList({"【实验名称】测量平均速度", "【实验分类】分组实验",
                           "【实验教材】初二第一学期  物理八年级上册  1.4 测量平均速度",
                           "【实验班级】初二(1)班  共45人  王班主任",
                           "【实验时间】第2周  星期日  2015年9月6日 08:00-08:45 AM  第1节",
                           "【实验地点】物理实验室1  实验楼201", "【实验进度】2015年9月1日  已申请", "【实验内容】P23",
                           "【仪器用品】[2] [A柜,12]酒精灯(150ml) 2 个、试管 适量 支",
                           "【药品材料】[1] [2.5]硫酸铜(分析纯) 5 g(加热用)",
                           "【负责教师】[科任教师] 张老师  [实验员] 李实验员  [申请人] 张老师"}));
  });
}

// Loads the sparse arrangement 2 and pins down what each missing value turns into.
TEST_F(ArrangeRecordsTest, AClassroomArrangementOutsideTheTermsWithMissingStaff)
{
  TArrangeExperimentData d;
  db->LoadArrangement(2, d);
  EXPECT_EQ(d.ArrangeExperimentID, 2);
  EXPECT_EQ(d.Week, 0);
  // Outside the terms there is neither a week nor a timetable, so the text starts with the weekday
  // and goes straight from the date to the lesson number.
  EXPECT_EQ(d.TimeText, "星期一  2016年2月1日  第3节");
  EXPECT_EQ(d.PlaceText, "教室");
  // The content is NULL in the table; the loader puts in the standing text that refers to the
  // textbook, so the content line is never blank.
  EXPECT_EQ(d.Content, "详见教材");
  // A NULL student number reads as 0, and with class teacher 0 the last part falls away together
  // with its separator.
  EXPECT_EQ(d.ClassText, "初二(2)班  共0人");
  // In contrast to the class text, the separators stay when book and topic are missing: the four
  // blanks at the end are two separators with nothing after them.
  EXPECT_EQ(d.BookText, "初二第二学期    ");
  EXPECT_EQ(d.TypeText, "演示实验");
  // An empty list and a NULL one read alike: the instruments of experiment 2 are an empty string,
  // its chemicals are NULL.
  EXPECT_EQ(d.InstrumentBrief, "[0]");
  EXPECT_EQ(d.ChemicalDetail, "[0]");
  EXPECT_EQ(d.SubjectTeacher, "");
  EXPECT_EQ(d.Assistant, "");
  EXPECT_EQ(d.ProgressText, "2016年1月30日  申请中");
  // The caption keeps the title marks around an empty book name.
  EXPECT_EQ(TDBVeltrano::ArrangementCaption(d, 1), "ID:2  【申请中】【2月1日  周一  第3节】【教室】《》观察水的沸腾");
  const QStringList lines = TDBVeltrano::ArrangementInfoLines(d);
  ASSERT_EQ(lines.size(), 11);
  EXPECT_EQ(lines[7], "【实验内容】详见教材");
  // Only the proposer has a staff row, so the line holds a single label. Subject teacher 0 and the
  // unknown assistant 9 leave out both label and name.
  EXPECT_EQ(lines[10], "【负责教师】[申请人] 李实验员");
}

// The time, place and progress texts and the page's one-line caption of one
// arrangement of experiment 1 for class 1.
struct ArrangementTextCase {
  // What goes into arrangement 50, followed by the four texts expected from it. Experiment, class
  // and term are the same in all cases, so a difference can only come from date, lesson,
  // laboratory and status.
  const char* name;
  QDate date;
  int session;
  int labID;
  int statusID;
  QDate arrangeDate;
  const char* time;
  const char* place;
  const char* progress;
  const char* caption;
};
inline void PrintTo(const ArrangementTextCase& c, std::ostream* os) { *os << c.name; }

// Inserts one arrangement per case on top of the seeded records.
class ArrangementTextTest : public ArrangeRecordsTest, public ::testing::WithParamInterface<ArrangementTextCase> {
protected:
  void SetUp() override
  {
    ArrangeRecordsTest::SetUp();
    // The blanks around the name and the NULL address are intended: the place text must come out
    // as the bare name, without a trailing separator.
    Exec("insert into Labs(LabID,LabType,Name,Address) values(2,1,' 化学实验室 ',NULL)");
    const ArrangementTextCase& c = GetParam();
    // Dates written from their text, as the arrangement dialog writes them.
    Exec("insert into ArrangeExperiment(ArrangeExperimentID,TypeID,ExperimentID,GradeID,TermID,ClassID,"
         "ExperimentDate,Session,LabID,StatusID,ArrangeDate) values(50,2,1,2,3,1,julianday(?),?,?,?,julianday(?))",
         {c.date.toString(Qt::ISODate), c.session, c.labID, c.statusID, c.arrangeDate.toString(Qt::ISODate)});
  }
};

// Loads arrangement 50 and compares the three texts built by the loader and the caption made from
// the same record.
TEST_P(ArrangementTextTest, TimePlaceProgressAndCaption)
{
  const ArrangementTextCase& c = GetParam();
  InZones([&] {
    TArrangeExperimentData d;
    db->LoadArrangement(50, d);
    // A failed ASSERT leaves the lambda only, which is enough to skip comparisons on a record that
    // was not loaded.
    ASSERT_EQ(d.ArrangeExperimentID, 50);
    EXPECT_EQ(d.TimeText, QString::fromUtf8(c.time));
    EXPECT_EQ(d.PlaceText, QString::fromUtf8(c.place));
    EXPECT_EQ(d.ProgressText, QString::fromUtf8(c.progress));
    EXPECT_EQ(TDBVeltrano::ArrangementCaption(d, 1), QString::fromUtf8(c.caption));
  });
}

// The cases cover status 0 to 4, which read 申请中, 已申请, 准备中, 已准备 and 已结束. Lesson 7 is past the five
// of the day, so the clock time drops out while the lesson number stays. Laboratory 0 and -1 both
// mean the classroom, but 99 is a laboratory without a row and gives an empty place, seen as 【】 in
// the caption. Week 14 follows from 2015-12-01 being 93 days after 2015-08-30: 13 whole weeks and
// a bit.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArrangementTextTest,
    ::testing::Values(
        ArrangementTextCase{
            "MorningLesson",
            {2015, 9, 6},
            1,
            1,
            1,
            {2015, 9, 1},
            "第2周  星期日  2015年9月6日 08:00-08:45 AM  第1节",
            "物理实验室1  实验楼201",
            "2015年9月1日  已申请",
            "ID:50  【已申请】【9月6日  周日  第1节】【物理实验室1  实验楼201】《物理八年级上册》测量平均速度"},
        ArrangementTextCase{
            "AfternoonLessonOnTheLastDay",
            {2016, 1, 20},
            4,
            1,
            4,
            {2016, 1, 5},
            "第21周  星期三  2016年1月20日 14:00-14:45 PM  第4节",
            "物理实验室1  实验楼201",
            "2016年1月5日  已结束",
            "ID:50  【已结束】【1月20日  周三  第4节】【物理实验室1  实验楼201】《物理八年级上册》测量平均速度"},
        ArrangementTextCase{
            "ASessionTheDayDoesNotHave",
            {2015, 12, 1},
            7,
            1,
            2,
            {2015, 11, 30},
            "第14周  星期二  2015年12月1日  第7节",
            "物理实验室1  实验楼201",
            "2015年11月30日  准备中",
            "ID:50  【准备中】【12月1日  周二  第7节】【物理实验室1  实验楼201】《物理八年级上册》测量平均速度"},
        ArrangementTextCase{"SecondTermOpeningOnASunday",
                            {2016, 2, 21},
                            1,
                            2,
                            3,
                            {2016, 2, 20},
                            "第2周  星期日  2016年2月21日 07:50-08:35 AM  第1节",
                            "化学实验室",
                            "2016年2月20日  已准备",
                            "ID:50  【已准备】【2月21日  周日  第1节】【化学实验室】《物理八年级上册》测量平均速度"},
        ArrangementTextCase{"OutsideTheTermsTheTimeBeginsWithTheWeekday",
                            {2016, 8, 1},
                            2,
                            0,
                            0,
                            {2016, 7, 30},
                            "星期一  2016年8月1日  第2节",
                            "教室",
                            "2016年7月30日  申请中",
                            "ID:50  【申请中】【8月1日  周一  第2节】【教室】《物理八年级上册》测量平均速度"},
        ArrangementTextCase{"ANegativeLabIsTheClassroom",
                            {2015, 9, 7},
                            2,
                            -1,
                            1,
                            {2015, 9, 1},
                            "第2周  星期一  2015年9月7日 09:00-09:45 AM  第2节",
                            "教室",
                            "2015年9月1日  已申请",
                            "ID:50  【已申请】【9月7日  周一  第2节】【教室】《物理八年级上册》测量平均速度"},
        ArrangementTextCase{"ALabWithoutARowHasNoPlace",
                            {2015, 9, 7},
                            2,
                            99,
                            1,
                            {2015, 9, 1},
                            "第2周  星期一  2015年9月7日 09:00-09:45 AM  第2节",
                            "",
                            "2015年9月1日  已申请",
                            "ID:50  【已申请】【9月7日  周一  第2节】【】《物理八年级上册》测量平均速度"}),
    CaseName());

// Works on a record filled by hand, so no database is needed. A label appears only together with
// its name and the parts are joined with two blanks; with no name at all the bare heading remains.
TEST(ArrangementTeachersLine, OnlyTheNamesThatAreThere)
{
  struct Case {
    const char *subjectTeacher, *assistant, *proposer, *line;
  };
  const std::vector<Case> cases = {
      {"张", "李", "王", "【负责教师】[科任教师] 张  [实验员] 李  [申请人] 王"},
      {"张", "", "", "【负责教师】[科任教师] 张"},
      {"", "李", "", "【负责教师】[实验员] 李"},
      {"", "", "王", "【负责教师】[申请人] 王"},
      {"张", "", "王", "【负责教师】[科任教师] 张  [申请人] 王"},
      {"", "李", "王", "【负责教师】[实验员] 李  [申请人] 王"},
      {"", "", "", "【负责教师】"},
  };
  for (const Case& c : cases) {
    TArrangeExperimentData d;
    d.SubjectTeacher = QString::fromUtf8(c.subjectTeacher);
    d.Assistant = QString::fromUtf8(c.assistant);
    d.Proposer = QString::fromUtf8(c.proposer);
    const QStringList lines = TDBVeltrano::ArrangementInfoLines(d);
    // Even a nearly empty record gives all eleven lines. Stopping here also keeps last() from
    // being called on an empty list.
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines.last(), QString::fromUtf8(c.line));
  }
}

// Kind 2 needs nothing but StatusID and Title, so it works for a record that has never been
// stored. Kinds 0 and -1 are unknown and give an empty text.
TEST(ArrangementCaptionKinds, ThePreviewLineAndUnknownKinds)
{
  TArrangeExperimentData d;
  d.StatusID = 2;
  d.Title = "观察水的沸腾";
  EXPECT_EQ(TDBVeltrano::ArrangementCaption(d, 2), "【准备中】观察水的沸腾");
  EXPECT_EQ(TDBVeltrano::ArrangementCaption(d, 0), "");
  EXPECT_EQ(TDBVeltrano::ArrangementCaption(d, -1), "");
}

// When no row is found, the loader sets the key to 0 and leaves the other fields alone, as the
// kept title shows. A caller therefore has to test the key before using the record, because the
// rest may belong to an earlier load.
TEST_F(ArrangeRecordsTest, AKeyWithoutARowLeavesTheKeyAtZero)
{
  TArrangeExperimentData d;
  d.Title = "kept";
  db->LoadArrangement(999, d);
  EXPECT_EQ(d.ArrangeExperimentID, 0);
  EXPECT_EQ(d.Title, "kept");
  db->LoadExperiment(999, QString(), d);
  EXPECT_EQ(d.ExperimentID, 0);
}

// An empty subject name selects the experiments of the main database. The key 77 set beforehand
// must survive, since the experiment loader fills the experiment's part of a record and leaves the
// arrangement's key as it was.
TEST_F(ArrangeRecordsTest, ExperimentsOfTheMainDatabase)
{
  TArrangeExperimentData d;
  d.ArrangeExperimentID = 77;
  db->LoadExperiment(1, QString(), d);
  EXPECT_EQ(d.ArrangeExperimentID, 77);
  EXPECT_EQ(d.ExperimentID, 1);
  EXPECT_EQ(TDBVeltrano::ExperimentInfoLines(d),
            QStringList({"【实验名称】测量平均速度", "【实验类型】分组实验",
                         "【实验教材】物理八年级上册  1.4 测量平均速度", "【实验安排】初二第一学期", "【实验内容】P23",
                         "【仪器用品】[2] [A柜,12]酒精灯(150ml) 2 个、试管 适量 支",
                         "【药品材料】[1] [2.5]硫酸铜(分析纯) 5 g(加热用)"}));
  EXPECT_TRUE(d.InstrumentBrief.isEmpty()); // the experiment loader fills only the detailed texts

  TArrangeExperimentData e;
  db->LoadExperiment(2, QString(), e);
  EXPECT_EQ(e.ExperimentID, 2);
  // Six lines instead of seven: TermID 0 names no term, so the 【实验安排】 line is left out altogether.
  // The textbook line stays, with only the two-blank separator after its heading.
  EXPECT_EQ(TDBVeltrano::ExperimentInfoLines(e),
            QStringList({"【实验名称】观察水的沸腾", "【实验类型】演示实验", "【实验教材】  ", "【实验内容】详见教材",
                         "【仪器用品】[0]", "【药品材料】[0]"}));
}

// With a subject name, experiment, book, topic and items all come from the standard database.
// Neither book 7 nor topic 8 is in the main database's seed, so their names can only have come
// from the catalogue.
TEST_F(ArrangeRecordsTest, ExperimentsOfTheCatalogue)
{
  MakeStandard("Chemistry");
  // Title, book name and item list are stored with blanks around them to show that the loader
  // trims each one. TermID 7 is the first senior term and reads as 高一第一学期.
  ASSERT_TRUE(standard->ExecSQLList({
      "insert into Instrument_Chemistry(InstrumentID,Name,Spec) values(957,'小灯泡','')",
      "insert into Book(BookID,Name) values(7,' 化学必修1 ')",
      "insert into Topic(TopicID,BookID,Name) values(8,7,'1.1 物质')",
      "insert into Experiment_Chemistry(ExperimentID,TypeID,TermID,BookID,TopicID,Title,Content,Instrument,Chemical) "
      "values(5,1,7,7,8,' 灯泡发光 ','',' 957 1 个 36V 25W ','')",
  }));
  TArrangeExperimentData d;
  db->LoadExperiment(5, "Chemistry", d);
  EXPECT_EQ(d.ExperimentID, 5);
  EXPECT_EQ(d.Title, "灯泡发光");
  EXPECT_EQ(d.Instrument, "957 1 个 36V 25W");
  EXPECT_EQ(TDBVeltrano::ExperimentInfoLines(d),
            QStringList({"【实验名称】灯泡发光", "【实验类型】演示实验", "【实验教材】化学必修1  1.1 物质",
                         "【实验安排】高一第一学期", "【实验内容】详见教材", "【仪器用品】[1] 小灯泡 1 个(36V 25W)",
                         "【药品材料】[0]"}));

  TArrangeExperimentData none;
  // The subject must be one of the known names as a whole; a text that merely begins with one
  // reads nothing, and the key stays 0.
  db->LoadExperiment(5, "Chemistry where 1=1", none);
  EXPECT_EQ(none.ExperimentID, 0);
}

// ---- Record texts of the main database at the places the other suites leave open: every weekday of a week in the
// time text and the page's caption, an arrangement whose experiment, class, laboratory and staff rows are all gone,
// timetables with an empty half, and the bracket part of a stock item's detailed text.

class ArrangementRowsTest : public MainDbTest {
protected:
  // The year differs from the one in SeedRecords in having a half day without lessons in each
  // term. This fixture adds no classes, laboratories or staff, so arrangements can point at rows
  // that are not there.
  void SetUp() override
  {
    MainDbTest::SetUp();
    // The first term opens on Wednesday 2015-09-02 and has no afternoon
    // lessons; the second has no morning lessons (its morning text is blanks only).
    AddYear(*db, 2015, "2015-09-02", "2016-01-20", "2016-02-21", "2016-07-10", "08:00-08:45 09:00-09:45", "", "   ",
            "13:00-13:45 14:00-14:45");
    // The experiment's own TermID is 3, while InsertArrangement writes 5. This lets a test see
    // which of the two a text was made from.
    ASSERT_TRUE(db->ExecSQLList({
        "insert into Book(BookID,Name,Publisher) values(1,'物理八年级上册','人教版')",
        "insert into Topic(TopicID,BookID,Name) values(1,1,'1.4 测量平均速度')",
        "insert into Experiment(ExperimentID,TypeID,TermID,BookID,TopicID,Title,Content) "
        "values(1,2,3,1,1,'测量平均速度','P23')",
    }));
  }

  // Inserts an arrangement with fixed type 1, grade 2 and term 5. Mind the order of the values:
  // status comes before the staff keys in the parameter list but after them in the statement. A
  // staff key left at 0 means nobody.
  void InsertArrangement(int id, int experimentID, int classID, const QDate& date, int session, int labID, int status,
                         const QDate& arrangeDate, int teacher = 0, int assistant = 0, int proposer = 0)
  {
    Exec("insert into ArrangeExperiment(ArrangeExperimentID,TypeID,ExperimentID,GradeID,TermID,ClassID,"
         "ExperimentDate,Session,LabID,SubjectTeacherID,AssistantID,ProposerID,StatusID,ArrangeDate) "
         "values(?,1,?,2,5,?,julianday(?),?,?,?,?,?,?,julianday(?))",
         {id, experimentID, classID, date.toString(Qt::ISODate), session, labID, teacher, assistant, proposer, status,
          arrangeDate.toString(Qt::ISODate)});
  }
};

// ---- Weekdays ----------------------------------------------------------------

struct WeekdayCase {
  // A date with its expected time text and caption; lesson, laboratory and status are the same in
  // all cases.
  const char* name;
  QDate date;
  const char* time;
  const char* caption;
};
inline void PrintTo(const WeekdayCase& c, std::ostream* os) { *os << c.name; }

class WeekdayTextTest : public ArrangementRowsTest, public ::testing::WithParamInterface<WeekdayCase> {};

// The two texts name the weekday differently, 星期六 in the time text and 周六 in the caption, so both
// forms are checked for each date.
TEST_P(WeekdayTextTest, TimeTextAndCaptionNameTheWeekdayOfTheDate)
{
  const WeekdayCase& c = GetParam();
  // Class 0 has no row, laboratory 0 is the classroom and status 1 reads 已申请. Lesson 2 is the last
  // one the morning-only term has, and its label is the same on each day.
  InsertArrangement(60, 1, 0, c.date, 2, 0, 1, {2015, 9, 1});
  InZones([&] {
    TArrangeExperimentData d;
    db->LoadArrangement(60, d);
    ASSERT_EQ(d.ArrangeExperimentID, 60);
    EXPECT_EQ(d.TimeText, QString::fromUtf8(c.time));
    EXPECT_EQ(TDBVeltrano::ArrangementCaption(d, 1), QString::fromUtf8(c.caption));
  });
}

// Nine days in a row, from Saturday 2015-09-05 to Sunday 2015-09-13. They take in each weekday and
// both changes of week: Saturday to Sunday goes from week 1 to 2, and then from 2 to 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, WeekdayTextTest,
    ::testing::Values(WeekdayCase{"SaturdayOfWeek1",
                                  {2015, 9, 5},
                                  "第1周  星期六  2015年9月5日 09:00-09:45 AM  第2节",
                                  "ID:60  【已申请】【9月5日  周六  第2节】【教室】《物理八年级上册》测量平均速度"},
                      WeekdayCase{"Sunday",
                                  {2015, 9, 6},
                                  "第2周  星期日  2015年9月6日 09:00-09:45 AM  第2节",
                                  "ID:60  【已申请】【9月6日  周日  第2节】【教室】《物理八年级上册》测量平均速度"},
                      WeekdayCase{"Monday",
                                  {2015, 9, 7},
                                  "第2周  星期一  2015年9月7日 09:00-09:45 AM  第2节",
                                  "ID:60  【已申请】【9月7日  周一  第2节】【教室】《物理八年级上册》测量平均速度"},
                      WeekdayCase{"Tuesday",
                                  {2015, 9, 8},
                                  "第2周  星期二  2015年9月8日 09:00-09:45 AM  第2节",
                                  "ID:60  【已申请】【9月8日  周二  第2节】【教室】《物理八年级上册》测量平均速度"},
                      WeekdayCase{"Wednesday",
                                  {2015, 9, 9},
                                  "第2周  星期三  2015年9月9日 09:00-09:45 AM  第2节",
                                  "ID:60  【已申请】【9月9日  周三  第2节】【教室】《物理八年级上册》测量平均速度"},
                      WeekdayCase{"Thursday",
                                  {2015, 9, 10},
                                  "第2周  星期四  2015年9月10日 09:00-09:45 AM  第2节",
                                  "ID:60  【已申请】【9月10日  周四  第2节】【教室】《物理八年级上册》测量平均速度"},
                      WeekdayCase{"Friday",
                                  {2015, 9, 11},
                                  "第2周  星期五  2015年9月11日 09:00-09:45 AM  第2节",
                                  "ID:60  【已申请】【9月11日  周五  第2节】【教室】《物理八年级上册》测量平均速度"},
                      WeekdayCase{"Saturday",
                                  {2015, 9, 12},
                                  "第2周  星期六  2015年9月12日 09:00-09:45 AM  第2节",
                                  "ID:60  【已申请】【9月12日  周六  第2节】【教室】《物理八年级上册》测量平均速度"},
                      WeekdayCase{"NextSundayOpensWeek3",
                                  {2015, 9, 13},
                                  "第3周  星期日  2015年9月13日 09:00-09:45 AM  第2节",
                                  "ID:60  【已申请】【9月13日  周日  第2节】【教室】《物理八年级上册》测量平均速度"}),
    CaseName());

// ---- Missing rows ------------------------------------------------------------

TEST_F(ArrangementRowsTest, AnArrangementWhoseRowsAreAllGoneKeepsItsOwnValuesAndEmptyTexts)
{
  // Experiment, class, laboratory and the three staff members do not exist.
  InsertArrangement(70, 99, 98, {2015, 9, 10}, 1, 97, 3, {2015, 9, 9}, 91, 92, 93);
  // The arrangement's own columns must come through although none of the lookups finds a row. A
  // loader that joined the tables strictly would lose the whole record.
  InZones([&] {
    TArrangeExperimentData d;
    db->LoadArrangement(70, d);
    EXPECT_EQ(d.ArrangeExperimentID, 70);
    EXPECT_EQ(d.ExperimentID, 99);
    EXPECT_EQ(d.ClassID, 98);
    EXPECT_EQ(d.LabID, 97);
    EXPECT_EQ(d.SubjectTeacherID, 91);
    EXPECT_EQ(d.AssistantID, 92);
    EXPECT_EQ(d.ProposerID, 93);
    EXPECT_EQ(d.BookID, 0);
    EXPECT_EQ(d.TopicID, 0);
    // Week and lesson time depend on the date and the school year alone, so the missing rows do
    // not touch them: 2015-09-10 is 11 days after 2015-08-30, which is week 2.
    EXPECT_EQ(d.Week, 2);
    EXPECT_EQ(d.Title, "");
    EXPECT_EQ(d.Content, "详见教材");
    EXPECT_EQ(d.Instrument, "");
    EXPECT_EQ(d.InstrumentBrief, "[0]");
    EXPECT_EQ(d.InstrumentDetail, "[0]");
    EXPECT_EQ(d.ChemicalBrief, "[0]");
    EXPECT_EQ(d.ChemicalDetail, "[0]");
    EXPECT_EQ(d.BookName, "");
    // The term's name comes from the arrangement itself; the two lookups add nothing.
    EXPECT_EQ(d.BookText, "初三第一学期    ");
    EXPECT_EQ(d.TypeText, "演示实验");
    EXPECT_EQ(d.ClassName, "");
    // Without a class name the text begins with the number of students and has no separator in
    // front.
    EXPECT_EQ(d.ClassText, "共0人");
    EXPECT_EQ(d.TimeText, "第2周  星期四  2015年9月10日 08:00-08:45 AM  第1节");
    // Laboratory 97 is a real key without a row, so the place is empty. It must not read 教室, which
    // stands for laboratory 0 or less.
    EXPECT_EQ(d.PlaceText, "");
    EXPECT_EQ(d.ProgressText, "2015年9月9日  已准备");
    EXPECT_EQ(d.SubjectTeacher, "");
    EXPECT_EQ(d.Assistant, "");
    EXPECT_EQ(d.Proposer, "");
    EXPECT_EQ(TDBVeltrano::ArrangementCaption(d, 1), "ID:70  【已准备】【9月10日  周四  第1节】【】《》");
    EXPECT_EQ(TDBVeltrano::ArrangementInfoLines(d),
              QStringList({"【实验名称】", "【实验分类】演示实验", "【实验教材】初三第一学期    ", "【实验班级】共0人",
                           "【实验时间】第2周  星期四  2015年9月10日 08:00-08:45 AM  第1节", "【实验地点】",
                           "【实验进度】2015年9月9日  已准备", "【实验内容】详见教材", "【仪器用品】[0]",
                           "【药品材料】[0]", "【负责教师】"}));
  });
  EXPECT_TRUE(LogLines().isEmpty()); // missing rows are no failures
}

// ---- One arrangement through every reader ------------------------------------

namespace {

// One text per field of a listed arrangement, in the order of its columns.
QStringList ListedFields(const TArrangementListRow& r)
{
  // The tests pick values out by position: 1 is the status, 2 the date, 3 the lesson, 6 the
  // laboratory's name and 11 the class teacher. A field added in the middle would shift these
  // indexes and the expected lists.
  return {QString::number(r.ArrangeExperimentID),
          QString::number(r.StatusID),
          r.ExperimentDate.toString(Qt::ISODate),
          QString::number(r.Session),
          QString::number(r.LabID),
          QString::number(r.GradeID),
          r.LabName,
          r.ClassName,
          QString::number(r.TypeID),
          r.Title,
          r.SubjectTeacher,
          r.ClassTeacher,
          r.Assistant,
          r.ArrangeDate.toString(Qt::ISODate)};
}

// One text per stored key past the listed fields, in the order of their
// columns, of a stored or a loaded arrangement; the group is given apart.
template <class Record>
QStringList KeyFields(const Record& r, int group)
{
  // A template because a stored row and a loaded record are different types that share these
  // member names. The loaded record has no group, hence the separate argument, which ends up at
  // index 6.
  return {QString::number(r.ExperimentID), QString::number(r.TermID),
          QString::number(r.ClassID),      QString::number(r.SubjectTeacherID),
          QString::number(r.AssistantID),  QString::number(r.ProposerID),
          QString::number(group)};
}

// One arrangement as all the readers should give it. The expected texts also drive the test, which
// takes date, status and lesson from fields to find the row.
struct ReaderCase {
  const char* name;
  int id;
  QStringList fields; // as ListedFields gives them
  QStringList keys;   // as KeyFields gives them
  bool editable;      // its experiment and class are there
};
inline void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }

// Adds arrangements 70 to 73, each lacking a different part of what it refers to, beside the
// complete arrangement 1.
class ArrangementReadersTest : public ArrangeRecordsTest, public ::testing::WithParamInterface<ReaderCase> {
protected:
  void SetUp() override
  {
    ArrangeRecordsTest::SetUp();
    // Its experiment, class, laboratory and staff members do not exist.
    Exec("insert into ArrangeExperiment(ArrangeExperimentID,TypeID,ExperimentID,GradeID,TermID,ClassID,"
         "ExperimentDate,Session,LabID,SubjectTeacherID,AssistantID,ProposerID,StatusID,ArrangeDate) "
         "values(70,1,99,3,5,98,julianday('2015-09-10'),4,97,91,92,93,3,julianday('2015-09-09'))");
    // Its experiment and class are there, its laboratory and staff members not.
    Exec("insert into ArrangeExperiment(ArrangeExperimentID,TypeID,ExperimentID,GradeID,TermID,ClassID,"
         "ExperimentDate,Session,LabID,SubjectTeacherID,AssistantID,ProposerID,StatusID,ArrangeDate,GroupID) "
         "values(71,2,1,2,3,2,julianday('2015-09-12'),2,96,94,95,89,2,julianday('2015-09-11'),7)");
    // One without its experiment, one without its class.
    Exec("insert into ArrangeExperiment(ArrangeExperimentID,TypeID,ExperimentID,GradeID,TermID,ClassID,"
         "ExperimentDate,Session,LabID,SubjectTeacherID,AssistantID,ProposerID,StatusID,ArrangeDate,GroupID) "
         "values(72,2,99,2,3,1,julianday('2015-09-14'),3,1,1,2,1,4,julianday('2015-09-13'),8)");
    // Experiment 1 exists but class 98 does not, so the class teacher, who is found through the
    // class, is missing as well.
    Exec("insert into ArrangeExperiment(ArrangeExperimentID,TypeID,ExperimentID,GradeID,TermID,ClassID,"
         "ExperimentDate,Session,LabID,SubjectTeacherID,AssistantID,ProposerID,StatusID,ArrangeDate,GroupID) "
         "values(73,1,1,2,3,98,julianday('2015-09-15'),1,1,1,2,1,1,julianday('2015-09-14'),9)");
  }
};

// The result points into the vector passed in, so it is valid only while that vector lives and
// stays unchanged. A null result means the reader did not list the arrangement.
const TArrangementListRow* Find(const std::vector<TArrangementListRow>& rows, int id)
{
  for (const TArrangementListRow& row : rows)
    if (row.ArrangeExperimentID == id)
      return &row;
  return nullptr;
}

} // namespace

// Reads one arrangement through four list calls, the display loader and the edit loader, and
// brings each result into the same text form, so one expected list serves them all.
TEST_P(ArrangementReadersTest, TheDayListTheProgressListsAndTheLoaderReadTheSameRow)
{
  const ReaderCase& c = GetParam();
  const QDate date = QDate::fromString(c.fields[2], Qt::ISODate);
  const int status = c.fields[1].toInt();
  const int session = c.fields[3].toInt();
  InZones([&] {
    TPendingFilter filter;
    // Both ends of the range are included, so the same date twice selects exactly one day.
    filter.From = date;
    filter.To = date;
    // Lesson 0 asks for the whole day, which is why arrangement 70 in lesson 4 is found by the
    // first call too. LoadPendingLists returns one list per status, indexed by the status number.
    const std::vector<std::pair<const char*, std::vector<TArrangementListRow>>> reads = {
        {"DayArrangements", db->DayArrangements(date, 0)},
        {"DayArrangements of the session", db->DayArrangements(date, session)},
        {"LoadPendingLists", db->LoadPendingLists(filter)[size_t(status)]},
        {"LoadPendingRows", db->LoadPendingRows(filter, status)},
    };
    for (const auto& [reader, rows] : reads) {
      SCOPED_TRACE(reader);
      const TArrangementListRow* row = Find(rows, c.id);
      // Needed before the pointer is followed below. A failure ends this run of the lambda, so the
      // remaining readers are not compared.
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(ListedFields(*row), c.fields);
    }

    // The loader has no laboratory name and no class teacher of its own.
    TArrangeExperimentData d;
    db->LoadArrangement(c.id, d);
    // Filled by position, so the values have to follow the order of the members; many are
    // integers, and swapping two would still compile. Laboratory name and class teacher are copied
    // from the expected fields, which means this comparison proves nothing about those two.
    TArrangementListRow loaded{d.ArrangeExperimentID,
                               d.StatusID,
                               JulianDayToQDate(d.ExperimentDate),
                               d.Session,
                               d.LabID,
                               c.fields[6],
                               d.GradeID,
                               d.ClassName,
                               d.TypeID,
                               d.Title,
                               d.SubjectTeacher,
                               c.fields[11],
                               d.Assistant,
                               JulianDayToQDate(d.ArrangeDate)};
    EXPECT_EQ(ListedFields(loaded), c.fields);
    // Nor a group of its own.
    EXPECT_EQ(KeyFields(d, c.keys[6].toInt()), c.keys);

    // The edit loader has no class teacher of its own.
    TArrangementEditData e;
    db->LoadArrangementEdit(c.id, e);
    // The edit loader needs both experiment and class. If either is gone it leaves key 0, although
    // the list readers still show the row, so an arrangement can be visible in a list and yet not
    // open for editing.
    if (!c.editable) {
      EXPECT_EQ(e.Row.ArrangeExperimentID, 0);
      // Compares with a newly made row, so not only the main key but all the other keys must be at
      // their defaults.
      EXPECT_EQ(KeyFields(e.Row, e.Row.GroupID), KeyFields(TArrangementRow(), 0));
      // Joining the five texts checks them together: the sum is empty only if each one is.
      EXPECT_EQ(e.Title + e.ClassName + e.LabName + e.SubjectTeacher + e.Assistant, "");
      return;
    }
    const TArrangementRow& r = e.Row;
    // Here the laboratory's name comes from the loader itself; only the class teacher is borrowed
    // from the expected fields.
    TArrangementListRow edited{r.ArrangeExperimentID,
                               r.StatusID,
                               r.ExperimentDate,
                               r.Session,
                               r.LabID,
                               e.LabName,
                               r.GradeID,
                               e.ClassName,
                               r.TypeID,
                               e.Title,
                               e.SubjectTeacher,
                               c.fields[11],
                               e.Assistant,
                               r.ArrangeDate};
    EXPECT_EQ(ListedFields(edited), c.fields);
    EXPECT_EQ(KeyFields(r, r.GroupID), c.keys);
  });
}

// A missing row empties the name but keeps the key: arrangement 71 still has laboratory 96 and
// staff 94, 95 and 89. Its class teacher is empty for another reason, as class 2 is seeded with
// teacher 0. Arrangements 1 and 70 are inserted without a GroupID and must read as group 0.
INSTANTIATE_TEST_SUITE_P(
    Rows, ArrangementReadersTest,
    ::testing::Values(ReaderCase{"EveryRowThere",
                                 1,
                                 {"1", "1", "2015-09-06", "1", "1", "2", "物理实验室1", "初二(1)班", "2",
                                  "测量平均速度", "张老师", "王班主任", "李实验员", "2015-09-01"},
                                 {"1", "3", "1", "1", "2", "1", "0"},
                                 true},
                      ReaderCase{"ItsPlaceAndStaffGone",
                                 71,
                                 {"71", "2", "2015-09-12", "2", "96", "2", "", "初二(2)班", "2", "测量平均速度", "", "",
                                  "", "2015-09-11"},
                                 {"1", "3", "2", "94", "95", "89", "7"},
                                 true},
                      ReaderCase{"ItsExperimentGone",
                                 72,
                                 {"72", "4", "2015-09-14", "3", "1", "2", "物理实验室1", "初二(1)班", "2", "", "张老师",
                                  "王班主任", "李实验员", "2015-09-13"},
                                 {"99", "3", "1", "1", "2", "1", "8"},
                                 false},
                      ReaderCase{"ItsClassGone",
                                 73,
                                 {"73", "1", "2015-09-15", "1", "1", "2", "物理实验室1", "", "1", "测量平均速度",
                                  "张老师", "", "李实验员", "2015-09-14"},
                                 {"1", "3", "98", "1", "2", "1", "9"},
                                 false},
                      ReaderCase{"ItsRowsGone",
                                 70,
                                 {"70", "3", "2015-09-10", "4", "97", "3", "", "", "1", "", "", "", "", "2015-09-09"},
                                 {"99", "5", "98", "91", "92", "93", "0"},
                                 false}),
    CaseName());

// ---- Timetables with an empty half --------------------------------------------

struct HalfDayCase {
  // A lesson number on a day whose morning or afternoon has no labels, with the expected time;
  // empty where there is no such lesson.
  const char* name;
  QDate date;
  int session;
  const char* text;
};
inline void PrintTo(const HalfDayCase& c, std::ostream* os) { *os << c.name; }

class HalfDayTest : public ArrangementRowsTest, public ::testing::WithParamInterface<HalfDayCase> {};

// A half day without labels must count as zero lessons, not as one with an empty label, or the
// numbers of the other half would shift.
TEST_P(HalfDayTest, AnEmptyMorningOrAfternoonHasNoLessons)
{
  const HalfDayCase& c = GetParam();
  InZones([&] { EXPECT_EQ(db->GetSessionTime(c.session, QDateToJulianDay(c.date)), QString::fromUtf8(c.text)); });
}

// In the first term two morning labels and no afternoon make lesson 3 empty. In the second term
// the morning text is blanks only and counts for nothing, so lesson 1 is already 13:00 and marked
// PM. This differs from an empty label between two filled ones, which does take up a number.
INSTANTIATE_TEST_SUITE_P(
    Cases, HalfDayTest,
    ::testing::Values(HalfDayCase{"MorningsOnlyFirst", {2015, 10, 8}, 1, "08:00-08:45 AM"},
                      HalfDayCase{"MorningsOnlyLast", {2015, 10, 8}, 2, "09:00-09:45 AM"},
                      HalfDayCase{"MorningsOnlyNoAfternoon", {2015, 10, 8}, 3, ""},
                      HalfDayCase{"BlankMorningFirstSessionIsTheAfternoon", {2016, 3, 1}, 1, "13:00-13:45 PM"},
                      HalfDayCase{"BlankMorningSecondSession", {2016, 3, 1}, 2, "14:00-14:45 PM"},
                      HalfDayCase{"BlankMorningPastTheLast", {2016, 3, 1}, 3, ""}),
    CaseName());

// ---- Bracket part of a stock item ------------------------------------------------

struct BracketCase {
  // An item list with its brief and detailed text; an empty subject means the stock of the main
  // database.
  const char* name;
  const char* list;
  const char* subject;
  const char* brief;
  const char* detailed;
};
inline void PrintTo(const BracketCase& c, std::ostream* os) { *os << c.name; }

class BracketTest : public ArrangementRowsTest, public ::testing::WithParamInterface<BracketCase> {
protected:
  void SetUp() override
  {
    ArrangementRowsTest::SetUp();
    // Five items of the same name that differ only in place and quantity: a place with quantity 0,
    // a quantity with a NULL place, blanks for place and specification, a padded place with a
    // negative quantity, and neither of the two.
    ASSERT_TRUE(db->ExecSQLList({
        "insert into InstrumentInOut(InstrumentInOutID,GradeID,Name,CategoryID,Location,QuantityCurrent) "
        "values(300,2,'量筒',1,'A柜',0)",
        "insert into InstrumentInOut(InstrumentInOutID,GradeID,Name,CategoryID,Location,QuantityCurrent) "
        "values(301,2,'量筒',1,NULL,3)",
        "insert into InstrumentInOut(InstrumentInOutID,GradeID,Name,CategoryID,Spec,Location,QuantityCurrent) "
        "values(302,2,'量筒',1,'  ','  ',2.5)",
        "insert into InstrumentInOut(InstrumentInOutID,GradeID,Name,CategoryID,Location,QuantityCurrent) "
        "values(303,2,'量筒',1,' B柜 ',-1)",
        "insert into InstrumentInOut(InstrumentInOutID,GradeID,Name,CategoryID) values(304,2,'量筒',1)",
    }));
  }
};

// The brief text must come out the same whatever the stock row holds; place and quantity at hand
// may change the detailed one only.
TEST_P(BracketTest, PlaceAndQuantityAtHandOnlyWhenThere)
{
  const BracketCase& c = GetParam();
  const QString list = QString::fromUtf8(c.list);
  const QString subject = QString::fromUtf8(c.subject);
  EXPECT_EQ(db->FormatItemList(list, false, subject), QString::fromUtf8(c.brief));
  EXPECT_EQ(db->FormatItemList(list, true, subject), QString::fromUtf8(c.detailed));
}

// The bracket holds the place if it is not blank and the quantity if it is above 0; without
// either, the bracket itself is left out. So 0 and -1 leave [A柜] and [B柜], and a NULL or blank
// place leaves [3] and [2.5]. In the list of all five the order of the items is kept, although
// their names are the same. Key 300 with a subject gives [0] although the stock has that key:
// there is no falling back from the catalogue to the stock.
INSTANTIATE_TEST_SUITE_P(
    Cases, BracketTest,
    ::testing::Values(
        BracketCase{"PlaceWithoutQuantityAtHand", "300 1 个", "", "[1] 量筒 1 个", "[1] [A柜]量筒 1 个"},
        BracketCase{"QuantityAtHandWithoutPlace", "301 1 个", "", "[1] 量筒 1 个", "[1] [3]量筒 1 个"},
        BracketCase{"BlankPlaceAndSpecCountAsNone", "302 1 个", "", "[1] 量筒 1 个", "[1] [2.5]量筒 1 个"},
        BracketCase{"ANegativeQuantityAtHandIsLeftOut", "303 1 个", "", "[1] 量筒 1 个", "[1] [B柜]量筒 1 个"},
        BracketCase{"NeitherGivesNoBracket", "304 0 个 每组一个", "", "[1] 量筒 适量 个", "[1] 量筒 适量 个(每组一个)"},
        BracketCase{"AllInOrder", "300 1 个`301 2 个`302 3 个`303 4 个`304 5 个", "",
                    "[5] 量筒 1 个、量筒 2 个、量筒 3 个、量筒 4 个、量筒 5 个",
                    "[5] [A柜]量筒 1 个、[3]量筒 2 个、[2.5]量筒 3 个、[B柜]量筒 4 个、量筒 5 个"},
        // Without the standard database a catalogue list finds no row at all.
        BracketCase{"ACatalogueListWithoutTheStandardDatabase", "300 1 个", "Physics", "[0]", "[0]"}),
    CaseName());
