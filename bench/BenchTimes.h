#pragma once
// What every benchmark here needs: the rounds asked for on the command line,
// the milliseconds since a timer started, the spread of the rounds' times and
// the machine's load beside them.
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

// The first argument as a count of rounds (at least one), or the fallback
// when there is none or it is an option ("--rows 100000").
inline int Rounds(int argc, char** argv, int fallback)
{
  return argc > 1 && argv[1][0] != '-' ? std::max(1, std::atoi(argv[1])) : fallback;
}

inline double ElapsedMs(const QElapsedTimer& timer) { return double(timer.nsecsElapsed()) / 1e6; }

struct TSpread {
  double min = 0;
  double median = 0;
  double max = 0;
};

inline TSpread Spread(std::vector<double> ms)
{
  if (ms.empty())
    return {};
  std::sort(ms.begin(), ms.end());
  return {ms.front(), ms[ms.size() / 2], ms.back()};
}

// The load averages of the last 1, 5 and 15 minutes, as the kernel gives them;
// a figure measured beside a high load is not one to hold against a goal.
inline QString LoadAverage()
{
  QFile file(QStringLiteral("/proc/loadavg"));
  return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(' ', 0, 2)
                                        : QStringLiteral("unknown");
}

// Times step over the rounds and prints the median, the fastest and the
// slowest round with the load.
inline void ReportRounds(const char* what, int rounds, const std::function<void()>& step)
{
  std::vector<double> ms;
  ms.reserve(size_t(rounds));
  for (int i = 0; i < rounds; ++i) {
    QElapsedTimer timer;
    timer.start();
    step();
    ms.push_back(ElapsedMs(timer));
  }
  const TSpread spread = Spread(ms);
  std::printf("  %-44s median %9.3f ms   min %9.3f ms   max %9.3f ms   (%d rounds, load %s)\n", what, spread.median,
              spread.min, spread.max, rounds, qPrintable(LoadAverage()));
}
