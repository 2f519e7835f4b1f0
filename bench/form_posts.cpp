// What a posted body of text that GBK cannot hold costs the server: bytes
// above 0x7F (each reads as a character U+0080 to U+00FF, most of which GBK
// lacks) posted to /About.htm, a page that takes no form, and to the
// catalogue's search, which decodes it: 128 KiB, which the server refuses by
// its length (413), and 60 KiB, about all that a form may hold, decoded; the
// same length of ASCII beside them. Each case is posted over a fresh connection, ten rounds; the best,
// the median and the worst are printed with the load average beside them.
// The goal: every answer within 50 ms.
//   build/bench/bench_form_posts [rounds]
#include "BenchTimes.h"
#include "BenchWebSite.h"
#include "EscapeDecoder.h"
#include "HttpProbe.h"
#include "TempProgramFolder.h"
#include "TestLog.h"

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
  TBenchWebSite site(folder);
  THttpProbe probe;
  probe.Port = site.Start();
  if (probe.Port == 0)
    return 1;
  probe.TimeoutMs = 60000;

  constexpr qsizetype Size = 128 * 1024;
  constexpr qsizetype FormSize = 60 * 1024;
  const QByteArray outside = "Grade=0&Keyword=" + QByteArray(Size, '\x80');
  const QByteArray outsideForm = "Grade=0&Keyword=" + QByteArray(FormSize, '\x80');
  const QByteArray asciiForm = "Grade=0&Keyword=" + QByteArray(FormSize, 'a');
  struct TCase {
    const char* name;
    QByteArray target;
    const QByteArray& body;
    int status;
  };
  const TCase cases[] = {
      {"128 KiB outside GBK to /About.htm", "/About.htm", outside, 413},
      {"128 KiB outside GBK to /Get_InstrumentInOut", "/Get_InstrumentInOut", outside, 413},
      {"60 KiB outside GBK to /About.htm", "/About.htm", outsideForm, 200},
      {"60 KiB outside GBK to /Get_InstrumentInOut", "/Get_InstrumentInOut", outsideForm, 200},
      {"60 KiB ASCII to /About.htm", "/About.htm", asciiForm, 200},
      {"60 KiB ASCII to /Get_InstrumentInOut", "/Get_InstrumentInOut", asciiForm, 200},
  };
  bool met = true;
  for (const TCase& c : cases) {
    std::vector<double> ms;
    for (int round = 0; round < rounds; ++round) {
      QElapsedTimer timer;
      timer.start();
      const THttpAnswer a = probe.Post(c.target, c.body);
      ms.push_back(ElapsedMs(timer));
      if (a.Status != c.status)
        met = false;
    }
    const TSpread spread = Spread(ms);
    met = met && spread.median < 50;
    std::printf("%-46s best %7.2f ms, median %7.2f ms, worst %7.2f ms  (load %s)\n", c.name, spread.min, spread.median,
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
  site.Server().Stop();
  std::printf("goal (median answer under 50 ms): %s\n", met ? "met" : "NOT met");
  return met ? 0 : 1;
}
