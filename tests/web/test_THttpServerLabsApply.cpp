// The logged-in part of the site over real sockets: the login and its codes,
// the fresh session, the logout, the "203" of every endpoint that needs a
// login, the application form's searches, the member's list and the details,
// every outcome of an application with the row it stores, injection probes,
// a session that expires on the program's clock, logins that make no session,
// requests of other sites and by GET refused, the caching headers, and the
// delays of repeated failed logins.
#include "ApplyPages.h"
#include "CaseName.h"
#include "PasswordHash.h"
#include "TLogFile.h"
#include "WebFixture.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>

#include <atomic>
#include <malloc.h>
#include <mutex>
#include <thread>

// The memory checks ask the sanitizer for the live heap when it keeps freed
// memory back in its quarantine.
#if defined(__SANITIZE_ADDRESS__)
#define VELTRANO_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the sanitizer through __has_feature. The call sits in an #if of its own because a
// preprocessor without that macro cannot parse __has_feature(...), even behind a defined() test
// joined with &&.
#define VELTRANO_TEST_ASAN 1
#endif
#endif
#ifndef VELTRANO_TEST_ASAN
// Defined as 0 rather than left undefined, so that the later plain #if tests read a value in
// either build.
#define VELTRANO_TEST_ASAN 0
#endif
#if VELTRANO_TEST_ASAN
// The sanitizer runtime's own count of live bytes (its header is not
// installed with every compiler).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using web_seed::Day;

// The browser's escape() of a text.
QByteArray Escaped(const QString& text)
{
  // Works on UTF-16 units, not characters: a space becomes "%20", "é" becomes "%E9" and "测"
  // becomes "%u6D4B". A character outside the basic plane comes out as two %u groups, one for each
  // surrogate.
  QByteArray out;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    // The u < 0x80 test has to come before the cast to char. Without it U+012A would be cut to
    // 0x2A and pass as a plain "*". Of the signs, just these seven stay as they are; "&", "=" and
    // "%" are escaped, so a value cannot end its form field early.
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
        (u < 0x80 && QByteArray("@*_+-./").contains(char(u))))
      out += char(u);
    else if (u < 0x100)
      out += '%' + QByteArray::number(u, 16).rightJustified(2, '0').toUpper();
    else
      out += "%u" + QByteArray::number(u, 16).rightJustified(4, '0').toUpper();
  }
  return out;
}

// Mixes digits, "-" and the word "or" to show that such text is taken literally. LoginCodeTest
// spells the same password out in its cases and searches the log for a piece of it, so a change
// here has to be made there too.
const QString WangPassword = QStringLiteral("Str0ng-or-passw0rd");

// Base of the fixtures below. Tests act through the socket with Login and Post and then check the
// result from inside, through the database (main) and the server's session store. A cookie is
// passed by hand from call to call, so one test can play several browsers.
class ApplyTest : public WebTest {
protected:
  // The base SetUp runs first because main is used right after it. The ASSERT macros leave SetUp
  // at the first failed insert, and the test body is then not run on half the records.
  void SetUp() override
  {
    WebTest::SetUp();
    // Hashed once for the whole suite: the stored forms are slow to make on purpose.
    static const QString hash = HashPassword(WangPassword);
    // Staff 2 and 3 share this one stored form and therefore the same password. Being static, both
    // forms are made by the first test that runs in the process and reused by the later ones.
    static const QString other = HashPassword(QStringLiteral("zhao-pass"));
    ASSERT_FALSE(hash.isEmpty());
    // Staff 1 is the teacher most tests log in as. StaffType decides who may apply: type 2 here
    // and type 1 below are accepted, while type 4 is answered 206.
    ASSERT_TRUE(main->ExecSQL("insert into Staff(StaffID,StaffType,Username,Password,Name,Unit,Phone,QQ,EMail) "
                              "values(1,2,'wang',?,'王老师','物理组','13800000000','12345','wang@school.cn')",
                              {hash}));
    // The name holds a tag on purpose: the details test expects it to come back as "&lt;b&gt;".
    ASSERT_TRUE(main->ExecSQL("insert into Staff(StaffID,StaffType,Username,Password,Name) values(2,1,'george',?,"
                              "'李<b>老师')",
                              {other}));
    // This member has no applications and a type that may not apply, which serves both the empty
    // list and the 206 answer.
    ASSERT_TRUE(main->ExecSQL(
        "insert into Staff(StaffID,StaffType,Username,Password,Name) values(3,4,'zhao',?,'赵老师')", {other}));
    // The gaps in these records carry the tests. Topic 1 owns experiments 1 and 2; topic 2 and its
    // experiment 3 are abandoned; topic 3 has no experiments; experiment 4 has no topic and an
    // "or" inside its title. Lab 2 and experiment 2 have names that would close a span and open a
    // script if they were written out raw. Class 1 and class 2 have different subject teachers.
    ASSERT_TRUE(main->ExecSQLList({
        "insert into Classes(ClassID,NO,Name,Alias,SubjectTeacherID) values(1,'0701','初一(1)班','1',1)",
        "insert into Classes(ClassID,NO,Name,Alias,SubjectTeacherID) values(2,'0702','初一(2)班','2',2)",
        "insert into Labs(LabID,LabType,Name,Address) values(1,1,'物理实验室一','实验楼201')",
        "insert into Labs(LabID,LabType,Name) values(2,1,'物理</span><script>x()</script>')",
        "insert into Topic(TopicID,BookID,Name,KeyWord) values(1,1,'测量','cl')",
        "insert into Topic(TopicID,BookID,Name,KeyWord,Abandon) values(2,1,'测量旧','clj',1)",
        "insert into Topic(TopicID,BookID,Name,KeyWord) values(3,1,'测量空','clk')",
        "insert into Experiment(ExperimentID,TypeID,TermID,BookID,TopicID,Title,KeyWord) "
        "values(1,1,1,1,1,'测量物体的长度','clwtdcd')",
        "insert into Experiment(ExperimentID,TypeID,TermID,BookID,TopicID,Title,KeyWord) "
        "values(2,2,1,1,1,'测量 & \"质量\"</span><script>','clzl')",
        "insert into Experiment(ExperimentID,TypeID,TermID,BookID,TopicID,Title,KeyWord,Abandon) "
        "values(3,2,1,1,2,'测量旧实验','cljsy',1)",
        "insert into Experiment(ExperimentID,TypeID,TermID,BookID,Title,KeyWord) values(4,2,7,1,'motor-电动机','ddj')",
    }));
    // The school year: seven lessons a day in both terms, a winter break between.
    ASSERT_TRUE(main->ExecSQL("insert into Annual(SchoolYear,Term1StartDate,Term1EndDate,Term2StartDate,Term2EndDate,"
                              "Term1AM,Term1PM,Term2AM,Term2PM) values(2026,?,?,?,?,'8:00 9:00 10:00 11:00',"
                              "'14:00 15:00 16:00','8:00 9:00 10:00 11:00','14:00 15:00 16:00')",
                              {Day({2026, 9, 1}), Day({2027, 1, 22}), Day({2027, 2, 21}), Day({2027, 7, 9})}));
    // Started last, so the server does not answer requests while the records are still being
    // written.
    StartServer();
  }

  // Cuts the attributes off: "IDHTTPSESSIONID=AB; path=/" gives "IDHTTPSESSIONID=AB", which can be
  // sent back as a Cookie header unchanged. An empty header gives an empty text, and the callers
  // read that as no session.
  static QByteArray CookieOf(const THttpAnswer& a)
  {
    const QByteArray set = a.Header("Set-Cookie");
    return set.left(set.indexOf(';'));
  }
  // The part after the first "=", which is the key the session store is searched with. Without a
  // "=", indexOf gives -1 and mid(0) returns the whole text.
  static QString IdOf(const QByteArray& cookie) { return QString::fromLatin1(cookie.mid(cookie.indexOf('=') + 1)); }

  // An empty cookie sends no Cookie header at all, which is how a browser arrives for the first
  // time. Passing the cookie of an earlier page lets the login find the address remembered in that
  // session.
  THttpAnswer Login(const QString& user, const QString& password, const QByteArray& cookie = {})
  {
    QList<std::pair<QByteArray, QByteArray>> headers;
    if (!cookie.isEmpty())
      headers.append({"Cookie", cookie});
    return probe.Post("/AuthorizeUser", "seed=0.25&Username=" + Escaped(user) + "&Password=" + Escaped(password),
                      headers);
  }
  // A login with a name of one letter repeated (its escaped form is itself).
  THttpAnswer LoginWithLongName(qsizetype length, char letter)
  {
    return probe.Post("/AuthorizeUser", "seed=0.25&Username=" + QByteArray(length, letter) + "&Password=x");
  }
  // The cookie of a logged-in session.
  QByteArray LoggedIn(const QString& user = QStringLiteral("wang"), const QString& password = WangPassword)
  {
    // Sends no cookie, so each call makes a separate session and two members can be logged in
    // within one test. The checks are not fatal: if the login fails the test goes on with an empty
    // cookie, and the first failure reported here is the one to look at.
    const THttpAnswer a = Login(user, password);
    EXPECT_EQ(a.Status, 200);
    EXPECT_FALSE(CookieOf(a).isEmpty());
    return CookieOf(a);
  }
  // The body is pasted straight behind "seed=0.5" and so has to be empty or begin with "&". Codes
  // such as 203 or 205 travel in the body of a normal answer, which is why status 200 is expected
  // for refusals as well. Tests that expect 403 or 405 call the probe directly.
  QString Post(const QByteArray& endpoint, const QByteArray& body, const QByteArray& cookie)
  {
    QList<std::pair<QByteArray, QByteArray>> headers;
    if (!cookie.isEmpty())
      headers.append({"Cookie", cookie});
    const THttpAnswer a = probe.Post("/" + endpoint, "seed=0.5" + body, headers);
    EXPECT_EQ(a.Status, 200) << endpoint.toStdString();
    EXPECT_EQ(a.Header("Content-Type"), "text/html;charset=GB2312");
    return Text(a.Body);
  }
  qint64 Rows() { return main->GetInt64("select count(*) from ArrangeExperiment"); }

  // An application of experiment 1 for class 1 in lab 1, session 2 on 2026-9-10.
  static QByteArray Application(const QByteArray& changes = {})
  {
    // TopicID 0 beside a non-zero ExperimentID asks for a single experiment; ExperimentID 0 beside
    // a TopicID asks for the whole topic. These defaults make an application that succeeds for the
    // teacher, so a test that changes one field knows what caused a different answer.
    QList<std::pair<QByteArray, QByteArray>> fields = {
        {"ExperimentID", "1"},           {"TopicID", "0"}, {"TypeID", "1"}, {"TermID", "1"},
        {"ExperimentDate", "2026-9-10"}, {"Session", "2"}, {"LabID", "1"},  {"ClassID", "1"},
        {"SubjectTeacherID", "1"},
    };
    // Each change takes one of three forms: "ClassID=2" replaces a value, "ClassID" alone drops
    // the field, and "ProposerID=3" adds a field that the defaults lack. Values have to be escaped
    // already, since a raw "&" would be split here.
    for (const QByteArray& change : changes.split('&')) {
      // Splitting an empty text still gives one empty part, so the default call comes through here
      // once.
      if (change.isEmpty())
        continue;
      const qsizetype eq = change.indexOf('=');
      const QByteArray name = eq < 0 ? change : change.left(eq);
      bool replaced = false;
      for (auto& [n, v] : fields)
        if (n == name) {
          // Dropping just empties the name; the loop that builds the body skips nameless entries.
          // The list is not shortened while it is being walked.
          if (eq < 0)
            n.clear(); // "Name" alone drops the field
          else
            v = change.mid(eq + 1);
          replaced = true;
        }
      // An unknown field goes to the end. A bare unknown name has eq at -1, so mid(0) would send
      // the name as its own value.
      if (!replaced)
        fields.append({name, change.mid(eq + 1)});
    }
    // Every field is written with a leading "&", the form that Post and the query strings of the
    // GET tests need behind their seed.
    QByteArray body;
    for (const auto& [n, v] : fields)
      if (!n.isEmpty())
        body += "&" + n + "=" + v;
    return body;
  }
};

// ---- Login, session, logout --------------------------------------------

TEST_F(ApplyTest, ApplicationPageRedirectsToLoginAndTheLoginAnswersTheStoredAddressWithAFreshSession)
{
  const THttpAnswer page = probe.Get("/ApplyExperiment.htm");
  ASSERT_EQ(page.Status, 302);
  EXPECT_EQ(page.Header("Location"), "Login.htm");
  const QByteArray first = CookieOf(page);
  // The redirect has already made a session, offline and holding the page that was asked for. The
  // login below reads its answer from this "URL" value.
  auto before = server->Sessions().Find(IdOf(first));
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(before->Value("URL"), "ApplyExperiment.htm");
  EXPECT_EQ(before->Value("Status"), "Offline");

  // The failed try uses the same cookie and has to leave that session alone. If it replaced or
  // dropped it, the next login would have lost the remembered page.
  const THttpAnswer wrong = Login("wang", "nope", first);
  EXPECT_EQ(wrong.Body, "202");
  EXPECT_TRUE(wrong.HeaderValues("Set-Cookie").isEmpty()) << "the session it came with stays";

  // The answer body is the address the browser goes to next. Here it is the stored page; a login
  // without an earlier session answers "Default.htm", as LoginCodeTest shows.
  const THttpAnswer login = Login("wang", WangPassword, first);
  EXPECT_EQ(login.Body, "ApplyExperiment.htm");
  const QByteArray fresh = CookieOf(login);
  ASSERT_FALSE(fresh.isEmpty());
  EXPECT_NE(fresh, first) << "a fresh id after the login";
  EXPECT_EQ(server->Sessions().Find(IdOf(first)), nullptr) << "the old id is dropped";
  // Asked through the socket as well as in the store: whoever still holds the id from before the
  // login gets nothing with it.
  EXPECT_EQ(Post("Get_Staff_ID", "&ID=1", first), "203");

  auto session = server->Sessions().Find(IdOf(fresh));
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->Value("StaffID"), "1");
  EXPECT_EQ(session->Value("StaffType"), "2");
  EXPECT_EQ(session->Value("StaffName"), QStringLiteral("王老师"));
  EXPECT_EQ(session->Value("UserName"), "wang");
  EXPECT_EQ(session->Value("Status"), "Online");

  // The same address that redirected at the start is now filled in with the member's name and the
  // date of the program's clock.
  const THttpAnswer apply = probe.Get("/ApplyExperiment.htm", {{"Cookie", fresh}});
  EXPECT_EQ(apply.Status, 200);
  const QString body = Text(apply.Body);
  EXPECT_TRUE(body.contains(QStringLiteral("<title>澜栖物理实验室管理系统 - 实验申请</title>")));
  EXPECT_TRUE(body.contains(QStringLiteral("online.gif\" align=\"absmiddle\" border=\"0\"> 王老师 2026年9月2日")));
  EXPECT_TRUE(body.contains(QStringLiteral("About-Share.gif"))) << "the short navigation bar";
  EXPECT_FALSE(body.contains(QStringLiteral("Login.gif")));
  EXPECT_TRUE(Text(probe.Get("/", {{"Cookie", fresh}}).Body).contains(QStringLiteral("王老师")))
      << "every filled page shows the member";
}

struct LoginCase {
  std::string name;
  QByteArray body; // after "seed=..."
  QByteArray answer;
};
// Lets the test framework print the case's name in its messages; without an operator it would dump
// the bytes of the struct.
std::ostream& operator<<(std::ostream& os, const LoginCase& c) { return os << c.name; }

// Uses WithParamInterface rather than TestWithParam, because the fixture already derives from
// ::testing::Test through WebTest and may not do so twice.
class LoginCodeTest : public ApplyTest, public ::testing::WithParamInterface<LoginCase> {};

TEST_P(LoginCodeTest, AnswersItsCodeAndOnlyALoginMakesASession)
{
  const THttpAnswer a = probe.Post("/AuthorizeUser", "seed=0.1" + GetParam().body);
  EXPECT_EQ(a.Status, 200);
  EXPECT_EQ(a.Body, GetParam().answer);
  EXPECT_EQ(a.Header("Content-Type"), "text/html;charset=GB2312");
  EXPECT_EQ(a.Header("Cache-Control"), "no-store");
  const QByteArray cookie = CookieOf(a);
  // The request came without a cookie, so there is no remembered page and a successful login can
  // be told by this one answer.
  if (a.Body == "Default.htm") {
    ASSERT_TRUE(cookie.startsWith("IDHTTPSESSIONID=")) << "a login gets its session";
    auto session = server->Sessions().Find(IdOf(cookie));
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->Value("Status"), "Online");
  } else {
    EXPECT_TRUE(a.HeaderValues("Set-Cookie").isEmpty()) << "a refused login makes no session";
  }
  // The exact count works because nothing in SetUp has opened a session: the login is the first
  // request this server gets.
  EXPECT_EQ(server->Sessions().Count(), a.Body == "Default.htm" ? 1 : 0);
  EXPECT_FALSE(folder.LogLines().join('\n').contains(QStringLiteral("passw0rd"))) << "no password in the log";
}

// The codes fall into three groups: 201 when the name finds nobody, 202 when the name is known but
// the password does not match, and 204 when the text itself is not accepted, that is a control
// character, a character without a GBK form or half a surrogate pair. 204 is given for known and
// unknown names alike.
INSTANTIATE_TEST_SUITE_P(
    Codes, LoginCodeTest,
    ::testing::Values(LoginCase{"UnknownUser", "&Username=li&Password=x", "201"},
                      LoginCase{"EmptyUser", "&Username=&Password=x", "201"},
                      LoginCase{"InjectedUser", "&Username=%27%20or%20%271%27%3D%271&Password=x", "201"},
                      LoginCase{"WrongPassword", "&Username=wang&Password=Str0ng-or-passw0rD", "202"},
                      LoginCase{"EmptyPassword", "&Username=wang&Password=", "202"},
                      LoginCase{"StoredFormAsPassword", "&Username=wang&Password=%24argon2id%24v%3D19", "202"},
                      LoginCase{"ControlCharacterInName", "&Username=wa%01ng&Password=x", "204"},
                      LoginCase{"NoGbkFormInName", "&Username=%u0E01&Password=x", "204"},
                      LoginCase{"LoneSurrogateInPassword", "&Username=wang&Password=%uD800", "204"},
                      LoginCase{"NewLineInPassword", "&Username=wang&Password=a%0Ab", "204"},
                      // Names and passwords with "or" and "-" are ordinary text here.
                      LoginCase{"StrongPassword", "&Username=wang&Password=Str0ng-or-passw0rd", "Default.htm"},
                      LoginCase{"NameWithOr", "&Username=george&Password=zhao-pass", "Default.htm"}),
    CaseName());

TEST_F(ApplyTest, LogoutEndsTheLoginAndTheApplicationPageAsksForItAgain)
{
  const QByteArray cookie = LoggedIn();
  EXPECT_NE(Post("Get_Staff_ID", "&ID=1", cookie), "203");
  const THttpAnswer out = probe.Get("/Logout", {{"Cookie", cookie}});
  EXPECT_EQ(out.Status, 302);
  EXPECT_EQ(out.Header("Location"), "Default.htm");
  EXPECT_EQ(Post("Get_Staff_ID", "&ID=1", cookie), "203");
  // Unlike the login, the logout keeps the session and its id. It empties the member's values and
  // sets the status back, so the same cookie goes on working as that of an ordinary visitor.
  auto session = server->Sessions().Find(IdOf(cookie));
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->Value("StaffID"), QString());
  EXPECT_EQ(session->Value("Status"), "Offline");
  EXPECT_TRUE(Text(probe.Get("/", {{"Cookie", cookie}}).Body).contains(QStringLiteral("offline.gif")));
  EXPECT_EQ(probe.Get("/ApplyExperiment.htm", {{"Cookie", cookie}}).Status, 302);
}

TEST_F(ApplyTest, SessionExpiresAfterTheConfiguredMinutesOfIdleTime)
{
  // The idle time is handed over with the binding, so the server is stopped, given 5 * 60000 ms
  // and started again before anyone logs in.
  ASSERT_TRUE(server->Stop());
  server->SetBinding("127.0.0.1", 0, 5 * 60000);
  ASSERT_TRUE(server->Start());
  // Port 0 lets the system choose a free port, so after a restart the probe has to learn the new
  // one. It is the part behind the last ":" of the active binding.
  probe.Port = server->ActiveBindings().value(0).section(':', -1).toInt();

  // The steps are counted from ten o'clock, the time at which the login below takes place on the
  // program's clock.
  const QDateTime start(web_seed::Today, QTime(10, 0));
  const QByteArray cookie = LoggedIn();
  Clock::SetFixed(start.addSecs(5 * 60 - 1));
  EXPECT_NE(Post("Get_Labs", {}, cookie), "203") << "idle for just under five minutes";
  // 598 seconds after the login, but just 299 after the previous request. A limit counted from the
  // login would already have ended the session here.
  Clock::SetFixed(start.addSecs(2 * (5 * 60 - 1)));
  EXPECT_NE(Post("Get_Labs", {}, cookie), "203") << "each use restarts the idle time";
  // 3 * 299 + 1 is 898 seconds, exactly 300 after the request at 598. The limit itself therefore
  // counts as expired, while one second less did not.
  Clock::SetFixed(start.addSecs(3 * (5 * 60 - 1) + 1));
  EXPECT_EQ(Post("Get_Labs", {}, cookie), "203") << "five minutes without a request";
  EXPECT_EQ(server->Sessions().Find(IdOf(cookie)), nullptr);
}

// ---- Endpoints that need a login ----------------------------------------

TEST_F(ApplyTest, EveryEndpointThatNeedsALoginAnswers203WithoutOne)
{
  // This session has a valid staff id and type but is marked offline. It shows that the status
  // decides about a login, and not the mere presence of a StaffID.
  auto offline = server->Sessions().Create();
  offline->SetValue("Status", "Offline");
  offline->SetValue("StaffID", "1");
  offline->SetValue("StaffType", "2");
  const QByteArray offlineCookie = "IDHTTPSESSIONID=" + offline->ID().toLatin1();
  const qint64 rows = Rows();
  // The three ways of not being logged in: no cookie, a known session that is offline, and an id
  // the store has never handed out.
  for (const QByteArray& cookie : {QByteArray(), offlineCookie, QByteArray("IDHTTPSESSIONID=0123456789ABCDEF")}) {
    for (const auto& [endpoint, body] : std::vector<std::pair<QByteArray, QByteArray>>{
             {"Get_Experiment_Keyword", "&Keyword=cl"},
             {"Get_ExperimentEx_Keyword", "&Keyword=cl"},
             {"Get_Labs", ""},
             {"Get_Class_Keyword", "&Keyword=0701"},
             {"Get_ApplyExperiment_ID", "&ID=1"},
             {"Get_Staff_ID", "&ID=1"},
             {"Set_ApplyExperiment", Application()},
         }) {
      SCOPED_TRACE(endpoint.toStdString() + " " + cookie.toStdString());
      EXPECT_EQ(Post(endpoint, body, cookie), "203");
    }
    // The list is the exception among the endpoints: it answers an empty body where the others
    // answer 203.
    EXPECT_EQ(Post("Get_ApplyExperiment_PageIndex", "&PageIndex=1", cookie), "") << "the list answers nothing";
  }
  // Set_ApplyExperiment was sent a complete application in each round, so an unchanged count shows
  // that the refusal comes before the insert.
  EXPECT_EQ(Rows(), rows);
}

// ---- Searches and the laboratory list -----------------------------------

// Every call of a choice list is a pick function with whole numbers only.
void ExpectOnlyNumericCalls(const QString& html)
{
  // Takes out every onclick value up to its closing quote. Stored text that slipped into a handler
  // would then fail the anchored pattern below, which allows one of four function names and
  // digits, as in "SelectExperiment(1,1,1);return false;".
  static const QRegularExpression call(QStringLiteral("onclick=\"([^\"]*)\""));
  static const QRegularExpression numeric(
      QStringLiteral("^Select(Experiment|Topic|Lab|Class)\\(\\d+(,\\d+)*\\);return false;$"));
  int calls = 0;
  for (auto it = call.globalMatch(html); it.hasNext(); ++calls) {
    const QString code = it.next().captured(1);
    EXPECT_TRUE(numeric.match(code).hasMatch()) << code.toStdString();
  }
  // Without this a page that has no handlers at all would pass, since the loop would have checked
  // nothing.
  EXPECT_GT(calls, 0) << html.toStdString();
  EXPECT_FALSE(html.contains(QStringLiteral("<script>")));
}

TEST_F(ApplyTest, SearchesListChoicesWithNumericPicksAndEscapedTexts)
{
  // The keyword 测量 fits the titles of experiments 1, 2 and 3 and the names of all three topics.
  // What is missing from the answers has therefore been filtered out on purpose, and is not merely
  // unmatched.
  const QByteArray cookie = LoggedIn();
  const QString experiments = Post("Get_Experiment_Keyword", "&Keyword=" + Escaped(QStringLiteral("测量")), cookie);
  ExpectOnlyNumericCalls(experiments);
  EXPECT_TRUE(experiments.contains(QStringLiteral("SelectExperiment(1,1,1)")));
  EXPECT_TRUE(experiments.contains(QStringLiteral("<span id=\"spanExperiment1\">测量物体的长度</span>")));
  EXPECT_TRUE(experiments.contains(
      QStringLiteral("<span id=\"spanExperiment2\">测量 &amp; &quot;质量&quot;&lt;/span&gt;&lt;script&gt;</span>")));
  EXPECT_FALSE(experiments.contains(QStringLiteral("测量旧实验"))) << "abandoned";
  // Experiment 4 has three different numbers, so this pick also fixes their order: experiment,
  // type and term.
  EXPECT_TRUE(
      Post("Get_Experiment_Keyword", "&Keyword=ddj", cookie).contains(QStringLiteral("SelectExperiment(4,2,7)")))
      << "by keyword";
  EXPECT_TRUE(Post("Get_Experiment_Keyword", "&Keyword=motor", cookie).contains(QStringLiteral("spanExperiment4")))
      << "a keyword with \"or\" is ordinary text here";

  // The same keyword searched among topics. Topic 2 is left out as abandoned and topic 3 because
  // nothing could be applied for under it.
  const QString topics = Post("Get_ExperimentEx_Keyword", "&Keyword=" + Escaped(QStringLiteral("测量")), cookie);
  ExpectOnlyNumericCalls(topics);
  EXPECT_TRUE(topics.contains(QStringLiteral("SelectTopic(1,0,0)")));
  EXPECT_TRUE(topics.contains(QStringLiteral("<span id=\"spanTopic1\">测量</span>")));
  EXPECT_FALSE(topics.contains(QStringLiteral("spanTopic2"))) << "abandoned";
  EXPECT_FALSE(topics.contains(QStringLiteral("spanTopic3"))) << "without experiments";

  // Classes are found by their number, as here, and by a part of their name, as below, where 初一
  // also brings up class 2.
  const QString classes = Post("Get_Class_Keyword", "&Keyword=0701", cookie);
  ExpectOnlyNumericCalls(classes);
  EXPECT_TRUE(classes.contains(QStringLiteral("SelectClass(1,1)")));
  EXPECT_TRUE(classes.contains(QStringLiteral("<span id=\"spanClass1\">初一(1)班</span>")));
  EXPECT_FALSE(classes.contains(QStringLiteral("spanClass2")));
  EXPECT_TRUE(Post("Get_Class_Keyword", "&Keyword=" + Escaped(QStringLiteral("初一")), cookie)
                  .contains(QStringLiteral("SelectClass(2,2)")));

  // Lab 2 has no address and must still be offered, with its name escaped.
  const QString labs = Post("Get_Labs", {}, cookie);
  ExpectOnlyNumericCalls(labs);
  EXPECT_TRUE(labs.contains(QStringLiteral("<span id=\"spanLab1\">物理实验室一</span>")));
  EXPECT_TRUE(labs.contains(QStringLiteral("实验楼201")));
  EXPECT_TRUE(labs.contains(QStringLiteral("SelectLab(2)")));
}

struct SearchCase {
  std::string name;
  QByteArray endpoint;
  QByteArray keyword; // escaped
  QString answer;     // "" for an empty answer, else a part of it
};
std::ostream& operator<<(std::ostream& os, const SearchCase& c) { return os << c.name; }

class SearchAnswerTest : public ApplyTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(SearchAnswerTest, Answers)
{
  const QByteArray cookie = LoggedIn();
  const QString answer = Post(GetParam().endpoint, "&Keyword=" + GetParam().keyword, cookie);
  // An empty expectation means that the answer must be exactly empty. It needs a branch of its
  // own, because contains() is true for an empty text whatever the answer holds.
  if (GetParam().answer.isEmpty())
    EXPECT_EQ(answer, QString());
  else
    EXPECT_TRUE(answer.contains(GetParam().answer)) << answer.toStdString();
  // Holds for every case of this suite, refused or without a hit. A keyword that finds something
  // does not belong in this list.
  EXPECT_FALSE(answer.contains(QStringLiteral("onclick"))) << "no entry";
}

// Text the server does not accept gives 204, a readable keyword without a hit gives a sentence,
// and two blanks give an empty answer. The quoted keywords, such as "%') or ('1" for the topics,
// have to end in the "not found" sentence; read as part of the query, they could have listed
// entries.
INSTANTIATE_TEST_SUITE_P(Keywords, SearchAnswerTest,
                         ::testing::Values(SearchCase{"ExperimentControlCharacter", "Get_Experiment_Keyword", "c%09l",
                                                      "204"},
                                           SearchCase{"TopicNoGbkForm", "Get_ExperimentEx_Keyword", "%u0E01", "204"},
                                           SearchCase{"ClassLoneSurrogate", "Get_Class_Keyword", "%uDC00", "204"},
                                           SearchCase{"ExperimentInjection", "Get_Experiment_Keyword",
                                                      "%27%20or%201%3D1%20--", QStringLiteral("没有找到实验。")},
                                           SearchCase{"TopicInjection", "Get_ExperimentEx_Keyword",
                                                      "%25%27%29%20or%20%28%271", QStringLiteral("没有找到课题。")},
                                           SearchCase{"ClassInjection", "Get_Class_Keyword", "x%22%20or%20%22%22%3D%22",
                                                      QStringLiteral("没有找到班级。")},
                                           SearchCase{"BlankKeyword", "Get_Class_Keyword", "%20%20", ""}),
                         CaseName());

// ---- The member's applications and the details --------------------------

TEST_F(ApplyTest, ApplicationListShowsTheMembersOwnNewestFirstTwentyAPage)
{
  // Rows 101 to 125 fall on the 25 days after today, so a higher id is also a later date. The lab
  // alternates between 0 and 1 and the status runs through 0 to 4; row 107 belongs to another
  // member, which leaves 24.
  for (int i = 1; i <= 25; ++i)
    ASSERT_TRUE(
        main->ExecSQL("insert into ArrangeExperiment(ArrangeExperimentID,TypeID,ExperimentID,GradeID,TermID,"
                      "ClassID,ExperimentDate,Session,LabID,ProposerID,StatusID,ArrangeDate) "
                      "values(?,1,1,2,1,1,?,1,?,?,?,?)",
                      {100 + i, Day(web_seed::Today.addDays(i)), i % 2, i == 7 ? 2 : 1, i % 5, Day(web_seed::Today)}));
  const QByteArray cookie = LoggedIn();
  const QString first = Post("Get_ApplyExperiment_PageIndex", "&PageIndex=1", cookie);
  static const QRegularExpression ids(QStringLiteral("GetApplyExperimentDetail\\((\\d+)\\)"));
  const auto listed = [&](const QString& html) {
    QList<int> out;
    for (auto it = ids.globalMatch(html); it.hasNext();)
      out << it.next().captured(1).toInt();
    return out;
  };
  // Twenty ids from the top: 125 to 108 are eighteen, 107 is passed over, and 106 and 105 fill the
  // page. Page two is left with 104 to 101.
  QList<int> expected;
  for (int id = 125; id > 100 && expected.size() < 20; --id)
    if (id != 107)
      expected << id;
  EXPECT_EQ(listed(first), expected);
  EXPECT_TRUE(first.contains(QStringLiteral("共 24 条申请")));
  EXPECT_TRUE(first.contains(QStringLiteral("<select id=\"selPage\" onchange=\"GetApplyExperiment(this.value)\">"
                                            "<option value=\"1\" selected>1</option><option value=\"2\">2</option>"
                                            "</select>")));
  // 2026-9-2 plus 25 days. The next two checks need a row with status 0 and one with lab 0, the
  // latter being shown as a classroom; the seeding provides both among the first twenty.
  EXPECT_TRUE(first.contains(QStringLiteral("2026-9-27"))) << "the newest's date";
  EXPECT_TRUE(first.contains(QStringLiteral("申请中")));
  EXPECT_TRUE(first.contains(QStringLiteral("教室")));

  const QList<int> second = listed(Post("Get_ApplyExperiment_PageIndex", "&PageIndex=2", cookie));
  EXPECT_EQ(second, (QList<int>{104, 103, 102, 101}));
  // A page number past the end is brought back to the last page, and one that is not a whole
  // number counts as page 1. Neither answers an empty list.
  EXPECT_EQ(listed(Post("Get_ApplyExperiment_PageIndex", "&PageIndex=99", cookie)), second) << "the last page";
  EXPECT_EQ(listed(Post("Get_ApplyExperiment_PageIndex", "&PageIndex=1%20or%201%3D1", cookie)), expected);

  const QString none = Post("Get_ApplyExperiment_PageIndex", "&PageIndex=1", LoggedIn("zhao", "zhao-pass"));
  EXPECT_TRUE(none.contains(QStringLiteral("还没有实验申请。")));
}

TEST_F(ApplyTest, DetailsShowTheArrangementAndTheStaffMemberButNeverAPassword)
{
  // Experiment 2 and staff member 2 are the records with markup in their texts, so this one row
  // tests the escaping of the title and of the name.
  web_seed::Arrangement(*main, 10, web_seed::Today, 1, 1, 2, 2, 1, 2);
  const QByteArray cookie = LoggedIn();
  const QString arrangement = Post("Get_ApplyExperiment_ID", "&ID=10", cookie);
  EXPECT_TRUE(
      arrangement.contains(QStringLiteral("【实验名称】测量 &amp; &quot;质量&quot;&lt;/span&gt;&lt;script&gt;")));
  EXPECT_TRUE(arrangement.contains(QStringLiteral("【实验地点】物理实验室一")));
  EXPECT_TRUE(arrangement.contains(QStringLiteral("李&lt;b&gt;老师")));
  // The id begins with 10, a row that exists. The whole value has to be a number; taking just the
  // leading digits would show row 10 here.
  EXPECT_TRUE(Post("Get_ApplyExperiment_ID", "&ID=10%20or%201%3D1", cookie).contains(QStringLiteral("没有找到")));

  const QString staff = Post("Get_Staff_ID", "&ID=1", cookie);
  for (const QString& part : {QStringLiteral("【姓名】王老师"), QStringLiteral("【职务】科任教师"),
                              QStringLiteral("【岗位】物理组"), QStringLiteral("【电话】13800000000"),
                              QStringLiteral("【即时通讯号】12345"), QStringLiteral("【邮件】wang@school.cn")})
    EXPECT_TRUE(staff.contains(part)) << part.toStdString();
  // "argon2" is part of the stored form, so finding it anywhere in the answer would mean that the
  // Password column had reached the page.
  EXPECT_FALSE(staff.contains(QStringLiteral("argon2"))) << "never the stored password form";
  EXPECT_TRUE(Post("Get_Staff_ID", "&ID=2", cookie).contains(QStringLiteral("【姓名】李&lt;b&gt;老师")));
  EXPECT_TRUE(Post("Get_Staff_ID", "&ID=99", cookie).contains(QStringLiteral("没有找到")));
}

// ---- Applications -------------------------------------------------------

TEST_F(ApplyTest, ApplicationStoresOneRowFromTheSessionAndTheStoredRecordsThenSameOneIs205)
{
  const QByteArray cookie = LoggedIn();
  // The browser's type, term, teacher and a proposer field of its own count for nothing.
  EXPECT_EQ(Post("Set_ApplyExperiment", Application("TypeID=2&TermID=9&SubjectTeacherID=3&ProposerID=3"), cookie),
            "success");
  ASSERT_EQ(Rows(), 1);
  // Read from the table and not through the site, to see which values were really stored. The
  // browser sent type 2, term 9, and teacher and proposer 3; the row has to hold those of
  // experiment 1, of class 1 and of the session.
  auto row = main->GetRow("select * from ArrangeExperiment", {});
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->FieldAsInteger("ExperimentID"), 1);
  EXPECT_EQ(row->FieldAsInteger("TypeID"), 1);
  EXPECT_EQ(row->FieldAsInteger("TermID"), 1);
  EXPECT_EQ(row->FieldAsInteger("GradeID"), 2) << "the term's stage";
  EXPECT_EQ(row->FieldAsInteger("ClassID"), 1);
  // Dates are stored as numbers. Day turns the expected date into the same form, which makes an
  // exact comparison of doubles possible.
  EXPECT_EQ(row->FieldAsDouble("ExperimentDate"), Day(QDate(2026, 9, 10)));
  EXPECT_EQ(row->FieldAsInteger("Session"), 2);
  EXPECT_EQ(row->FieldAsInteger("LabID"), 1);
  EXPECT_EQ(row->FieldAsInteger("SubjectTeacherID"), 1) << "the class's subject teacher";
  EXPECT_EQ(row->FieldAsInteger("ProposerID"), 1) << "the logged-in member";
  EXPECT_EQ(row->FieldAsInteger("StatusID"), 0);
  EXPECT_EQ(row->FieldAsDouble("ArrangeDate"), Day(web_seed::Today));
  // 0 marks an application for a single experiment; those made for a topic share a number above 0.
  EXPECT_EQ(row->FieldAsInteger("GroupID"), 0);

  // The same day written with zeros. It has to count as the same application, so the comparison
  // must be made on the date and not on the text that was sent.
  EXPECT_EQ(Post("Set_ApplyExperiment", Application("ExperimentDate=2026-09-10"), cookie), "205");
  EXPECT_EQ(Rows(), 1);
  // Lab 0 is a valid place, the classroom, while class 0 is refused in ApplicationFailTest. A
  // different place alone is enough to make another application.
  EXPECT_EQ(Post("Set_ApplyExperiment", Application("LabID=0"), cookie), "success") << "another place";
  EXPECT_EQ(Rows(), 2);

  // It waits on the progress list under "申请中".
  TPendingFilter filter;
  filter.From = QDate(2026, 9, 1);
  filter.To = QDate(2026, 9, 30);
  const auto lists = main->LoadPendingLists(filter);
  ASSERT_EQ(lists[0].size(), 2u);
  EXPECT_EQ(lists[0][0].Title, QStringLiteral("测量物体的长度"));
}

TEST_F(ApplyTest, ATopicIsAppliedForAsOneGroupOrNotAtAll)
{
  const QByteArray cookie = LoggedIn();
  // Topic 1 stands for experiments 1 and 2, so one request stores two rows. Lab 0 leaves lab 1
  // free for the second half of the test.
  EXPECT_EQ(Post("Set_ApplyExperiment", Application("ExperimentID=0&TopicID=1&LabID=0"), cookie), "success");
  auto rows = main->GetTable("select ExperimentID,GroupID,StatusID,ProposerID from ArrangeExperiment "
                             "order by ExperimentID",
                             {});
  ASSERT_NE(rows, nullptr);
  ASSERT_EQ(rows->RowCount(), 2);
  rows->MoveFirst();
  // The number itself does not matter, as long as it is above 0 and the same in both rows, since
  // it is what ties them together.
  const qint64 group = rows->FieldAsInteger("GroupID");
  EXPECT_GT(group, 0);
  for (int id : {1, 2}) {
    EXPECT_EQ(rows->FieldAsInteger("ExperimentID"), id);
    EXPECT_EQ(rows->FieldAsInteger("GroupID"), group);
    EXPECT_EQ(rows->FieldAsInteger("StatusID"), 0);
    EXPECT_EQ(rows->FieldAsInteger("ProposerID"), 1);
    rows->Next();
  }
  // One experiment of the topic taken at that time and place: nothing is stored.
  EXPECT_EQ(Post("Set_ApplyExperiment", Application("ExperimentID=2&LabID=1"), cookie), "success");
  // At lab 1 just experiment 2 is taken, and experiment 1 would still be free. The topic is
  // refused as a whole all the same: two rows from the first request and one from the single
  // application make three.
  EXPECT_EQ(Post("Set_ApplyExperiment", Application("ExperimentID=0&TopicID=1&LabID=1"), cookie), "205");
  EXPECT_EQ(Rows(), 3);
}

TEST_F(ApplyTest, StaffOtherThanAssistantsAndTeachersMayNotApply)
{
  // The member is logged in properly, so the answer is 206 and not 203: the type is judged after
  // the login.
  const QByteArray cookie = LoggedIn("zhao", "zhao-pass");
  EXPECT_EQ(Post("Set_ApplyExperiment", Application(), cookie), "206");
  EXPECT_EQ(Rows(), 0);
  EXPECT_EQ(Post("Set_ApplyExperiment", Application(), LoggedIn("george", "zhao-pass")), "success")
      << "a laboratory assistant may";
}

struct FailCase {
  std::string name;
  QByteArray changes;
};
std::ostream& operator<<(std::ostream& os, const FailCase& c) { return os << c.name; }

class ApplicationFailTest : public ApplyTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(ApplicationFailTest, FailsAndStoresNothing)
{
  // "fail" covers values that are malformed, missing or do not name a usable record. The date and
  // lesson checks with codes of their own are in ApplicationSlotTest and
  // ApplicationLessonTimeTest.
  const QByteArray cookie = LoggedIn();
  EXPECT_EQ(Post("Set_ApplyExperiment", Application(GetParam().changes), cookie), "fail");
  EXPECT_EQ(Rows(), 0);
  // One case carries a "delete from Staff" behind its number. The three members from SetUp must
  // still be there.
  EXPECT_EQ(main->GetInt64("select count(*) from Staff"), 3);
}

// The limits lie close to accepted values. Session 9 fails here, while 8 is a valid number that
// gets 209 when the day has seven lessons; lab -1 fails, while lab 0 is the classroom. Experiment
// 3, topic 2 and topic 3 do exist but are abandoned or empty. "ExperimentID=0" leaves both ids at
// 0, so nothing is asked for.
INSTANTIATE_TEST_SUITE_P(
    Values, ApplicationFailTest,
    ::testing::Values(
        FailCase{"InjectedClass", "ClassID=1%20or%201%3D1"},
        FailCase{"InjectedExperiment", "ExperimentID=1%3Bdelete%20from%20Staff"},
        FailCase{"InjectedDate", "ExperimentDate=2026-9-10%27%20or%20%271%27%3D%271"},
        FailCase{"InjectedLab", "LabID=0)%20or%20(1"},
        FailCase{"InjectedTeacher", "SubjectTeacherID=1%20union%20select%201"},
        FailCase{"FractionSession", "Session=2.5"}, FailCase{"MissingClass", "ClassID"},
        FailCase{"MissingTopic", "TopicID"}, FailCase{"NoSuchDay", "ExperimentDate=2026-2-30"},
        FailCase{"NoSuchMonth", "ExperimentDate=2026-13-1"}, FailCase{"TwoDigitYear", "ExperimentDate=26-9-10"},
        FailCase{"EmptyDate", "ExperimentDate="}, FailCase{"SessionZero", "Session=0"},
        FailCase{"SessionNine", "Session=9"}, FailCase{"NoSuchClass", "ClassID=99"}, FailCase{"ClassZero", "ClassID=0"},
        FailCase{"NoSuchLab", "LabID=99"}, FailCase{"NegativeLab", "LabID=-1"},
        FailCase{"NoSuchExperiment", "ExperimentID=99"}, FailCase{"AbandonedExperiment", "ExperimentID=3"},
        FailCase{"NeitherExperimentNorTopic", "ExperimentID=0"}, FailCase{"AbandonedTopic", "ExperimentID=0&TopicID=2"},
        FailCase{"TopicWithoutExperiments", "ExperimentID=0&TopicID=3"},
        FailCase{"NoSuchTopic", "ExperimentID=0&TopicID=99"}),
    CaseName());

TEST_F(ApplyTest, TwoBrowsersApplyingForTheSameAtOnceStoreOneRow)
{
  // All threads use this one login, so the requests differ in nothing and compete for the same
  // row.
  const QByteArray cookie = LoggedIn();
  constexpr int Browsers = 8;
  // A starting line: each thread reports itself and spins until all eight are there, so that the
  // posts leave as close together as possible. Started one by one, the first might finish before
  // the last had begun.
  std::atomic<int> ready{0};
  // Sized before the threads start. Each thread writes its own element and the vector never grows,
  // so no lock is needed; the results are read after the joins.
  std::vector<QByteArray> answers(Browsers);
  std::vector<std::thread> threads;
  for (int i = 0; i < Browsers; ++i)
    threads.emplace_back([&, i] {
      ++ready;
      while (ready < Browsers)
        std::this_thread::yield();
      answers[size_t(i)] = probe.Post("/Set_ApplyExperiment", "seed=0.3" + Application(), {{"Cookie", cookie}}).Body;
    });
  for (std::thread& t : threads)
    t.join();
  // Looking for an equal application and inserting the new one has to act as a single step on the
  // server. If two requests could both look before either had stored, there would be a second
  // "success" and a second row.
  EXPECT_EQ(std::count(answers.begin(), answers.end(), QByteArray("success")), 1);
  EXPECT_EQ(std::count(answers.begin(), answers.end(), QByteArray("205")), Browsers - 1);
  EXPECT_EQ(Rows(), 1);
}

// ---- Dates and lessons the timetable has no place for --------------------

struct SlotCase {
  std::string name;
  QByteArray changes;
  QByteArray answer;
};
std::ostream& operator<<(std::ostream& os, const SlotCase& c) { return os << c.name; }

class ApplicationSlotTest : public ApplyTest, public ::testing::WithParamInterface<SlotCase> {};

TEST_P(ApplicationSlotTest, AnswersItsCodeAndStoresOnlyWhatTheTimetableHolds)
{
  const QByteArray cookie = LoggedIn();
  // Application's default date, 2026-9-10, lies in the first term, so cases that change just the
  // session are judged on a normal school day.
  EXPECT_EQ(Post("Set_ApplyExperiment", Application(GetParam().changes), cookie), GetParam().answer);
  EXPECT_EQ(Rows(), GetParam().answer == "success" ? 1 : 0);
}

// 207 is a day before today, 2026-9-2; 208 is a day in neither term; 209 is a lesson beyond the 4
// + 3 of the day. The edges count as inside: 2027-2-21 is the first day of the second term and is
// accepted, while 2027-7-10 is one day past the end and is not.
INSTANTIATE_TEST_SUITE_P(Slots, ApplicationSlotTest,
                         ::testing::Values(SlotCase{"Yesterday", "ExperimentDate=2026-9-1", "207"},
                                           SlotCase{"LastYear", "ExperimentDate=2025-9-10", "207"},
                                           SlotCase{"Today", "ExperimentDate=2026-9-2", "success"},
                                           SlotCase{"WinterBreak", "ExperimentDate=2027-2-1", "208"},
                                           SlotCase{"AfterTheYear", "ExperimentDate=2027-7-10", "208"},
                                           SlotCase{"SecondTerm", "ExperimentDate=2027-2-21&Session=7", "success"},
                                           SlotCase{"LastLessonOfTheDay", "Session=7", "success"},
                                           SlotCase{"LessonEightOfSeven", "Session=8", "209"},
                                           SlotCase{"TopicLessonEightOfSeven", "ExperimentID=0&TopicID=1&Session=8",
                                                    "209"}),
                         CaseName());

// Today's lessons by the clock, on a timetable whose labels are periods: a
// lesson that has ended is refused as a day gone by is, with its own code; a
// lesson under way and a later one are still open.
struct LessonTimeCase {
  std::string name;
  QByteArray changes;
  QTime now;
  QByteArray answer;
};
std::ostream& operator<<(std::ostream& os, const LessonTimeCase& c) { return os << c.name; }

class ApplicationLessonTimeTest : public ApplyTest, public ::testing::WithParamInterface<LessonTimeCase> {
protected:
  // The server is already running when the labels change, so these tests rely on the timetable
  // being read after that. Each label now has an end time, which is what decides whether a lesson
  // is over.
  void SetUp() override
  {
    ApplyTest::SetUp();
    ASSERT_TRUE(main->ExecSQL("update Annual set Term1AM='8:00-8:45 9:00-9:45 10:00-10:45 11:00-11:45',"
                              "Term1PM='14:00-14:45 15:00-15:45 16:00-16:45'"));
    // Set before the test logs in, so the session begins at the case's time and the clock does not
    // jump under a session already in use.
    Clock::SetFixed(QDateTime(web_seed::Today, GetParam().now));
  }
};

TEST_P(ApplicationLessonTimeTest, AnswersItsCodeAndStoresOnlyALessonStillToCome)
{
  const QByteArray cookie = LoggedIn();
  EXPECT_EQ(Post("Set_ApplyExperiment", Application(GetParam().changes), cookie), GetParam().answer);
  EXPECT_EQ(Rows(), GetParam().answer == "success" ? 1 : 0);
}

// At 10:12 lesson 1 (8:00-8:45) is over, lesson 3 (10:00-10:45) is under way and still open, and
// lesson 5 is the first of the afternoon, as the numbers run on over noon. Lesson 2 ends at 9:45,
// so 9:46 is already too late. One case writes today as 2026-09-02, which must be recognised as
// today too.
INSTANTIATE_TEST_SUITE_P(
    Lessons, ApplicationLessonTimeTest,
    ::testing::Values(
        LessonTimeCase{"FirstLessonOverAtTwelvePastTen", "ExperimentDate=2026-9-2&Session=1", {10, 12}, "210"},
        LessonTimeCase{"LessonEndedAMinuteAgo", "ExperimentDate=2026-09-02&Session=2", {9, 46}, "210"},
        LessonTimeCase{
            "TopicLessonOver", "ExperimentID=0&TopicID=1&ExperimentDate=2026-9-2&Session=1", {10, 12}, "210"},
        LessonTimeCase{"LessonUnderWay", "ExperimentDate=2026-9-2&Session=3", {10, 12}, "success"},
        LessonTimeCase{"LaterLessonToday", "ExperimentDate=2026-9-2&Session=4", {10, 12}, "success"},
        LessonTimeCase{"AfternoonLessonToday", "ExperimentDate=2026-9-2&Session=5", {10, 12}, "success"},
        LessonTimeCase{"FirstLessonTomorrow", "ExperimentDate=2026-9-3&Session=1", {10, 12}, "success"},
        LessonTimeCase{"FirstLessonBeforeItBegins", "ExperimentDate=2026-9-2&Session=1", {7, 30}, "success"}),
    CaseName());

TEST_F(ApplyTest, TwoClassesInOneLaboratoryAtOneLessonAreBothApplied)
{
  // The class is part of what makes two applications the same. The equal lab, date and lesson
  // alone do not lead to 205.
  const QByteArray cookie = LoggedIn();
  EXPECT_EQ(Post("Set_ApplyExperiment", Application("ClassID=1"), cookie), "success");
  EXPECT_EQ(Post("Set_ApplyExperiment", Application("ClassID=2"), cookie), "success");
  EXPECT_EQ(Rows(), 2);
}

// ---- Sessions under a flood of failed logins -----------------------------

TEST_F(ApplyTest, AFloodOfFailedLoginsMakesNoSessionAndTheTeacherStaysLoggedIn)
{
  const QByteArray teacher = LoggedIn();
  // The delays of guessing are not what this is about.
  server->Throttle().SetLimits(1000000, 1000000);
  // A full store behaves the same at any cap; a small one keeps this quick.
  server->Sessions().SetMaxSessions(200);
  // More tries than the store has room for, 280 at a cap of 200. If a failed login took a place,
  // the store would have to overflow, and the teacher's older session would be at risk.
  const int Tries = server->Sessions().MaxCount() + 80;
  constexpr int Threads = 8;
  std::atomic<int> next{0}, refused{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < Threads; ++t)
    threads.emplace_back([&] {
      // next++ hands each number to exactly one thread, so every user name is tried once, whatever
      // the order in which the threads run.
      for (int i = next++; i < Tries; i = next++) {
        const THttpAnswer a =
            probe.Post("/AuthorizeUser", "seed=0.2&Username=nobody" + QByteArray::number(i) + "&Password=x");
        // Both conditions count together: the usual code for an unknown name, and no session
        // cookie. The total is compared after the threads have ended.
        if (a.Body == "201" && a.HeaderValues("Set-Cookie").isEmpty())
          ++refused;
      }
    });
  for (std::thread& t : threads)
    t.join();
  EXPECT_EQ(refused, Tries);
  EXPECT_EQ(server->Sessions().Count(), 1) << "only the teacher's";
  EXPECT_NE(Post("Get_Staff_ID", "&ID=1", teacher), "203") << "still logged in";
}

// ---- Requests by GET and from other sites --------------------------------

// The live heap of this process (the server runs in it): what is kept, not
// what the allocator holds on to.
qint64 LiveHeapBytes()
{
#if VELTRANO_TEST_ASAN
  return qint64(__sanitizer_get_current_allocated_bytes());
#else
  // Takes both counters, because glibc usually maps large blocks directly and counts them in
  // hblkhd, not in uordblks. Names of several megabytes could be missed by uordblks alone.
  const struct mallinfo2 info = mallinfo2();
  return qint64(info.uordblks + info.hblkhd);
#endif
}

qint64 LogBytes(const TempProgramFolder& folder)
{
  // Adds up all files of the folder, so the measure stays right if the log is spread over more
  // than one file.
  qint64 bytes = 0;
  for (const QFileInfo& file : QDir(folder.File("Log")).entryInfoList(QDir::Files))
    bytes += file.size();
  return bytes;
}

// A user name longer than the staff table's field is refused before any
// look-up; it is not kept, and the log holds a cut of it, a few times a minute.
TEST_F(ApplyTest, TenFailedLoginsWithNamesOfAMegabyteGrowTheLogByLittle)
{
  const qint64 before = LogBytes(folder);
  for (int i = 0; i < 10; ++i) {
    // A different letter each time makes ten different names, so that nothing can be saved by
    // recognising a repeated one. The server may also refuse the sheer size with 413; both answers
    // are accepted.
    const THttpAnswer a = LoginWithLongName(1 << 20, char('a' + i));
    EXPECT_TRUE(a.Body == "201" || a.Status == 413) << a.Status;
  }
  // The ten names together are 10 MiB, so 100 KiB leaves room for shortened lines but not for a
  // single whole name.
  EXPECT_LT(LogBytes(folder) - before, 100 * 1024);
  EXPECT_LE(folder.LogLines().filter(QStringLiteral("网站登录失败")).size(), TLogFile::RepeatLines);
  // Shows that the length limit does not cut too early: twenty letters still pass through the
  // normal path and get its usual code.
  EXPECT_EQ(Login(QString(20, 'w'), "x").Body, "201") << "a name of the field's length is looked up";
}

TEST_F(ApplyTest, FailedLoginsWithNamesOfFourMegabytesLeaveTheMemoryFlat)
{
  const auto guess = [&](int i) {
    const THttpAnswer a = LoginWithLongName(4 << 20, char('a' + i));
    EXPECT_TRUE(a.Body == "201" || a.Status == 413) << a.Status;
  };
  // Two rounds before the measuring let buffers and caches that are set up once reach their size,
  // so they are not counted as growth.
  guess(0);
  guess(1);
  const qint64 before = LiveHeapBytes();
  for (int i = 2; i < 12; ++i)
    guess(i);
  // 4 MiB of letters take 8 MiB as UTF-16 text, so ten kept names would add 80 MiB. Even two would
  // reach the 16 MiB limit and fail.
  EXPECT_LT(LiveHeapBytes() - before, 16 << 20) << "ten names of 8 MiB each as text";
}

TEST_F(ApplyTest, TheThreeActingEndpointsRefuseEveryMethodButPostAndStoreNothing)
{
  const QByteArray cookie = LoggedIn();
  // The count after the teacher's own login, so any session that a GET or HEAD creates shows up as
  // a difference.
  const int sessions = server->Sessions().Count();
  const QByteArray login = "Username=wang&Password=" + Escaped(WangPassword);
  for (const QByteArray& method : {QByteArray("GET"), QByteArray("HEAD")}) {
    SCOPED_TRACE(method.toStdString());
    // The query holds a complete and valid application and the cookie a valid login. Nothing but
    // the method can be the reason for the 405.
    const THttpAnswer apply =
        probe.Send(method, "/Set_ApplyExperiment?seed=1" + Application(), {}, {{"Cookie", cookie}});
    EXPECT_EQ(apply.Status, 405);
    EXPECT_EQ(apply.Header("Allow"), "POST");
    const THttpAnswer authorize = probe.Send(method, "/AuthorizeUser?" + login, {}, {});
    EXPECT_EQ(authorize.Status, 405);
    EXPECT_TRUE(authorize.HeaderValues("Set-Cookie").isEmpty());
    EXPECT_EQ(probe.Send(method, "/upload", {}, {{"Cookie", cookie}}).Status, 405);
  }
  EXPECT_EQ(Rows(), 0);
  EXPECT_EQ(server->Sessions().Count(), sessions) << "no login by an address";
  EXPECT_FALSE(QFileInfo::exists(folder.File("Upload")));
  // Comes last because it really ends the login that the requests above depend on.
  EXPECT_EQ(probe.Get("/Logout", {{"Cookie", cookie}}).Status, 302) << "the logout stays a link";
}

struct OriginCase {
  std::string name;
  QList<std::pair<QByteArray, QByteArray>> headers; // "PORT" stands for the server's port
  bool refused;
};
std::ostream& operator<<(std::ostream& os, const OriginCase& c) { return os << c.name; }

class OriginTest : public ApplyTest, public ::testing::WithParamInterface<OriginCase> {};

TEST_P(OriginTest, APostOfAnotherSiteIsRefusedAndDoesNothing)
{
  const QByteArray cookie = LoggedIn();
  // The cookie has to stay the first entry: the login request below leaves it out by starting at
  // the second. Host is sent explicitly because it is the address the cases repeat or contradict
  // in Origin and Referer.
  QList<std::pair<QByteArray, QByteArray>> headers{{"Cookie", cookie},
                                                   {"Host", "127.0.0.1:" + QByteArray::number(probe.Port)}};
  // Takes a copy of each pair, since replace() changes the value in place and the parameter is
  // shared and constant. The port is filled in here because the cases are built before any server
  // has one.
  for (auto [name, value] : GetParam().headers)
    headers.append({name, value.replace("PORT", QByteArray::number(probe.Port))});
  const THttpAnswer apply = probe.Post("/Set_ApplyExperiment", "seed=0.1" + Application(), headers);
  const THttpAnswer detail = probe.Post("/Get_Staff_ID", "seed=0.1&ID=1", headers);
  // Sent without the cookie, like a first visit, so an accepted login answers "Default.htm".
  const THttpAnswer login = probe.Post("/AuthorizeUser", "seed=0.1&Username=wang&Password=" + Escaped(WangPassword),
                                       {headers.begin() + 1, headers.end()});
  if (GetParam().refused) {
    EXPECT_EQ(apply.Status, 403);
    EXPECT_EQ(detail.Status, 403);
    EXPECT_EQ(login.Status, 403);
    EXPECT_TRUE(login.HeaderValues("Set-Cookie").isEmpty());
    EXPECT_EQ(Rows(), 0);
  } else {
    EXPECT_EQ(apply.Body, "success");
    EXPECT_TRUE(Text(detail.Body).contains(QStringLiteral("王老师")));
    EXPECT_EQ(login.Body, "Default.htm");
    EXPECT_EQ(Rows(), 1);
  }
}

// Host and port both have to agree. Origin outweighs Referer, so a foreign Origin is refused even
// beside a matching Referer, and the opaque "null" is refused as well. In a Referer the host part
// counts, not an address further along its path. A request with neither header is accepted.
INSTANTIATE_TEST_SUITE_P(
    Origins, OriginTest,
    ::testing::Values(OriginCase{"NoOriginNoReferer", {}, false},
                      OriginCase{"SameOrigin", {{"Origin", "http://127.0.0.1:PORT"}}, false},
                      OriginCase{"SameRefererPage", {{"Referer", "http://127.0.0.1:PORT/ApplyExperiment.htm"}}, false},
                      OriginCase{"OtherHost", {{"Origin", "http://evil.example"}}, true},
                      OriginCase{"OtherPort", {{"Origin", "http://127.0.0.1:1"}}, true},
                      OriginCase{"OtherHostWithOwnReferer",
                                 {{"Origin", "http://evil.example"}, {"Referer", "http://127.0.0.1:PORT/"}},
                                 true},
                      OriginCase{"HostInThePathOnly", {{"Referer", "http://evil.example/127.0.0.1:PORT/"}}, true},
                      OriginCase{"OpaqueOrigin", {{"Origin", "null"}}, true},
                      OriginCase{"OtherReferer", {{"Referer", "http://evil.example/page.htm"}}, true}),
    CaseName());

// ---- What browsers may keep ---------------------------------------------

TEST_F(ApplyTest, EveryAnswerForAMemberIsNeverKeptAndPublicPagesAreAskedAfterEachTime)
{
  // Asked before anyone logs in, as the same pages get the stricter "no-store" once they show a
  // member's name. The redirect below is "no-store" even without a login.
  for (const QByteArray& page : {QByteArray("/"), QByteArray("/Login.htm"), QByteArray("/About.htm"),
                                 QByteArray("/InstrumentInOut.htm"), QByteArray("/nothing.htm")})
    EXPECT_EQ(probe.Get(page).Header("Cache-Control"), "no-cache") << page.toStdString();
  EXPECT_EQ(probe.Get("/ApplyExperiment.htm").Header("Cache-Control"), "no-store") << "the redirect to the login";

  const QByteArray cookie = LoggedIn();
  const QList<std::pair<QByteArray, QByteArray>> with{{"Cookie", cookie}};
  for (const QByteArray& page :
       {QByteArray("/"), QByteArray("/Login.htm"), QByteArray("/About.htm"), QByteArray("/InstrumentInOut.htm"),
        QByteArray("/ApplyExperiment.htm"), QByteArray("/nothing.htm")}) {
    const THttpAnswer a = probe.Get(page, with);
    EXPECT_EQ(a.Status, 200) << page.toStdString();
    EXPECT_EQ(a.Header("Cache-Control"), "no-store") << page.toStdString() << " shows the member";
  }
  // Just the header is compared, not the status or the body, so an empty upload can stand in the
  // same list as the searches.
  for (const auto& [endpoint, body] : std::vector<std::pair<QByteArray, QByteArray>>{
           {"Get_Experiment_Keyword", "&Keyword=cl"},
           {"Get_ExperimentEx_Keyword", "&Keyword=cl"},
           {"Get_Labs", ""},
           {"Get_Class_Keyword", "&Keyword=0701"},
           {"Get_ApplyExperiment_PageIndex", "&PageIndex=1"},
           {"Get_ApplyExperiment_ID", "&ID=1"},
           {"Get_Staff_ID", "&ID=1"},
           {"Get_InstrumentInOut", "&Grade=2&Keyword="},
           {"Set_ApplyExperiment", Application()},
           {"Upload", ""},
       }) {
    const THttpAnswer a = probe.Post("/" + endpoint, "seed=0.4" + body, with);
    EXPECT_EQ(a.Header("Cache-Control"), "no-store") << endpoint.toStdString();
  }
  EXPECT_EQ(probe.Get("/Logout", with).Header("Cache-Control"), "no-store");
  EXPECT_EQ(probe.Post("/Get_Staff_ID", "seed=0.4&ID=1", with).Header("Cache-Control"), "no-store")
      << "after the logout too";
}

// ---- Password guessing ----------------------------------------------------

class GuessingTest : public ApplyTest {
protected:
  void SetUp() override
  {
    ApplyTest::SetUp();
    // The throttle now counts its time by this number, which stands still until a test moves it.
    // Failures therefore do not age during a slow run. The waiting itself still takes real time.
    server->Throttle().SetClock([this] { return now.load(); });
  }
  // The answer and how long it took, in milliseconds.
  std::pair<QByteArray, qint64> Timed(const QString& user, const QString& password)
  {
    // Measures real time around the whole request, so comparisons use a lower bound: the answer
    // may be later than the delay but not earlier.
    QElapsedTimer timer;
    timer.start();
    const QByteArray body = Login(user, password).Body;
    return {body, timer.elapsed()};
  }
  // Atomic because the server's threads read it through the throttle's clock while the test adds
  // to it.
  std::atomic<qint64> now{1000000};
};

TEST_F(GuessingTest, AfterFiveFailuresForANameEachTryWaitsAndTheRightPasswordStillWorks)
{
  // The first five tries are answered without delay; it is the fifth failure that sets the 1000 ms
  // for the next try.
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(Login("wang", "guess" + QString::number(i)).Body, "202");
  EXPECT_EQ(server->Throttle().DelayMs("wang", "127.0.0.1"), 1000);
  const auto [sixth, waited] = Timed("wang", QStringLiteral("guess5"));
  EXPECT_EQ(sixth, "202") << "the usual code, late";
  EXPECT_GE(waited, 1000);
  EXPECT_EQ(server->Throttle().DelayMs("wang", "127.0.0.1"), 2000) << "doubled";
  // The count belongs to the name together with the address. The same name from elsewhere starts
  // without a delay, which FreshAddressTest follows through a whole login.
  EXPECT_EQ(server->Throttle().DelayMs("wang", "10.0.0.9"), 0) << "an address that never failed for the name";
  EXPECT_EQ(server->Throttle().DelayMs("li", "10.0.0.9"), 0) << "another name from another address";

  // The delay is served before the success as well, 2000 ms after six failures, and then the count
  // for the name is gone.
  const auto [right, late] = Timed("wang", WangPassword);
  EXPECT_EQ(right, "Default.htm") << "the right password after the delay";
  EXPECT_GE(late, 2000);
  EXPECT_EQ(server->Throttle().DelayMs("wang", "127.0.0.1"), 0) << "the login clears the name's count";

  // The failures are logged with the name and the address, never the
  // password, a few lines a minute for one address.
  const QStringList lines = folder.LogLines().filter(QStringLiteral("网站登录失败"));
  // Six failures went before, but the log stops at RepeatLines for one address within a minute.
  ASSERT_EQ(lines.size(), TLogFile::RepeatLines);
  for (const QString& line : lines) {
    EXPECT_TRUE(line.contains(QStringLiteral("用户名“wang”"))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("地址 127.0.0.1"))) << line.toStdString();
    EXPECT_FALSE(line.contains(QStringLiteral("guess"))) << line.toStdString();
  }
  EXPECT_FALSE(folder.LogLines().join('\n').contains(WangPassword));
}

TEST_F(GuessingTest, AfterTwentyFailuresFromOneAddressEveryNameWaits)
{
  // Twenty different names with one failure each, so no name gets near its own limit of five and
  // the delay below can come from the address alone.
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(Login("user" + QString::number(i), "x").Body, "201");
  EXPECT_EQ(server->Throttle().DelayMs("li", "127.0.0.1"), 1000);
  const auto [answer, waited] = Timed("wang", WangPassword);
  EXPECT_EQ(answer, "Default.htm") << "the right password still works";
  EXPECT_GE(waited, 1000);
  EXPECT_EQ(server->Throttle().DelayMs("li", "127.0.0.1"), 1000) << "a success keeps the address's count";
  EXPECT_EQ(folder.LogLines().filter(QStringLiteral("网站登录失败")).size(), TLogFile::RepeatLines);

  // Ten minutes after the last failure nothing waits any more.
  now += LoginThrottle::WindowMs;
  EXPECT_EQ(server->Throttle().DelayMs("li", "127.0.0.1"), 0);
  EXPECT_EQ(Login("wang", WangPassword).Body, "Default.htm");

  // A minute on, the next failure's line says how many were left out.
  Clock::SetFixed(QDateTime(web_seed::Today, QTime(10, 1)));
  EXPECT_EQ(Login("nobody", "x").Body, "201");
  const QStringList lines = folder.LogLines().filter(QStringLiteral("网站登录失败"));
  ASSERT_EQ(lines.size(), TLogFile::RepeatLines + 1);
  // Twenty failures were reported and RepeatLines of them written, so the difference is the number
  // left out. The successful logins in between do not count.
  EXPECT_TRUE(lines.last().contains(QString::number(20 - TLogFile::RepeatLines))) << lines.last().toStdString();
}

// A server that keeps the delay each answer was to wait, per client address,
// and answers at once: the delays are checked, not waited for.
class DelayKeepingServer : public THttpServerLabs {
public:
  using THttpServerLabs::THttpServerLabs;
  // Gives -1 for an address that has sent nothing, so a request that never arrived cannot be
  // mistaken for one with a delay of 0.
  qint64 LastDelay(const QString& address)
  {
    std::lock_guard guard(lock_);
    return delays_.value(address, -1);
  }

protected:
  void CommandGet(THttpRequest& request, THttpResponse& response) override
  {
    // The base class has to run first, since it is what sets DelayMs. The value is then kept and
    // set to 0, so the tests can check delays of many seconds without sitting through them.
    THttpServerLabs::CommandGet(request, response);
    {
      // Requests may be handled on several threads while the test reads through LastDelay. The
      // inner block holds the lock just for the store.
      std::lock_guard guard(lock_);
      delays_[request.PeerAddress] = response.DelayMs;
    }
    response.DelayMs = 0;
  }

private:
  std::mutex lock_;
  QHash<QString, qint64> delays_;
};

class FreshAddressTest : public ApplyTest {
protected:
  void SetUp() override
  {
    ApplyTest::SetUp();
    // Kept under its own type, because LastDelay is not part of the ordinary server.
    keeping = StartServerOf<DelayKeepingServer>();
  }
  THttpAnswer LoginFrom(const QString& address, const QString& user, const QString& password)
  {
    THttpProbe from = probe;
    from.SourceHost = address;
    return from.Post("/AuthorizeUser", "seed=0.25&Username=" + Escaped(user) + "&Password=" + Escaped(password));
  }
  DelayKeepingServer* keeping = nullptr;
};

TEST_F(FreshAddressTest, TheTeachersLoginFromAFreshAddressIsAnsweredAtOnceAfterGuessesElsewhere)
{
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(LoginFrom("127.0.7.7", "wang", "guess" + QString::number(i)).Body, "202");
  // Five failures without waiting, then 1000, 2000, 4000 and 8000 ms for the sixth to the ninth
  // try; the tenth doubles once more. Ten failures stay below the limit of twenty for an address,
  // so this is the name's delay alone.
  EXPECT_EQ(keeping->LastDelay("127.0.7.7"), 8000) << "the guesser's ninth try waited";
  EXPECT_EQ(LoginFrom("127.0.7.7", "wang", "guess9").Body, "202");
  EXPECT_EQ(keeping->LastDelay("127.0.7.7"), 16000) << "and the tenth longer";

  // The same name right after ten failures, but from an address without any. A count kept by name
  // alone would have made the teacher wait here.
  const THttpAnswer teacher = LoginFrom("127.0.7.99", "wang", WangPassword);
  EXPECT_EQ(teacher.Body, "Default.htm");
  EXPECT_EQ(keeping->LastDelay("127.0.7.99"), 0) << "answered at once at her own desk";
}

} // namespace
