// Requests per second for the web site's home page with 200 arrangements in
// the week, over 20 concurrent connections that each carry one request, side
// by side with nginx serving the same bytes as a static file. Needs ab
// (apache2-utils) and nginx; scripts/bench_web.sh installs them and runs this.
//   bench_web [requests]
#include "BenchTimes.h"
#include "Clock.h"
#include "HttpProbe.h"
#include "SQLite3Utils.h"
#include "SharedState.h"
#include "TDBMisc.h"
#include "TDBVeltrano.h"
#include "THttpServerLabs.h"
#include "TWebService.h"
#include "TempProgramFolder.h"
#include "TestLog.h"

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

// ab's requests per second, or 0 when it failed or any request failed.
double RunAb(const QString& ab, int requests, const QString& url, qint64* length)
{
  QProcess p;
  p.start(ab, {"-q", "-n", QString::number(requests), "-c", "20", url});
  p.waitForFinished(600000);
  const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
  const auto rps = QRegularExpression(R"(Requests per second:\s+([\d.]+))").match(out);
  const auto failed = QRegularExpression(R"(Failed requests:\s+(\d+))").match(out);
  const auto doc = QRegularExpression(R"(Document Length:\s+(\d+))").match(out);
  if (!rps.hasMatch() || !failed.hasMatch() || failed.captured(1).toInt() != 0) {
    std::fprintf(stderr, "ab failed for %s:\n%s\n%s\n", qPrintable(url), qPrintable(out),
                 qPrintable(QString::fromLocal8Bit(p.readAllStandardError())));
    return 0;
  }
  if (length)
    *length = doc.captured(1).toLongLong();
  return rps.captured(1).toDouble();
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

} // namespace

int main(int argc, char** argv)
{
  QCoreApplication app(argc, argv);
  const int requests = Rounds(argc, argv, 20000);
  const QString ab = QStandardPaths::findExecutable("ab");
  QString nginx = QStandardPaths::findExecutable("nginx");
  if (nginx.isEmpty() && QFile::exists("/usr/sbin/nginx"))
    nginx = "/usr/sbin/nginx";
  if (ab.isEmpty() || nginx.isEmpty()) {
    std::fprintf(stderr, "bench_web needs ab and nginx (scripts/bench_web.sh installs them)\n");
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
  const QByteArray home = probe.Get("/").Body;

  // nginx over the same bytes, closing every connection.
  const QString www = folder.File("nginx/www");
  QDir().mkpath(www);
  QFile page(www + "/index.html");
  page.open(QIODevice::WriteOnly);
  page.write(home);
  page.close();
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
  QProcess web;
  web.start(nginx, {"-p", folder.File("nginx"), "-c", conf});
  if (!web.waitForStarted(5000)) {
    std::fprintf(stderr, "nginx did not start\n");
    return 1;
  }
  THttpProbe nginxProbe;
  nginxProbe.Port = nginxPort;
  for (int i = 0; i < 100 && nginxProbe.Get("/index.html").Status != 200; ++i)
    QThread::msleep(50);

  // Warm both, then alternate two rounds and keep each side's best.
  qint64 ourLength = 0, nginxLength = 0;
  RunAb(ab, 500, QStringLiteral("http://127.0.0.1:%1/").arg(probe.Port), nullptr);
  RunAb(ab, 500, QStringLiteral("http://127.0.0.1:%1/index.html").arg(nginxPort), nullptr);
  double ours = 0, theirs = 0;
  for (int round = 0; round < 2; ++round) {
    ours = std::max(ours, RunAb(ab, requests, QStringLiteral("http://127.0.0.1:%1/").arg(probe.Port), &ourLength));
    theirs = std::max(
        theirs, RunAb(ab, requests, QStringLiteral("http://127.0.0.1:%1/index.html").arg(nginxPort), &nginxLength));
  }
  web.terminate();
  web.waitForFinished(5000);
  server.Stop();
  DataModule::PageGenerator = nullptr;
  DataModule::MainDB = nullptr;
  DataModule::MiscDB = nullptr;

  std::printf("home page: %lld bytes (nginx file %lld bytes), %d requests, 20 concurrent, one request per connection\n",
              ourLength, nginxLength, requests);
  std::printf("veltrano: %.0f requests/s\nnginx:    %.0f requests/s\nratio:    %.2f (goal 0.70)\n", ours, theirs,
              theirs > 0 ? ours / theirs : 0.0);
  return ours > 0 && theirs > 0 ? 0 : 1;
}
