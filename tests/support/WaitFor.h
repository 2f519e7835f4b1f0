#pragma once
// Polls a condition that another thread or process makes true, for tests that
// cannot wait on a signal of their own.
#include <QElapsedTimer>
#include <QThread>

#include <functional>

// True once the condition holds; false when timeoutMs passed first.
inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000)
{
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > timeoutMs)
      return false;
    QThread::msleep(5);
  }
  return true;
}
