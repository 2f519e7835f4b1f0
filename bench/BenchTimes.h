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
#include <ctime>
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

// The processor time this process has used: on a machine busy with other
// work the wall time waits for a core, this does not.
inline double ProcessCpuMs()
{
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Times step over the rounds and prints the median, the fastest and the
// slowest round with the load, and the median processor time.
inline void ReportRounds(const char* what, int rounds, const std::function<void()>& step)
{
  std::vector<double> ms, cpu;
  ms.reserve(size_t(rounds));
  cpu.reserve(size_t(rounds));
  for (int i = 0; i < rounds; ++i) {
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = ProcessCpuMs();
    step();
    cpu.push_back(ProcessCpuMs() - cpuStart);
    ms.push_back(ElapsedMs(timer));
  }
  const TSpread spread = Spread(ms);
  std::printf("  %-44s median %9.3f ms (CPU %8.3f)   min %9.3f ms   max %9.3f ms   (%d rounds, load %s)\n", what,
              spread.median, Spread(cpu).median, spread.min, spread.max, rounds, qPrintable(LoadAverage()));
}
