#pragma once
// What every benchmark here needs: the rounds asked for on the command line,
// the milliseconds since a timer started, and the spread of the rounds' times.
#include <QElapsedTimer>
#include <algorithm>
#include <cstdlib>
#include <vector>

// The first argument as a count of rounds (at least one), or the fallback.
inline int Rounds(int argc, char** argv, int fallback) { return argc > 1 ? std::max(1, std::atoi(argv[1])) : fallback; }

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
