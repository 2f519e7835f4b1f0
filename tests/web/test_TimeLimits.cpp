// One worker's time limits over a real timer: the order limits end in, a
// limit set again, a paused and a removed one, and the stop. Only lower
// bounds of time are checked, and upper ones far beyond any delay.
#include "TimeLimits.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = TimeLimits::Clock;

struct TNamed : TimeLimits::TEntry {
  explicit TNamed(std::string n) : name(std::move(n)) {}
  std::string name;
  Clock::duration endedAfter{};
};

class TimeLimitsTest : public ::testing::Test {
protected:
  // Runs until nothing is left to wait for, at most ten seconds.
  void Run() { io.run_for(10s); }
  // After this long, from the start of Run.
  void At(Clock::duration after, std::function<void()> what)
  {
    auto timer = std::make_shared<boost::asio::steady_timer>(io, after);
    timer->async_wait([timer, what = std::move(what)](const boost::system::error_code&) { what(); });
  }

  boost::asio::io_context io;
  Clock::time_point start = Clock::now();
  std::vector<std::string> ended;
  TimeLimits limits{io, [this](TimeLimits::TEntry& e) {
                      auto& named = static_cast<TNamed&>(e);
                      named.endedAfter = Clock::now() - start;
                      ended.push_back(named.name);
                    }};
};

TEST_F(TimeLimitsTest, EachEndsInTheOrderOfItsLimitAndNotBefore)
{
  TNamed a("a"), b("b"), c("c");
  limits.Set(a, 300ms);
  limits.Set(b, 100ms);
  limits.Set(c, 200ms);
  Run();
  EXPECT_EQ(ended, (std::vector<std::string>{"b", "c", "a"}));
  EXPECT_GE(b.endedAfter, 100ms);
  EXPECT_GE(c.endedAfter, 200ms);
  EXPECT_GE(a.endedAfter, 300ms);
  EXPECT_FALSE(a.Listed || b.Listed || c.Listed);
}

TEST_F(TimeLimitsTest, ALimitSetAgainCountsFromThen)
{
  TNamed a("a"), b("b");
  limits.Set(a, 100ms);
  limits.Set(b, 150ms);
  At(50ms, [&] { limits.Set(a, 300ms); }); // the next phase began
  Run();
  EXPECT_EQ(ended, (std::vector<std::string>{"b", "a"}));
  EXPECT_GE(a.endedAfter, 350ms);
}

TEST_F(TimeLimitsTest, APausedOrRemovedEntryDoesNotEnd)
{
  TNamed paused("paused"), removed("removed"), other("other");
  limits.Set(paused, 50ms);
  limits.Set(removed, 50ms);
  limits.Set(other, 200ms);
  limits.Pause(paused);
  limits.Remove(removed);
  At(300ms, [&] { limits.Set(paused, 50ms); });
  Run();
  EXPECT_EQ(ended, (std::vector<std::string>{"other", "paused"}));
  EXPECT_GE(paused.endedAfter, 350ms);
}

TEST_F(TimeLimitsTest, AfterTheStopNothingEndsAndNothingIsLeftToWaitFor)
{
  TNamed a("a");
  limits.Set(a, 20s);
  limits.Stop();
  TNamed b("b");
  limits.Set(b, 10ms);
  io.run_for(5s);
  EXPECT_TRUE(ended.empty());
  EXPECT_LT(Clock::now() - start, 4s) << "the context ran out of work";
}

} // namespace
