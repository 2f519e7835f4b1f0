/*
 * Keeps the entries in an unordered vector where each knows its slot; SetAt only ever pulls the
 * timer earlier, and Ring expires what is due, then arms for the earliest left.
 */
#include "TimeLimits.h"

void TimeLimits::SetAt(TEntry& entry, Clock::time_point deadline)
{
  entry.Deadline = deadline;
  if (!entry.Listed) {
    entry.Slot = listed_.size();
    listed_.push_back(&entry);
    entry.Listed = true;
  }
  if (entry.Deadline < armedFor_)
    Arm(entry.Deadline);
}

void TimeLimits::Remove(TEntry& entry)
{
  if (!entry.Listed)
    return;
  // Removing slot 0 of three puts entry 2 there; for the last entry this changes nothing.
  listed_[entry.Slot] = listed_.back();
  listed_[entry.Slot]->Slot = entry.Slot;
  listed_.pop_back();
  entry.Listed = false;
}

void TimeLimits::Stop()
{
  // A Ring already queued escapes the cancel, but then cannot arm again.
  stopped_ = true;
  timer_.cancel();
}

void TimeLimits::Arm(Clock::time_point at)
{
  if (stopped_)
    return;
  armedFor_ = at;
  // A wait set earlier ends as cancelled.
  timer_.expires_at(at);
  timer_.async_wait([this](const boost::system::error_code& ec) {
    if (!ec)
      Ring();
  });
}

void TimeLimits::Ring()
{
  // Left at the old time, this would keep later deadlines from arming the timer.
  armedFor_ = Clock::time_point::max();
  const auto now = Clock::now();
  auto next = Clock::time_point::max();
  for (size_t i = 0; i < listed_.size();) {
    TEntry& entry = *listed_[i];
    if (entry.Deadline <= now) {
      Remove(entry); // the last one moves to i
      expired_(entry);
      continue;
    }
    next = std::min(next, entry.Deadline);
    ++i;
  }
  if (next != Clock::time_point::max())
    Arm(next);
}
