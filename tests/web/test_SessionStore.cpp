// Sessions: random ids, the idle time-out on the program's clock, the cap and
// which sessions make room when it is reached.
#include "Clock.h"
#include "SessionStore.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// The clock is fixed before each test and given back after it, as it is shared by the whole
// process; no test here waits for real time.
class SessionStoreTest : public ::testing::Test {
protected:
  void SetUp() override { SetTime(0); }
  // A full store behaves the same at any cap; a small one keeps the cases quick.
  static constexpr int Max = 300;
  void TearDown() override { Clock::Reset(); }
  // Counts from start_, not from the last call, so a test adds up its steps itself.
  void SetTime(qint64 ms) { Clock::SetFixed(start_.addMSecs(ms)); }

  SessionStore store;
  QDateTime start_{QDate(2026, 9, 2), QTime(8, 0)};
};

TEST_F(SessionStoreTest, IdsAre128RandomBitsAndTheCookieIsLocked)
{
  QSet<QString> ids;
  for (int i = 0; i < 200; ++i) {
    const QString id = store.Create()->ID();
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{32}$").match(id).hasMatch()) << id.toStdString();
    ids.insert(id);
  }
  // The set holds equal ids once, so 200 means that none came twice.
  EXPECT_EQ(ids.size(), 200);
  EXPECT_EQ(SessionStore::SetCookieValue("AB"), "IDHTTPSESSIONID=AB; Path=/; HttpOnly; SameSite=Lax");
}

TEST_F(SessionStoreTest, IdleTimeOutRestartsWithEveryUse)
{
  store.SetTimeoutMs(60000);
  const QString id = store.Create()->ID();
  SetTime(59999);
  ASSERT_NE(store.Find(id), nullptr) << "used just before the time-out";
  SetTime(59999 + 59999);
  ASSERT_NE(store.Find(id), nullptr) << "the idle time counts from the last use";
  // Made at 0, used at 59999 and at 119998; at 179998 it has been idle for exactly 60000, and that
  // already ends it.
  SetTime(59999 + 59999 + 60000);
  EXPECT_EQ(store.Find(id), nullptr);
  // Find itself dropped it: no Sweep has run.
  EXPECT_EQ(store.Count(), 0) << "an expired session is dropped";
}

TEST_F(SessionStoreTest, ZeroTimeOutNeverExpiresAndSweepDropsExpired)
{
  store.SetTimeoutMs(0);
  const QString kept = store.Create()->ID();
  // A hundred days are 8,640,000,000 ms, more than an int holds, hence the LL.
  SetTime(100LL * 24 * 3600 * 1000);
  EXPECT_NE(store.Find(kept), nullptr);

  store.SetTimeoutMs(1000);
  store.Create();
  SetTime(100LL * 24 * 3600 * 1000 + 5000);
  // Both sessions go: the first was last used by the Find above, so each has been idle for 5000
  // against a limit of 1000.
  store.Sweep();
  EXPECT_EQ(store.Count(), 0);
}

TEST_F(SessionStoreTest, FullStoreDropsTheLongestIdleFirst)
{
  store.SetMaxSessions(Max);
  store.SetTimeoutMs(0);
  const QString oldest = store.Create()->ID();
  SetTime(1);
  const QString second = store.Create()->ID();
  // With the two above this makes 300 sessions, last used at 0, 1, 2 and so on up to 299.
  for (int i = 2; i < Max; ++i) {
    SetTime(i);
    store.Create();
  }
  SetTime(Max + 1);
  ASSERT_NE(store.Find(oldest), nullptr) << "using the oldest makes the second the longest idle";
  store.Create();
  EXPECT_EQ(store.Count(), Max);
  EXPECT_NE(store.Find(oldest), nullptr);
  EXPECT_EQ(store.Find(second), nullptr);
}

TEST_F(SessionStoreTest, FullStoreDropsSessionsWithoutALoginBeforeALoggedInOne)
{
  store.SetMaxSessions(Max);
  store.SetTimeoutMs(0);
  // These two are made at 0, before all the others, so by idle time alone they would be the first
  // to go.
  auto teacher = store.Create();
  teacher->SetValue("Status", "Online");
  auto second = store.Create();
  second->SetValue("Status", "Online");
  for (int i = 2; i < Max; ++i) {
    SetTime(i);
    store.Create()->SetValue("Status", "Offline");
  }
  // New browsers beyond the cap: only sessions without a login make room.
  for (int i = 0; i < Max; ++i) {
    // 300 new sessions push out the 298 offline ones and then two of the new ones, so a session
    // with no Status at all also counts as one without a login.
    SetTime(Max + i);
    store.Create();
  }
  EXPECT_EQ(store.Count(), Max);
  EXPECT_EQ(store.Find(teacher->ID()), teacher);
  EXPECT_EQ(store.Find(second->ID()), second);

  // With none left but logged-in ones, the longest idle of them goes.
  store.Clear();
  SetTime(0);
  auto oldest = store.Create();
  oldest->SetValue("Status", "Online");
  for (int i = 1; i < Max; ++i) {
    SetTime(i);
    store.Create()->SetValue("Status", "Online");
  }
  SetTime(Max);
  store.Create();
  EXPECT_EQ(store.Find(oldest->ID()), nullptr);
  EXPECT_EQ(store.Count(), Max);
}

TEST_F(SessionStoreTest, TheCapIsMaxSessionsUnlessATestSetsASmallerOne)
{
  EXPECT_EQ(store.MaxCount(), SessionStore::MaxSessions);
  store.SetMaxSessions(Max);
  EXPECT_EQ(store.MaxCount(), Max);
  // Zero takes the small cap away again; it does not mean a store without room.
  store.SetMaxSessions(0);
  EXPECT_EQ(store.MaxCount(), SessionStore::MaxSessions);
}

TEST_F(SessionStoreTest, ValuesAndUnknownIds)
{
  auto session = store.Create();
  session->SetValue("Status", "Offline");
  session->Locked([](QMap<QString, QString>& values) { values.insert("URL", "ApplyExperiment.htm"); });
  EXPECT_EQ(store.Find(session->ID())->Value("URL"), "ApplyExperiment.htm");
  // An unknown id gives null and makes no session, be it empty or just too short.
  EXPECT_EQ(store.Find(""), nullptr);
  EXPECT_EQ(store.Find("0123"), nullptr);
  store.Remove(session->ID());
  EXPECT_EQ(store.Find(session->ID()), nullptr);
}

} // namespace
