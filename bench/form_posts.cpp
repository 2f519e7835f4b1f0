// What a posted body of text that GBK cannot hold costs the server: 128 KiB
// of bytes above 0x7F (each reads as a character U+0080 to U+00FF, most of
// which GBK lacks) posted to /About.htm, a page that takes no form, and to
// the catalogue's search, which decodes it; the same length of ASCII beside
// them. Each case is posted over a fresh connection, ten rounds; the best,
// the median and the worst are printed with the load average beside them.
// The goal: every answer within 50 ms.
//   build/bench/bench_form_posts [rounds]
#include "BenchTimes.h"
#include "EscapeDecoder.h"
#include "HttpProbe.h"
#include "TDBMisc.h"
#include "TDBVeltrano.h"
#include "THttpServerLabs.h"
#include "TWebService.h"
#include "TempProgramFolder.h"
#include "TestLog.h"
#include "WebSharedState.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char** argv)
{
  QCoreApplication app(argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const int rounds = Rounds(argc, argv, 10);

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
  probe.TimeoutMs = 60000;

  constexpr qsizetype Size = 128 * 1024;
  const QByteArray outside = "Grade=0&Keyword=" + QByteArray(Size, '\x80');
  const QByteArray ascii = "Grade=0&Keyword=" + QByteArray(Size, 'a');
  struct TCase {
    const char* name;
    QByteArray target;
    const QByteArray& body;
  };
  const TCase cases[] = {
      {"outside GBK to /About.htm", "/About.htm", outside},
      {"outside GBK to /Get_InstrumentInOut", "/Get_InstrumentInOut", outside},
      {"ASCII to /About.htm", "/About.htm", ascii},
      {"ASCII to /Get_InstrumentInOut", "/Get_InstrumentInOut", ascii},
  };
  bool met = true;
  for (const TCase& c : cases) {
    std::vector<double> ms;
    for (int round = 0; round < rounds; ++round) {
      QElapsedTimer timer;
      timer.start();
      const THttpAnswer a = probe.Post(c.target, c.body);
      ms.push_back(ElapsedMs(timer));
      if (a.Status != 200)
        met = false;
    }
    const TSpread spread = Spread(ms);
    met = met && spread.median < 50;
    std::printf("%-40s best %7.2f ms, median %7.2f ms, worst %7.2f ms  (load %s)\n", c.name, spread.min, spread.median,
                spread.max, qPrintable(LoadAverage()));
  }

  // The decoder alone: the check of a GBK form over the same text.
  const QString text = EscapeDecoder::Decode(QByteArray(Size, '\x80'));
  QElapsedTimer timer;
  timer.start();
  bool any = false;
  for (int i = 0; i < rounds; ++i)
    any = EscapeDecoder::HasGbkForm(text) || any;
  std::printf("HasGbkForm over %lld characters outside GBK: %.3f ms each%s  (load %s)\n", static_cast<long long>(Size),
              ElapsedMs(timer) / rounds, any ? " (wrong answer)" : "", qPrintable(LoadAverage()));
  server.Stop();
  std::printf("goal (median answer under 50 ms): %s\n", met ? "met" : "NOT met");
  return met ? 0 : 1;
}
