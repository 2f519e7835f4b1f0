// The delays of repeated failed logins on a clock of the test's own: the
// limits per name and per address, the doubling up to its cap, the window of
// ten minutes, what a success clears, a name's delay held only where it
// failed, and how much is kept.
#include "LoginThrottle.h"

#include <gtest/gtest.h>

namespace {

class LoginThrottleTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    throttle.SetClock([this] { return now; });
  }
  void Fail(int times, const QString& name, const QString& address = QStringLiteral("10.0.0.1"))
  {
    for (int i = 0; i < times; ++i)
      throttle.Failed(name, address);
  }

  LoginThrottle throttle;
  qint64 now = 5000000;
};

TEST_F(LoginThrottleTest, ANameWaitsFromItsFifthFailureDoublingUpToThirtySeconds)
{
  Fail(4, "wang");
  EXPECT_EQ(throttle.DelayMs("wang", "10.0.0.1"), 0);
  const qint64 expected[] = {1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000};
  for (qint64 delay : expected) {
    Fail(1, "wang");
    EXPECT_EQ(throttle.DelayMs("wang", "10.0.0.1"), delay);
  }
  EXPECT_EQ(throttle.DelayMs("li", "10.0.0.1"), 0) << "other names wait for nothing";
}

TEST_F(LoginThrottleTest, AnAddressWaitsFromItsTwentiethFailureWhateverTheName)
{
  for (int i = 0; i < 19; ++i)
    Fail(1, "user" + QString::number(i), "10.0.0.7");
  EXPECT_EQ(throttle.DelayMs("new", "10.0.0.7"), 0);
  Fail(1, "user19", "10.0.0.7");
  EXPECT_EQ(throttle.DelayMs("new", "10.0.0.7"), 1000);
  Fail(1, "user20", "10.0.0.7");
  EXPECT_EQ(throttle.DelayMs("new", "10.0.0.7"), 2000);
  EXPECT_EQ(throttle.DelayMs("new", "10.0.0.8"), 0);
}

TEST_F(LoginThrottleTest, FailuresCountForTenMinutesAndASuccessClearsTheName)
{
  Fail(5, "wang");
  now += LoginThrottle::WindowMs - 1;
  EXPECT_EQ(throttle.DelayMs("wang", "10.0.0.1"), 1000) << "within ten minutes";
  now += 1;
  EXPECT_EQ(throttle.DelayMs("wang", "10.0.0.1"), 0) << "ten minutes on";

  Fail(25, "li", "10.0.0.3");
  throttle.Succeeded("li");
  EXPECT_EQ(throttle.DelayMs("li", "10.0.0.4"), 0);
  EXPECT_EQ(throttle.DelayMs("li", "10.0.0.3"), LoginThrottle::MaxDelayMs) << "the address keeps its count";
}

TEST_F(LoginThrottleTest, ManyNamesAreForgottenOnceTheirWindowIsOver)
{
  for (int i = 0; i < 10000; ++i)
    Fail(1, "n" + QString::number(i), "a" + QString::number(i));
  now += LoginThrottle::WindowMs;
  Fail(5, "wang");
  EXPECT_EQ(throttle.DelayMs("wang", "10.0.0.1"), 1000);
  EXPECT_EQ(throttle.DelayMs("n1", "a1"), 0);
}

// The teacher at her desk is not held back by a guesser elsewhere: a name's
// delay holds for the addresses that failed for it, the limit per address
// for every name.
TEST_F(LoginThrottleTest, ANamesDelayHoldsOnlyWhereItFailed)
{
  Fail(9, "wang", "127.0.7.7");
  EXPECT_EQ(throttle.DelayMs("wang", "127.0.7.7"), 16000);
  EXPECT_EQ(throttle.DelayMs("wang", "127.0.7.99"), 0) << "no failure for the name from here";
  Fail(1, "wang", "127.0.7.99");
  EXPECT_EQ(throttle.DelayMs("wang", "127.0.7.99"), LoginThrottle::MaxDelayMs)
      << "one failure here: the name's count holds here too";
  now += LoginThrottle::WindowMs - 1;
  Fail(1, "wang", "127.0.7.8");
  now += 1;
  EXPECT_EQ(throttle.DelayMs("wang", "127.0.7.7"), 0) << "its failures here are over";
  EXPECT_EQ(throttle.DelayMs("wang", "127.0.7.8"), 0) << "one failure left in the window";

  for (int i = 0; i < LoginThrottle::AddressLimit; ++i)
    Fail(1, "guess" + QString::number(i), "127.0.7.50");
  EXPECT_EQ(throttle.DelayMs("wang", "127.0.7.50"), 1000) << "the address's own limit stays";
  throttle.FailedFrom("127.0.7.50");
  EXPECT_EQ(throttle.DelayMs("wang", "127.0.7.50"), 2000) << "a name kept nowhere counts for the address";
}

// However many names and addresses fail within the window, what is kept
// stays bounded, and the latest are the ones remembered.
TEST_F(LoginThrottleTest, WhatIsKeptIsBoundedAndTheLatestStay)
{
  for (int i = 0; i < 3 * LoginThrottle::MaxKeys; ++i) {
    Fail(1, "n" + QString::number(i), "a" + QString::number(i));
    ++now;
  }
  EXPECT_LE(throttle.KeptKeys(), 2 * LoginThrottle::MaxKeys);
  Fail(LoginThrottle::NameLimit, "latest", "b");
  EXPECT_EQ(throttle.DelayMs("latest", "b"), 1000);

  // Many failures of one name keep only what reaches the longest delay.
  Fail(100000, "wang", "c");
  EXPECT_EQ(throttle.DelayMs("wang", "c"), LoginThrottle::MaxDelayMs);
  EXPECT_LE(throttle.KeptKeys(), 2 * LoginThrottle::MaxKeys);
}

} // namespace
