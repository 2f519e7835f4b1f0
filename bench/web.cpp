// Requests per second for the web site's answers side by side with nginx
// serving the same bytes as static files, measured by wrk, for these cases in
// one run: the home page with 200 arrangements in this week, over 20
// connections that each carry one request ("Connection: close") and kept
// alive over 6 connections (a browser's share) and over 20; the home page of a
// logged-in teacher; the same bytes as a static file of the server's web
// folder; the stylesheet and a picture of the site, each way; the logged-in
// application page, each way; 200 arrangements with 50,000 older ones. Other
// work on the machine moves both rates, so the program, nginx and wrk each run
// on cores of their own (two each; --cpus SERVER:NGINX:WRK, e.g.
// 2,3:4,5:6,7, or --cpus none), the cases take turns over three rounds (the
// older arrangements are added for their case and removed after it), each case
// keeps its best round, the load average is printed beside each, and so is the
// processor time per request of each server, which the load moves less. The
// older arrangements are compared once more in pairs of short runs back to
// back, the page without them and with them, which meet the same load.
// Needs wrk and nginx; scripts/bench_web.sh installs them and runs this.
//   bench_web [seconds per measurement] [--cpus S:N:W]
// For a profile, the server alone with the same data, until it is ended
// (prints its port and a logged-in cookie):
//   bench_web --serve
#include "BenchTimes.h"
#include "BenchWebSite.h"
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
#include <sched.h>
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

// The cores one of the three runs on; empty: wherever the system puts it.
struct TCpus {
  QList<int> Server, Nginx, Wrk;
};

QList<int> CpuList(const QString& text)
{
  QList<int> cpus;
  for (const QString& n : text.split(',', Qt::SkipEmptyParts))
    cpus << n.toInt();
  return cpus;
}

void PinTo(const QList<int>& cpus)
{
  if (cpus.isEmpty())
    return;
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int cpu : cpus)
    CPU_SET(cpu, &set);
  sched_setaffinity(0, sizeof set, &set);
}

// A child process started on its cores, before it runs a line of its own.
void StartPinned(QProcess& p, const QString& program, const QStringList& args, const QList<int>& cpus)
{
  p.setChildProcessModifier([cpus] { PinTo(cpus); });
  p.start(program, args);
}

struct TLoad {
  int connections = 20;
  bool keepAlive = false;
};

TRun RunWrk(const QString& wrk, const TCpus& cpus, int seconds, const QString& url, qint64 serverPid, bool nginx,
            const QByteArray& cookie = {}, TLoad load = {})
{
  const int threads = std::min(load.connections, cpus.Wrk.isEmpty() ? 4 : int(cpus.Wrk.size()));
  QStringList args = {"-t", QString::number(threads),          "-c", QString::number(load.connections),
                      "-d", QStringLiteral("%1s").arg(seconds)};
  if (!load.keepAlive)
    args << "-H"
         << "Connection: close";
  if (!cookie.isEmpty())
    args << "-H" << QString::fromLatin1("Cookie: " + cookie);
  args << url;
  QProcess p;
  const double cpuBefore = CpuSeconds(serverPid, nginx);
  StartPinned(p, wrk, args, cpus.Wrk);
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
  TLoad load;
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

// The option's value ("--cpus 2,3:4,5:6,7"), or the fallback.
QString Option(int argc, char** argv, const char* name, const QString& fallback)
{
  for (int i = 1; i + 1 < argc; ++i)
    if (qstrcmp(argv[i], name) == 0)
      return QString::fromLocal8Bit(argv[i + 1]);
  return fallback;
}

bool Flag(int argc, char** argv, const char* name)
{
  for (int i = 1; i < argc; ++i)
    if (qstrcmp(argv[i], name) == 0)
      return true;
  return false;
}

} // namespace

int main(int argc, char** argv)
{
  // Pinned before any thread is made, so that every thread of the server
  // stays on its cores.
  TCpus cpus;
  const QString pinning = Option(argc, argv, "--cpus", sysconf(_SC_NPROCESSORS_ONLN) >= 8 ? "2,3:4,5:6,7" : "none");
  if (pinning != QLatin1String("none")) {
    const QStringList parts = pinning.split(':');
    cpus = {CpuList(parts.value(0)), CpuList(parts.value(1)), CpuList(parts.value(2))};
  }
  PinTo(cpus.Server);
  QCoreApplication app(argc, argv);
  const int seconds = Rounds(argc, argv, 5);
  const bool serveOnly = Flag(argc, argv, "--serve");
  const QString wrk = QStandardPaths::findExecutable("wrk");
  QString nginx = QStandardPaths::findExecutable("nginx");
  if (nginx.isEmpty() && QFile::exists("/usr/sbin/nginx"))
    nginx = "/usr/sbin/nginx";
  if (!serveOnly && (wrk.isEmpty() || nginx.isEmpty())) {
    std::fprintf(stderr, "bench_web needs wrk and nginx (scripts/bench_web.sh installs them)\n");
    return 2;
  }

  TempProgramFolder folder;
  TestLog log(folder);
  QDir(folder.Path()).mkpath("Web/Template/Default");
  // The site's own stylesheet and a picture of its navigation bar.
  const QString site = QString::fromLocal8Bit(VELTRANO_PROGRAM_DIR "/Web/Template/Default/");
  const QStringList siteFiles = {"style.css", "ApplyExperiment.gif"};
  for (const QString& name : siteFiles)
    if (!QFile::copy(site + name, folder.File("Web/Template/Default/" + name))) {
      std::fprintf(stderr, "%s is missing (the build lays it out)\n", qPrintable(site + name));
      return 1;
    }
  TBenchWebSite website(folder, Seed);
  TDBVeltrano& main = website.Main();
  THttpServerLabs& server = website.Server();
  THttpProbe probe;
  probe.Port = website.Start();
  if (probe.Port == 0)
    return 1;
  auto session = server.Sessions().Create();
  session->Locked([](QMap<QString, QString>& values) {
    values.insert("Status", "Online");
    values.insert("StaffName", "教师1");
    values.insert("StaffID", "1");
  });
  const QByteArray cookie = "IDHTTPSESSIONID=" + session->ID().toLatin1();
  if (serveOnly) {
    std::printf("port %d\ncookie %s\n", probe.Port, cookie.constData());
    std::fflush(stdout);
    return app.exec();
  }

  // nginx over a folder of its own, on its own cores, keeping connections
  // alive as long as the client does.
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
  confFile.write(QStringLiteral("%1worker_processes %5;\ndaemon off;\npid %2/nginx.pid;\nerror_log %2/error.log;\n"
                                "events { worker_connections 1024; }\n"
                                "http { access_log off; keepalive_timeout 65; keepalive_requests 100000000; "
                                "default_type text/html;\n"
                                "  types { text/css css; image/gif gif; }\n"
                                "  server { listen 127.0.0.1:%3; root %4; } }\n")
                     .arg(geteuid() == 0 ? "user root;\n" : "", folder.File("nginx"), QString::number(nginxPort), www,
                          cpus.Nginx.isEmpty() ? QStringLiteral("auto") : QString::number(cpus.Nginx.size()))
                     .toUtf8());
  confFile.close();
  place("probe.html", "ok");
  QProcess web;
  StartPinned(web, nginx, {"-p", folder.File("nginx"), "-c", conf}, cpus.Nginx);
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
  const TLoad closeEach{20, false}, browser{6, true}, kept20{20, true};
  const TCase cases[] = {
      {"home page, 20 x one request", "/", "home.html", {}, closeEach},
      {"home page, kept alive, 6", "/", "home.html", {}, browser},
      {"home page, kept alive, 20", "/", "home.html", {}, kept20},
      {"logged-in home page", "/", "logged-in.html", cookie, closeEach},
      {"(same bytes, server's static file)", "/bench-home.htm", "home.html", {}, closeEach},
      {"style.css, 20 x one request", "/style.css", "style.css", {}, closeEach},
      {"style.css, kept alive, 6", "/style.css", "style.css", {}, browser},
      {"a gif, 20 x one request", "/ApplyExperiment.gif", "ApplyExperiment.gif", {}, closeEach},
      {"a gif, kept alive, 6", "/ApplyExperiment.gif", "ApplyExperiment.gif", {}, browser},
      {"application page, 20 x one", "/ApplyExperiment.htm", "apply.html", cookie, closeEach},
      {"application page, kept alive, 6", "/ApplyExperiment.htm", "apply.html", cookie, browser},
      {"with 50,000 older arrangements", "/", "older.html", {}, closeEach, true},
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
  const auto cores = [](const QList<int>& list) {
    QStringList names;
    for (int cpu : list)
      names << QString::number(cpu);
    return list.isEmpty() ? QStringLiteral("any") : names.join(',');
  };
  std::printf("wrk: %d s per run, best of three rounds; cores: this server %s, nginx %s, wrk %s\n", seconds,
              qPrintable(cores(cpus.Server)), qPrintable(cores(cpus.Nginx)), qPrintable(cores(cpus.Wrk)));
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
        // The page is made afresh and the caches warm.
        RunWrk(wrk, cpus, 1, ours, ourPid, false, c.cookie, c.load);
        RunWrk(wrk, cpus, 1, theirs, theirPid, true, {}, c.load);
      }
      const QString load = LoadAverage();
      const TRun run = RunWrk(wrk, cpus, seconds, ours, ourPid, false, c.cookie, c.load);
      if (run.rate > b.ours.rate)
        b.load = load;
      Keep(b.ours, run);
      Keep(b.theirs, RunWrk(wrk, cpus, seconds, theirs, theirPid, true, {}, c.load));
      ok = ok && b.ours.rate > 0 && b.theirs.rate > 0;
      if (c.older)
        RemoveOlder(main);
    }
  }
  std::printf("%-36s %12s %12s %7s %9s %9s %7s  %s\n", "case", "veltrano/s", "nginx/s", "ratio", "us/req", "nginx us",
              "cpu x", "load average (1, 5, 15 min)");
  for (size_t i = 0; i < std::size(cases); ++i) {
    const TBest& b = best[i];
    std::printf("%-36s %12.0f %12.0f %7.3f %9.1f %9.1f %7.2f  %s\n", cases[i].name, b.ours.rate, b.theirs.rate,
                b.theirs.rate > 0 ? b.ours.rate / b.theirs.rate : 0.0, b.ours.cpuUs, b.theirs.cpuUs,
                b.theirs.cpuUs > 0 ? b.ours.cpuUs / b.theirs.cpuUs : 0.0, qPrintable(b.load));
  }
  // The older arrangements' own comparison, in pairs run back to back (the
  // page without them, then with them), so that each pair meets the same load;
  // the median of the pairs' ratios.
  std::vector<double> pairs;
  const QString home = QStringLiteral("http://127.0.0.1:%1/").arg(probe.Port);
  for (int pair = 0; pair < 6; ++pair) {
    RunWrk(wrk, cpus, 1, home, ourPid, false);
    const double without = RunWrk(wrk, cpus, 2, home, ourPid, false).rate;
    SeedOlder(main);
    RunWrk(wrk, cpus, 1, home, ourPid, false);
    const double with = RunWrk(wrk, cpus, 2, home, ourPid, false).rate;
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
  std::printf("goals: every case >= 1.0 x nginx's rate; processor time per request (cpu x) <= 1.2 x nginx's for the "
              "home page and a static file kept alive\n");
  web.terminate();
  web.waitForFinished(5000);
  server.Stop();
  DataModule::PageGenerator = nullptr;
  DataModule::MainDB = nullptr;
  DataModule::MiscDB = nullptr;
  return ok ? 0 : 1;
}
