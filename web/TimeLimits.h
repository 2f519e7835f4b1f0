#pragma once
// The time limits of the connections that one worker thread serves, kept by
// one timer set for the earliest of them. A new limit is almost always the
// latest (the same phases with the same times), so setting one costs no call
// into the kernel, and a connection that ends leaves the timer as it is: when
// it rings for a limit that has moved on, it is set again for the earliest
// one still running. Touched only on the worker's thread.
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <functional>
#include <vector>

class TimeLimits {
public:
  using Clock = std::chrono::steady_clock;

  // What has a limit: a connection derives from it.
  struct TEntry {
    Clock::time_point Deadline = Clock::time_point::max();
    size_t Slot = 0;
    bool Listed = false;
  };
  // An entry whose limit has passed; it is out of the list already.
  using TExpired = std::function<void(TEntry&)>;

  TimeLimits(boost::asio::io_context& io, TExpired expired) : timer_(io), expired_(std::move(expired)) {}

  // The entry's limit is this long from now.
  void Set(TEntry& entry, Clock::duration after) { SetAt(entry, Clock::now() + after); }
  // The entry's limit is at this time.
  void SetAt(TEntry& entry, Clock::time_point deadline);
  // No limit runs for the entry until the next Set.
  void Pause(TEntry& entry) { entry.Deadline = Clock::time_point::max(); }
  void Remove(TEntry& entry);
  // The timer is cancelled and never set again.
  void Stop();

private:
  void Arm(Clock::time_point at);
  void Ring();

  boost::asio::steady_timer timer_;
  TExpired expired_;
  Clock::time_point armedFor_ = Clock::time_point::max();
  std::vector<TEntry*> listed_;
  bool stopped_ = false;
};
