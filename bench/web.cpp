// Requests per second for the web site's home page side by side with nginx
// serving the same bytes as a static file, measured by wrk over 20
// connections that each carry one request ("Connection: close"), for three
// cases in one run: 200 arrangements in this week; the same with 50,000 older
// arrangements; the home page of a logged-in teacher. The load average is
// printed beside each case, since other work on the machine moves both rates.
// Needs wrk and nginx; scripts/bench_web.sh installs them and runs this.
//   bench_web [seconds per measurement]
#include "BenchTimes.h"
#include "Clock.h"
#include "HttpProbe.h"
#include "SQLite3Utils.h"
#include "TDBMisc.h"
#include "TDBVeltrano.h"
#include "THttpServerLabs.h"
#include "TWebService.h"
#include "TempProgramFolder.h"
#include "TestLog.h"
#include "WebSharedState.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <cstdio>
#include <unistd.h>

namespace {

// wrk's requests per second, or 0 when it failed or any answer was not 2xx.
double RunWrk(const QString& wrk, int seconds, const QString& url, const QByteArray& cookie = {})
{
  QStringList args = {"-t", "4", "-c", "20", "-d", QStringLiteral("%1s").arg(seconds), "-H", "Connection: close"};
  if (!cookie.isEmpty())
    args << "-H" << QString::fromLatin1("Cookie: " + cookie);
  args << url;
  QProcess p;
  p.start(wrk, args);
  p.waitForFinished((seconds + 60) * 1000);
  const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
  const auto rps = QRegularExpression(R"(Requests/sec:\s+([\d.]+))").match(out);
  if (!rps.hasMatch() || out.contains("Non-2xx")) {
    std::fprintf(stderr, "wrk failed for %s:\n%s\n%s\n", qPrintable(url), qPrintable(out),
                 qPrintable(QString::fromLocal8Bit(p.readAllStandardError())));
    return 0;
  }
  return rps.captured(1).toDouble();
}

QString LoadAverage()
{
  QFile f("/proc/loadavg");
  if (!f.open(QIODevice::ReadOnly))
    return "?";
  return QString::fromLatin1(f.readAll()).section(' ', 0, 2);
}

void Seed(TDBVeltrano& db)
{
  QStringList rows;
  for (int i = 1; i <= 20; ++i) {
    rows << QStringLiteral(
                "insert into Staff(StaffID,StaffType,Username,Password,Name) values(%1,2,'t%1','x','教师%1')")
                .arg(i);
    rows << QStringLiteral("insert into Classes(ClassID,Name,Alias,SubjectTeacherID) values(%1,'初二(%1)班','%1',%1)")
                .arg(i);
    rows << QStringLiteral("insert into Labs(LabID,LabType,Name) values(%1,1,'物理实验室%1')").arg(i);
    rows << QStringLiteral("insert into Experiment(ExperimentID,TypeID,TermID,BookID,Title) "
                           "values(%1,1,3,1,'探究影响滑动摩擦力大小的因素之%1')")
                .arg(i);
  }
  db.ExecSQLList(rows);
  const QDate today = Clock::Today();
  const QDate sunday = today.addDays(-(today.dayOfWeek() % 7));
  for (int i = 0; i < 200; ++i) {
    const double day = QDateToJulianDay(sunday.addDays(i % 7));
    db.ExecSQL("insert into ArrangeExperiment(TypeID,ExperimentID,GradeID,TermID,ClassID,ExperimentDate,Session,LabID,"
               "SubjectTeacherID,StatusID,ArrangeDate) values(?,?,2,3,?,?,?,?,?,?,?)",
               {1 + i % 2, 1 + i % 20, 1 + i % 20, day, 1 + i % 8, i % 5, 1 + i % 20, 1 + i % 4, day});
  }
}

// 50,000 arrangements over the 2,000 days before this week.
void SeedOlder(TDBVeltrano& db)
{
  const QDate today = Clock::Today();
  const double sunday = QDateToJulianDay(today.addDays(-(today.dayOfWeek() % 7)));
  db.ExecSQL("insert into ArrangeExperiment(TypeID,ExperimentID,GradeID,TermID,ClassID,ExperimentDate,Session,LabID,"
             "SubjectTeacherID,StatusID,ArrangeDate) "
             "with recursive n(i) as (select 1 union all select i+1 from n where i<50000) "
             "select 1+i%2,1+i%20,2,3,1+i%20,?-1-(i%2000),1+i%8,i%5,1+i%20,1+i%4,?-1-(i%2000) from n",
             {sunday, sunday});
}

struct TCase {
  const char* name;
  QString path;      // ours
  QString file;      // nginx's copy of the same bytes
  QByteArray cookie; // logged in
};

} // namespace

int main(int argc, char** argv)
{
  QCoreApplication app(argc, argv);
  const int seconds = Rounds(argc, argv, 5);
  const QString wrk = QStandardPaths::findExecutable("wrk");
  QString nginx = QStandardPaths::findExecutable("nginx");
  if (nginx.isEmpty() && QFile::exists("/usr/sbin/nginx"))
    nginx = "/usr/sbin/nginx";
  if (wrk.isEmpty() || nginx.isEmpty()) {
    std::fprintf(stderr, "bench_web needs wrk and nginx (scripts/bench_web.sh installs them)\n");
    return 2;
  }

  TempProgramFolder folder;
  TestLog log(folder);
  QDir(folder.Path()).mkpath("Web/Template/Default");
  TDBMisc misc(folder.File("Database/Misc.db"), folder.Key(), "MutexMisc", 1000);
  misc.CreateTables();
  TDBVeltrano main(folder.File("Database/Veltrano.db"), folder.Key());
  main.CreateTables();
  DataModule::MiscDB = &misc;
  DataModule::MainDB = &main;
  DataModule::SubjectID = 1;
  DataModule::SchoolTypeID = 2;
  Seed(main);
  TWebService pages("Default");
  DataModule::PageGenerator = &pages;
  THttpServerLabs server(true);
  server.SetBinding("127.0.0.1", 0, 3600000);
  if (!server.Start()) {
    std::fprintf(stderr, "the server did not start\n");
    return 1;
  }
  THttpProbe probe;
  probe.Port = server.ActiveBindings().value(0).section(':', -1).toInt();
  auto session = server.Sessions().Create();
  session->Locked([](QMap<QString, QString>& values) {
    values.insert("Status", "Online");
    values.insert("StaffName", "教师1");
    values.insert("StaffID", "1");
  });
  const QByteArray cookie = "IDHTTPSESSIONID=" + session->ID().toLatin1();

  // nginx over a folder of its own, closing every connection.
  const QString www = folder.File("nginx/www");
  QDir().mkpath(www);
  auto place = [&](const QString& name, const QByteArray& bytes) {
    QFile page(www + "/" + name);
    page.open(QIODevice::WriteOnly);
    page.write(bytes);
  };
  const int nginxPort = FreePort();
  const QString conf = folder.File("nginx/nginx.conf");
  QFile confFile(conf);
  confFile.open(QIODevice::WriteOnly);
  confFile.write(QStringLiteral("%1worker_processes auto;\ndaemon off;\npid %2/nginx.pid;\nerror_log %2/error.log;\n"
                                "events { worker_connections 1024; }\n"
                                "http { access_log off; keepalive_timeout 0; default_type text/html;\n"
                                "  server { listen 127.0.0.1:%3; root %4; } }\n")
                     .arg(geteuid() == 0 ? "user root;\n" : "", folder.File("nginx"), QString::number(nginxPort), www)
                     .toUtf8());
  confFile.close();
  place("probe.html", "ok");
  QProcess web;
  web.start(nginx, {"-p", folder.File("nginx"), "-c", conf});
  if (!web.waitForStarted(5000)) {
    std::fprintf(stderr, "nginx did not start\n");
    return 1;
  }
  THttpProbe nginxProbe;
  nginxProbe.Port = nginxPort;
  for (int i = 0; i < 100 && nginxProbe.Get("/probe.html").Status != 200; ++i)
    QThread::msleep(50);

  std::printf("wrk: 20 connections, 4 threads, %d s per run, one request per connection; best of two rounds\n",
              seconds);
  std::printf("%-34s %8s %12s %12s %7s  %s\n", "case", "bytes", "veltrano/s", "nginx/s", "ratio", "load average");
  const TCase cases[] = {
      {"200 arrangements this week", "/", "home.html", {}},
      {"logged-in home page", "/", "logged-in.html", cookie},
      {"with 50,000 older arrangements", "/", "older.html", {}},
  };
  double anonymous = 0;
  bool ok = true;
  for (const TCase& c : cases) {
    if (QString(c.file) == "older.html")
      SeedOlder(main);
    const QByteArray bytes = c.cookie.isEmpty() ? probe.Get(c.path.toLatin1()).Body
                                                : probe.Get(c.path.toLatin1(), {{"Cookie", c.cookie}}).Body;
    place(c.file, bytes);
    const QString ours = QStringLiteral("http://127.0.0.1:%1%2").arg(probe.Port).arg(c.path);
    const QString theirs = QStringLiteral("http://127.0.0.1:%1/%2").arg(nginxPort).arg(c.file);
    const QString loadBefore = LoadAverage();
    RunWrk(wrk, 1, ours, c.cookie);
    RunWrk(wrk, 1, theirs);
    double ourRate = 0, theirRate = 0;
    for (int round = 0; round < 2; ++round) {
      ourRate = std::max(ourRate, RunWrk(wrk, seconds, ours, c.cookie));
      theirRate = std::max(theirRate, RunWrk(wrk, seconds, theirs));
    }
    ok = ok && ourRate > 0 && theirRate > 0;
    if (QString(c.file) == "home.html")
      anonymous = ourRate;
    std::printf("%-34s %8lld %12.0f %12.0f %7.3f  %s -> %s\n", c.name, qint64(bytes.size()), ourRate, theirRate,
                theirRate > 0 ? ourRate / theirRate : 0.0, qPrintable(loadBefore), qPrintable(LoadAverage()));
    if (QString(c.file) == "older.html" && anonymous > 0)
      std::printf("%-34s %.3f of the rate without them (goal: within 10 %%)\n", "", ourRate / anonymous);
    std::fflush(stdout);
  }
  // The server's own ceiling: the same bytes as a static file of its web
  // folder, no page work at all.
  {
    const QByteArray bytes = probe.Get("/").Body;
    QFile file(folder.File("Web/bench-home.htm"));
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    file.close();
    const QString ours = QStringLiteral("http://127.0.0.1:%1/bench-home.htm").arg(probe.Port);
    const QString theirs = QStringLiteral("http://127.0.0.1:%1/older.html").arg(nginxPort);
    const QString loadBefore = LoadAverage();
    double ourRate = 0, theirRate = 0;
    for (int round = 0; round < 2; ++round) {
      ourRate = std::max(ourRate, RunWrk(wrk, seconds, ours));
      theirRate = std::max(theirRate, RunWrk(wrk, seconds, theirs));
    }
    std::printf("%-34s %8lld %12.0f %12.0f %7.3f  %s -> %s\n", "(same bytes, server's static file)",
                qint64(bytes.size()), ourRate, theirRate, theirRate > 0 ? ourRate / theirRate : 0.0,
                qPrintable(loadBefore), qPrintable(LoadAverage()));
  }
  std::printf("goals: anonymous home page >= 0.70 x nginx; logged-in >= 0.30 x nginx\n");
  web.terminate();
  web.waitForFinished(5000);
  server.Stop();
  DataModule::PageGenerator = nullptr;
  DataModule::MainDB = nullptr;
  DataModule::MiscDB = nullptr;
  return ok ? 0 : 1;
}
