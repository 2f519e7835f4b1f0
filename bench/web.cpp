// Requests per second for the web site's home page side by side with nginx
// serving the same bytes as a static file, measured by wrk over 20
// connections that each carry one request ("Connection: close"), for these
// cases in one run: 200 arrangements in this week; the home page of a
// logged-in teacher; the same bytes as a static file of the server's web
// folder; 200 arrangements with 50,000 older ones. Other work on the machine
// moves both rates, so the cases take turns over three rounds (the older
// arrangements are added for their case and removed after it), each case
// keeps its best round, the load average is printed beside each, and so is
// the processor time per request of each server, which the load moves less.
// The older arrangements are compared once more in pairs of short runs back
// to back, the page without them and with them, which meet the same load.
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

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <unistd.h>

namespace {

struct TRun {
  double rate = 0;  // requests per second, 0 when wrk failed or any answer was not 2xx
  double cpuUs = 0; // the server's processor time per request
};

// Processor seconds used so far by a process, with its children still
// running (nginx's workers) or without (this one's wrk).
double CpuSeconds(qint64 pid, bool children)
{
  const auto ticks = double(sysconf(_SC_CLK_TCK));
  double total = 0;
  for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile stat("/proc/" + entry + "/stat");
    if (!stat.open(QIODevice::ReadOnly))
      continue;
    const QByteArray line = stat.readAll();
    // After the name in parentheses: state, ppid, ... utime is field 14, stime 15.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
      continue;
    if (entry.toLongLong() == pid || (children && fields[1].toLongLong() == pid))
      total += (fields[11].toDouble() + fields[12].toDouble()) / ticks;
  }
  return total;
}

TRun RunWrk(const QString& wrk, int seconds, const QString& url, qint64 serverPid, bool nginx,
            const QByteArray& cookie = {})
{
  QStringList args = {"-t", "4", "-c", "20", "-d", QStringLiteral("%1s").arg(seconds), "-H", "Connection: close"};
  if (!cookie.isEmpty())
    args << "-H" << QString::fromLatin1("Cookie: " + cookie);
  args << url;
  QProcess p;
  const double cpuBefore = CpuSeconds(serverPid, nginx);
  p.start(wrk, args);
  p.waitForFinished((seconds + 60) * 1000);
  const double cpu = CpuSeconds(serverPid, nginx) - cpuBefore;
  const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
  const auto rps = QRegularExpression(R"(Requests/sec:\s+([\d.]+))").match(out);
  const auto requests = QRegularExpression(R"((\d+) requests in)").match(out);
  if (!rps.hasMatch() || !requests.hasMatch() || out.contains("Non-2xx")) {
    std::fprintf(stderr, "wrk failed for %s:\n%s\n%s\n", qPrintable(url), qPrintable(out),
                 qPrintable(QString::fromLocal8Bit(p.readAllStandardError())));
    return {};
  }
  return {rps.captured(1).toDouble(), cpu * 1e6 / std::max(1.0, requests.captured(1).toDouble())};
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

void RemoveOlder(TDBVeltrano& db)
{
  const QDate today = Clock::Today();
  db.ExecSQL("delete from ArrangeExperiment where ExperimentDate < ?",
             {QDateToJulianDay(today.addDays(-(today.dayOfWeek() % 7)))});
}

struct TCase {
  const char* name;
  QString path;      // ours
  QString file;      // nginx's copy of the same bytes
  QByteArray cookie; // logged in
  bool older = false;
};

struct TBest {
  TRun ours, theirs; // the best round of each
  QString load;      // the load average at the best round of ours
};

void Keep(TRun& best, const TRun& run)
{
  if (run.rate > best.rate)
    best = run;
}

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

  // The server's own ceiling: the same bytes as a static file of its web
  // folder, no page work at all.
  {
    QFile file(folder.File("Web/bench-home.htm"));
    file.open(QIODevice::WriteOnly);
    file.write(probe.Get("/").Body);
  }
  const TCase cases[] = {
      {"200 arrangements this week", "/", "home.html", {}},
      {"logged-in home page", "/", "logged-in.html", cookie},
      {"(same bytes, server's static file)", "/bench-home.htm", "home.html", {}},
      {"with 50,000 older arrangements", "/", "older.html", {}, true},
  };
  const qint64 ourPid = QCoreApplication::applicationPid();
  const qint64 theirPid = web.processId();
  for (const TCase& c : cases) {
    if (c.older)
      SeedOlder(main);
    place(c.file, c.cookie.isEmpty() ? probe.Get(c.path.toLatin1()).Body
                                     : probe.Get(c.path.toLatin1(), {{"Cookie", c.cookie}}).Body);
    if (c.older)
      RemoveOlder(main);
  }
  std::printf("wrk: 20 connections, 4 threads, %d s per run, one request per connection; best of three rounds\n",
              seconds);
  bool ok = true;
  TBest best[std::size(cases)];
  for (int round = 0; round < 3; ++round) {
    for (size_t i = 0; i < std::size(cases); ++i) {
      const TCase& c = cases[i];
      TBest& b = best[i];
      if (c.older)
        SeedOlder(main);
      const QString ours = QStringLiteral("http://127.0.0.1:%1%2").arg(probe.Port).arg(c.path);
      const QString theirs = QStringLiteral("http://127.0.0.1:%1/%2").arg(nginxPort).arg(c.file);
      if (round == 0 || c.older) {
        RunWrk(wrk, 1, ours, ourPid, false, c.cookie); // the page is made afresh and the caches warm
        RunWrk(wrk, 1, theirs, theirPid, true);
      }
      const QString load = LoadAverage();
      const TRun run = RunWrk(wrk, seconds, ours, ourPid, false, c.cookie);
      if (run.rate > b.ours.rate)
        b.load = load;
      Keep(b.ours, run);
      Keep(b.theirs, RunWrk(wrk, seconds, theirs, theirPid, true));
      ok = ok && b.ours.rate > 0 && b.theirs.rate > 0;
      if (c.older)
        RemoveOlder(main);
    }
  }
  std::printf("%-34s %12s %12s %7s %9s %9s  %s\n", "case", "veltrano/s", "nginx/s", "ratio", "us/req", "nginx us",
              "load average (1, 5, 15 min)");
  for (size_t i = 0; i < std::size(cases); ++i) {
    const TBest& b = best[i];
    std::printf("%-34s %12.0f %12.0f %7.3f %9.1f %9.1f  %s\n", cases[i].name, b.ours.rate, b.theirs.rate,
                b.theirs.rate > 0 ? b.ours.rate / b.theirs.rate : 0.0, b.ours.cpuUs, b.theirs.cpuUs,
                qPrintable(b.load));
  }
  // The older arrangements' own comparison, in pairs run back to back (the
  // page without them, then with them), so that each pair meets the same load;
  // the median of the pairs' ratios.
  std::vector<double> pairs;
  const QString home = QStringLiteral("http://127.0.0.1:%1/").arg(probe.Port);
  for (int pair = 0; pair < 6; ++pair) {
    RunWrk(wrk, 1, home, ourPid, false);
    const double without = RunWrk(wrk, 2, home, ourPid, false).rate;
    SeedOlder(main);
    RunWrk(wrk, 1, home, ourPid, false);
    const double with = RunWrk(wrk, 2, home, ourPid, false).rate;
    RemoveOlder(main);
    if (without > 0 && with > 0)
      pairs.push_back(with / without);
  }
  std::sort(pairs.begin(), pairs.end());
  if (!pairs.empty())
    std::printf(
        "with 50,000 older arrangements: %.3f of the rate without them, the median of %d pairs run back to back "
        "(%.3f to %.3f; goal: within 10 %%)\n",
        pairs[pairs.size() / 2], int(pairs.size()), pairs.front(), pairs.back());
  std::printf("goals: anonymous home page >= 0.70 x nginx; logged-in >= 0.30 x nginx\n");
  web.terminate();
  web.waitForFinished(5000);
  server.Stop();
  DataModule::PageGenerator = nullptr;
  DataModule::MainDB = nullptr;
  DataModule::MiscDB = nullptr;
  return ok ? 0 : 1;
}
