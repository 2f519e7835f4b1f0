// A teacher's application, end to end in a real browser: Debian's Chromium
// opens the application page of the running server, is sent to the login, is
// refused an unknown user and a wrong password, logs in, picks an experiment,
// a laboratory and a class from the searches' lists, is refused a past date,
// a date outside the terms and a lesson beyond the day, and applies; the
// stored row then stands on the desktop's progress list under "申请中". The
// message strip and the detail box stand in the middle of the page, and Back
// after the logout shows the login page.
#include "ArrangementList.h"
#include "BrowserFixture.h"
#include "PasswordHash.h"
#include "TfrmPending.h"

#include <QJsonArray>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <gmock/gmock.h>

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

const QString Password = QStringLiteral("Lab-2026 gut!");

class ApplyBrowserTest : public BrowserTest {
protected:
  void SetUp() override
  {
    BrowserTest::SetUp();
    if (IsSkipped())
      return;
    // A subject teacher, a class taught by them, a laboratory, one experiment
    // of a junior book and the school year whose first term holds today.
    ASSERT_TRUE(main->ExecSQLList({
        "insert into Book(BookID,GradeID,SubjectID,Name,Publisher) values(1,2,1,'物理 八年级 上册','人民教育出版社')",
        "insert into Experiment(ExperimentID,KeyWord,TypeID,TermID,BookID,Title) "
        "values(1,'clwtdcd',2,1,1,'测量物体的长度')",
        "insert into Classes(ClassID,Name,Alias,SubjectTeacherID) values(1,'初二(1)班','1',1)",
        "insert into Labs(LabID,LabType,Name) values(1,1,'物理实验室一')",
    }));
    ASSERT_TRUE(
        main->ExecSQL("insert into Staff(StaffID,StaffType,Username,Password,Name) values(1,2,'wang',?,'王老师')",
                      {HashPassword(Password)}));
    ASSERT_TRUE(main->ExecSQL("insert into Annual(SchoolYear,Term1StartDate,Term1EndDate,Term2StartDate,Term2EndDate,"
                              "Term1AM,Term1PM,Term2AM,Term2PM) values(2026,?,?,?,?,'8:00 9:00 10:00 11:00',"
                              "'14:00 15:00','8:00 9:00 10:00 11:00','14:00 15:00')",
                              {web_seed::Day({2026, 9, 1}), web_seed::Day({2027, 1, 22}), web_seed::Day({2027, 2, 21}),
                               web_seed::Day({2027, 7, 9})}));
  }
};

std::string Str(const QJsonObject& o, const char* key) { return o[QLatin1String(key)].toString().toStdString(); }

TEST_F(ApplyBrowserTest, TeacherLogsInAppliesAndTheApplicationWaitsOnTheProgressList)
{
  StartServer();
  const QJsonObject input{{"username", "wang"},     {"password", Password},    {"experiment", QStringLiteral("测量")},
                          {"class", "初二"},        {"date", "2026-9-10"},     {"session", 3},
                          {"pastDate", "2026-9-1"}, {"breakDate", "2027-2-1"}, {"lessonBeyond", 7},
                          {"teacher", "王老师"}};
  const QJsonObject seen =
      RunBrowser("apply_page.js", {SiteUrl(), QString::fromUtf8(QJsonDocument(input).toJson(QJsonDocument::Compact))});
  ASSERT_FALSE(seen.isEmpty());
  const QJsonArray steps = seen["steps"].toArray();
  EXPECT_EQ(steps.size(), 9) << "stopped after " << QJsonDocument(steps).toJson().toStdString() << ": "
                             << Str(seen, "error");
  EXPECT_TRUE(seen["errors"].toArray().isEmpty()) << QJsonDocument(seen["errors"].toArray()).toJson().toStdString();

  EXPECT_THAT(Str(seen, "firstPage"), EndsWith("/Login.htm"));
  EXPECT_TRUE(seen["cookies"].toArray().contains(QStringLiteral("IDHTTPSESSIONID")));
  EXPECT_EQ(Str(seen, "emptyLogin"), "<font color=\"red\">请输入用户名。</font>");
  EXPECT_EQ(Str(seen, "unknownUser"), "<font color=\"red\">用户名不存在。</font>");
  EXPECT_EQ(Str(seen, "wrongPassword"), "<font color=\"red\">密码错误。</font>");
  EXPECT_THAT(Str(seen, "loggedInPage"), EndsWith("/ApplyExperiment.htm"));
  EXPECT_EQ(Str(seen, "title"), "澜栖物理实验室管理系统 - 实验申请");

  EXPECT_THAT(Str(seen, "experiment"), HasSubstr("测量物体的长度"));
  EXPECT_THAT(Str(seen, "lab"), HasSubstr("物理实验室一"));
  EXPECT_THAT(Str(seen, "class"), HasSubstr("初二(1)班"));
  EXPECT_GT(seen["formWidth"].toDouble(), 860) << "the form's row spans the page's 880-pixel table";
  // Refused with the timetable's own words, the strip in the middle of the page.
  EXPECT_EQ(Str(seen, "pastDate"), "<font color=\"red\">实验日期不能早于今天。</font>");
  EXPECT_EQ(Str(seen, "outsideTerms"),
            "<font color=\"red\">" + TDBVeltrano::DateOutsideTermsText.toStdString() + "</font>");
  EXPECT_EQ(Str(seen, "lessonBeyond"),
            "<font color=\"red\">" + TDBVeltrano::SessionBeyondDayText.toStdString() + "</font>");
  EXPECT_LE(std::abs(seen["messageOffCentre"].toInt(9999)), 20) << "the message strip is centred";
  EXPECT_EQ(Str(seen, "applied"), "<font color=\"green\">实验申请成功。</font>");
  // The class is cleared for the next application; the rest stays.
  const QJsonObject after = seen["afterApply"].toObject();
  EXPECT_EQ(Str(after, "class"), "");
  EXPECT_THAT(Str(after, "experiment"), HasSubstr("测量物体的长度"));
  EXPECT_THAT(Str(after, "lab"), HasSubstr("物理实验室一"));
  EXPECT_EQ(Str(after, "date"), "2026-9-10");
  EXPECT_EQ(Str(after, "session"), "3");
  EXPECT_TRUE(after["applyEnabled"].toBool());

  EXPECT_THAT(Str(seen, "detail"), HasSubstr("测量物体的长度"));
  EXPECT_LE(std::abs(seen["detailOffCentre"].toInt(9999)), 20) << "the detail box is centred";
  EXPECT_THAT(Str(seen, "afterLogout"), EndsWith("/Default.htm"));
  const QJsonObject back = seen["afterBack"].toObject();
  EXPECT_THAT(Str(back, "url"), EndsWith("/Login.htm")) << "Back after the logout asks the server again";
  EXPECT_FALSE(back["showsTeacher"].toBool()) << "never the teacher's page from the cache";

  // One row, applied for by the logged-in teacher on today's date.
  const std::unique_ptr<TSQLiteTable> rows(
      main->GetTable("select ExperimentID,ClassID,LabID,Session,StatusID,ProposerID,SubjectTeacherID,TypeID,TermID,"
                     "ExperimentDate,ArrangeDate from ArrangeExperiment"));
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->RowCount(), 1);
  EXPECT_EQ(rows->FieldAsInteger(0), 1);
  EXPECT_EQ(rows->FieldAsInteger(1), 1);
  EXPECT_EQ(rows->FieldAsInteger(2), 1);
  EXPECT_EQ(rows->FieldAsInteger(3), 3);
  EXPECT_EQ(rows->FieldAsInteger(4), 0);
  EXPECT_EQ(rows->FieldAsInteger(5), 1);
  EXPECT_EQ(rows->FieldAsInteger(6), 1);
  EXPECT_EQ(rows->FieldAsInteger(7), 2);
  EXPECT_EQ(rows->FieldAsInteger(8), 1);
  EXPECT_DOUBLE_EQ(rows->FieldAsDouble(9), web_seed::Day({2026, 9, 10}));
  EXPECT_DOUBLE_EQ(rows->FieldAsDouble(10), web_seed::Day(web_seed::Today));

  // The desktop's progress list shows it in its first tab.
  TfrmPending pending;
  pending.resize(1200, 600);
  pending.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pending));
  auto* tabs = pending.findChild<QTabBar*>("tcStatus");
  auto* list = pending.findChild<QTableView*>("lvPending");
  ASSERT_TRUE(tabs && list);
  EXPECT_EQ(tabs->tabText(0).toStdString(), "申请中[1]");
  tabs->setCurrentIndex(0);
  ASSERT_EQ(list->model()->rowCount(), 1);
  using namespace ArrangementList;
  const auto cell = [&](int column) { return ArrangementList::Text(*list, 0, column).toStdString(); };
  EXPECT_EQ(cell(colStatus), "申请中");
  EXPECT_EQ(cell(colDate), "2026-09-10");
  EXPECT_EQ(cell(colSession), "第3节");
  EXPECT_EQ(cell(colPlace), "物理实验室一");
  EXPECT_EQ(cell(colClass), "初二(1)班");
  EXPECT_EQ(cell(colTitle), "测量物体的长度");
  EXPECT_EQ(cell(colSubjectTeacher), "王老师");
}

// Back to a filled form: Chromium shows the lesson chosen before, and the
// application stores that lesson, not the one the page started with.
TEST_F(ApplyBrowserTest, AfterBackTheApplicationStoresTheLessonTheFormShows)
{
  StartServer();
  const QJsonObject input{{"username", "wang"}, {"password", Password}, {"experiment", QStringLiteral("测量")},
                          {"class", "初二"},    {"date", "2026-9-10"},  {"session", 4}};
  const QJsonObject seen =
      RunBrowser("apply_back.js", {SiteUrl(), QString::fromUtf8(QJsonDocument(input).toJson(QJsonDocument::Compact))});
  ASSERT_FALSE(seen.isEmpty());
  const QJsonArray steps = seen["steps"].toArray();
  ASSERT_EQ(steps.size(), 4) << "stopped after " << QJsonDocument(steps).toJson().toStdString() << ": "
                             << Str(seen, "error");
  EXPECT_TRUE(seen["errors"].toArray().isEmpty()) << QJsonDocument(seen["errors"].toArray()).toJson().toStdString();
  EXPECT_THAT(Str(seen, "away"), Not(HasSubstr("ApplyExperiment"))) << "away to the home page";
  EXPECT_THAT(Str(seen, "back"), EndsWith("/ApplyExperiment.htm"));
  EXPECT_EQ(Str(seen["beforeAway"].toObject(), "session"), "4");
  // What the case is about: the browser put the lesson back into the list
  // while the page's own state started again from the first lesson.
  const QJsonObject back = seen["afterBack"].toObject();
  ASSERT_EQ(Str(back, "session"), "4") << "Chromium restored the lesson list";
  EXPECT_EQ(Str(back, "remembered"), "1");
  EXPECT_EQ(Str(seen["beforeApply"].toObject(), "session"), "4");
  EXPECT_EQ(Str(seen, "answer"), "实验申请成功。");

  const std::unique_ptr<TSQLiteTable> rows(main->GetTable("select Session,ExperimentDate from ArrangeExperiment"));
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->RowCount(), 1);
  EXPECT_EQ(rows->FieldAsInteger(0), 4) << "the lesson the form showed";
  EXPECT_DOUBLE_EQ(rows->FieldAsDouble(1), web_seed::Day({2026, 9, 10}));
}

} // namespace
