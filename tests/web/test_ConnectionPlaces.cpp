// The server's places without sockets: the limits of all connections, of one
// address's new ones and of the wait; who takes a freed place; which idle or
// slow connection is closed to make room, one at a time, on a clock the test
// sets; the counts in order; the stop.
#include "ConnectionPlaces.h"

#include "CaseName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using TAdmission = ConnectionPlaces::TAdmission;
using TMoves = ConnectionPlaces::TMoves;
using namespace std::chrono_literals;

class ConnectionPlacesTest : public ::testing::Test {
protected:
  void Open(int places, int perAddress, int queue)
  {
    counts.clear();
    places_.Open(
        {places, perAddress, queue, 2000ms, 200ms},
        [this](int count, bool connected) {
          // Appended, not a literal + a temporary: GCC 12 at -O3 sees a
          // false overlap in the string's insert there (-Wrestrict).
          std::string entry(connected ? "+" : "-");
          counts.push_back(entry.append(std::to_string(count)));
        },
        [this] { return now; });
  }
  // A new connection from that address, arrived now; its index in `items`.
  TAdmission Admit(const std::string& address, TMoves* moves = nullptr)
  {
    items.push_back(std::make_shared<int>(int(items.size())));
    TMoves ignored;
    return places_.Admit(items.back(), address, now, moves ? *moves : ignored);
  }
  // The indexes of the connections the moves serve.
  std::vector<int> Served(const TMoves& moves) const
  {
    std::vector<int> served;
    for (const auto& item : moves.Serve)
      served.push_back(*std::static_pointer_cast<int>(item));
    return served;
  }
  int Evicted(const TMoves& moves) const { return moves.Evict ? *std::static_pointer_cast<int>(moves.Evict) : -1; }
  // Answers one request and waits for the next: may be closed to make room.
  TMoves Idle(int i)
  {
    TMoves moves;
    EXPECT_TRUE(places_.Idle(items[size_t(i)].get(), moves)) << i;
    return moves;
  }
  TMoves Leave(int i) { return places_.Leave(items[size_t(i)].get()); }
  // Its request's line and headers are in.
  TMoves HeadDone(int i) { return places_.HeadDone(items[size_t(i)].get()); }
  // Answers its first request and waits for the next.
  TMoves Answered(int i)
  {
    HeadDone(i);
    return Idle(i);
  }

  ConnectionPlaces::Clock::time_point now{1h}; // the clock the slow heads are judged by
  ConnectionPlaces places_;
  std::vector<ConnectionPlaces::TItem> items;
  std::vector<std::string> counts; // the count after each change: "+" a new place, "-" one left
};

// ---- the limits

struct TAdmitCase {
  const char* name;
  int places, perAddress, queue;
  std::vector<std::string> addresses; // one connection each, in this order
  std::vector<TAdmission> expected;
  int held; // places held afterwards
};
void PrintTo(const TAdmitCase& c, std::ostream* os) { CasePrinter::PrintTo(c, os); }

const TAdmission S = TAdmission::Served;
const TAdmission P = TAdmission::Parked;
const TAdmission R = TAdmission::Refused;

class AdmitTest : public ConnectionPlacesTest, public ::testing::WithParamInterface<TAdmitCase> {};

TEST_P(AdmitTest, ServesParksOrRefuses)
{
  const TAdmitCase& c = GetParam();
  Open(c.places, c.perAddress, c.queue);
  ASSERT_EQ(c.addresses.size(), c.expected.size());
  for (size_t i = 0; i < c.addresses.size(); ++i)
    EXPECT_EQ(Admit(c.addresses[i]), c.expected[i]) << "connection " << i << " from " << c.addresses[i];
  EXPECT_EQ(places_.Count(), c.held);
  const int parked = int(std::count(c.expected.begin(), c.expected.end(), P));
  EXPECT_EQ(places_.HasRoom(), c.held < c.places || parked < c.queue);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AdmitTest,
    ::testing::Values(
        TAdmitCase{"EveryPlaceThenTheWait", 3, 6, 200, {"a", "b", "c", "d", "e"}, {S, S, S, P, P}, 3},
        TAdmitCase{"EveryPlaceAndTheWaitThenRefused", 2, 6, 1, {"a", "b", "c", "d"}, {S, S, P, R}, 2},
        TAdmitCase{
            "AnAddressBeyondItsShareWaitsWithPlacesFree", 20, 2, 200, {"a", "a", "a", "b", "a"}, {S, S, P, S, P}, 3},
        TAdmitCase{"BeyondItsShareAndBeyondTheWaitIsRefused", 20, 1, 2, {"a", "a", "a", "a", "b"}, {S, P, P, R, S}, 2},
        TAdmitCase{"AFullWaitStillLetsAFreePlaceServe", 20, 1, 1, {"a", "a", "b"}, {S, P, S}, 2}),
    CaseName());

TEST_F(ConnectionPlacesTest, AFreedPlaceGoesToTheEarliestWaiterItsAddressAllows)
{
  Open(3, 2, 200);
  Admit("a");               // 0
  Admit("a");               // 1
  ASSERT_EQ(Admit("a"), P); // 2: beyond a's share
  ASSERT_EQ(Admit("b"), S); // 3
  ASSERT_EQ(Admit("c"), P); // 4: no place left
  ASSERT_EQ(Admit("c"), P); // 5
  EXPECT_EQ(Served(Leave(3)), std::vector<int>{4}) << "a's waiter may not take a third place of a";
  EXPECT_EQ(Served(Leave(0)), std::vector<int>{2}) << "a's place goes to a's waiter, the earliest";
  EXPECT_TRUE(Leave(4).Serve.size() == 1);
  EXPECT_EQ(places_.Count(), 3);
  EXPECT_EQ(places_.Live(), 3);
}

TEST_F(ConnectionPlacesTest, TheListenQueueGoesOnOnceAPlaceFrees)
{
  Open(2, 6, 0); // no wait: the listen queue holds the next
  Admit("a");
  Admit("b");
  ASSERT_FALSE(places_.HasRoom());
  EXPECT_FALSE(places_.AcceptWaits().ResumeAccept);
  EXPECT_TRUE(Leave(0).ResumeAccept);
  EXPECT_TRUE(places_.HasRoom());
  EXPECT_FALSE(Leave(1).ResumeAccept) << "once for each wait";
}

// ---- room made by closing an idle connection

TEST_F(ConnectionPlacesTest, AWaitInTheListenQueueClosesTheLongestIdleOneAtATime)
{
  Open(3, 6, 0); // the wait is full: the listen queue holds the next
  Admit("a");    // 0
  Admit("b");    // 1
  Admit("c");    // 2
  Idle(1);
  Idle(0);
  Idle(2);
  EXPECT_EQ(Evicted(places_.AcceptWaits()), 1) << "idle the longest";
  EXPECT_EQ(Evicted(places_.AcceptWaits()), -1) << "one at a time";
  EXPECT_EQ(Evicted(Idle(0)), -1);
  TMoves ignored;
  EXPECT_FALSE(places_.Idle(items[1].get(), ignored)) << "chosen: it does not wait again";
  EXPECT_FALSE(places_.Busy(items[1].get())) << "chosen: a request that came meanwhile is not served";
  const TMoves left = Leave(1);
  EXPECT_TRUE(left.ResumeAccept);
  EXPECT_EQ(Evicted(left), -1) << "the freed place is the waiter's";
}

// One the server ends in stages: the waiter has its place at once, while the
// ending one is still here for the stop until it has left, and is counted
// once.
TEST_F(ConnectionPlacesTest, AReleasedPlaceIsTheWaitersWhileTheEndingOneStaysForTheStop)
{
  Open(1, 6, 200);
  Admit("a"); // 0
  Idle(0);
  TMoves moves;
  ASSERT_EQ(Admit("b", &moves), TAdmission::Parked); // 1
  ASSERT_EQ(Evicted(moves), 0);
  EXPECT_EQ(Served(places_.Release(items[0].get())), std::vector<int>{1});
  EXPECT_EQ(places_.Count(), 1);
  EXPECT_EQ(places_.Live(), 2);
  EXPECT_EQ(places_.Shut().size(), 2u) << "the stop closes the ending one too";
  TMoves ignored;
  EXPECT_FALSE(places_.Idle(items[0].get(), ignored));
  EXPECT_FALSE(places_.Busy(items[0].get())) << "what still comes is not served";
  EXPECT_TRUE(places_.Release(items[0].get()).Serve.empty()) << "released once";
  Leave(0);
  EXPECT_EQ(places_.Count(), 1);
  EXPECT_EQ(places_.Live(), 1);
  EXPECT_EQ(counts, (std::vector<std::string>{"+1", "-0", "+1"}));
}

TEST_F(ConnectionPlacesTest, OnlyAConnectionThatWaitsForItsNextRequestIsClosedToMakeRoom)
{
  Open(2, 6, 0); // the wait is full: the listen queue holds the next
  Admit("a");    // 0: new, has sent nothing yet
  Admit("b");    // 1
  Idle(1);
  ASSERT_TRUE(places_.Busy(items[1].get())); // its next request came
  EXPECT_EQ(Evicted(places_.AcceptWaits()), -1) << "neither a new nor a busy one";
  EXPECT_EQ(Evicted(Idle(0)), 0) << "as soon as one waits idle, it makes room";
}

// An office behind one router: its connections that have answered a request
// no longer count against its share, so twenty kept-alive ones from one
// address hold every place and none is closed for another of them.
TEST_F(ConnectionPlacesTest, KeptAliveConnectionsOfOneAddressMayHoldEveryPlace)
{
  Open(20, 6, 200);
  std::vector<int> parked;
  for (int i = 0; i < 20; ++i)
    if (Admit("office") == P)
      parked.push_back(i);
  ASSERT_EQ(parked.size(), 14u) << "six new ones at once";
  for (int i = 0; i < 6; ++i) {
    const TMoves moves = HeadDone(i);
    EXPECT_EQ(Served(moves).size(), 1u) << "each head in frees a new one's place";
    EXPECT_EQ(Evicted(moves), -1);
  }
  for (int i = 6; i < 20; ++i)
    HeadDone(i);
  EXPECT_EQ(places_.Count(), 20);
  for (int round = 0; round < 3; ++round)
    for (int i = 0; i < 20; ++i) {
      EXPECT_EQ(Evicted(Idle(i)), -1) << i;
      EXPECT_TRUE(places_.Busy(items[size_t(i)].get())) << i;
      now += 3s;
      EXPECT_EQ(Evicted(places_.Check()), -1) << "nobody waits";
    }
}

TEST_F(ConnectionPlacesTest, AWaiterBeyondItsAddressesShareClosesASlowNewOneOfThatAddress)
{
  Open(20, 2, 200);
  Admit("b"); // 0
  now += 1s;
  Admit("a"); // 1
  now += 500ms;
  Admit("a"); // 2
  Answered(0);
  TMoves moves;
  ASSERT_EQ(Admit("a", &moves), P); // 3
  EXPECT_EQ(Evicted(moves), -1) << "neither has been in its head for two seconds";
  EXPECT_EQ(moves.CheckAt, now + 1500ms) << "the first is slow two seconds after its arrival";
  now += 1500ms;
  moves = places_.Check();
  EXPECT_EQ(Evicted(moves), 1) << "a's slow one, not b's idle one";
  EXPECT_EQ(Served(Leave(1)), std::vector<int>{3});
}

// Waiters of several addresses, each beyond its share, in any order: the one
// of an address whose new ones are all quick does not keep the others' waiters
// from closing the slow one in their way.
struct TShareWaitersCase {
  const char* name;
  std::string waiters; // the addresses of the waiters, in the order they come
};
void PrintTo(const TShareWaitersCase& c, std::ostream* os) { CasePrinter::PrintTo(c, os); }

class ShareWaitersTest : public ConnectionPlacesTest, public ::testing::WithParamInterface<TShareWaitersCase> {};

TEST_P(ShareWaitersTest, EachFindsTheSlowNewOneOfItsOwnAddress)
{
  Open(20, 1, 200);
  Admit("b"); // 0: slow by the time the waiters are looked at
  now += 1900ms;
  Admit("a"); // 1: just come
  for (const char address : GetParam().waiters)
    ASSERT_EQ(Admit(std::string(1, address)), P);
  now += 100ms;
  EXPECT_EQ(Evicted(places_.Check()), 0) << "b's slow one";
}

INSTANTIATE_TEST_SUITE_P(Cases, ShareWaitersTest,
                         ::testing::Values(TShareWaitersCase{"TheQuickAddressFirst", "ab"},
                                           TShareWaitersCase{"TheSlowAddressFirst", "ba"},
                                           TShareWaitersCase{"ManyOfTheQuickAddressFirst", "aaab"},
                                           TShareWaitersCase{"InTurn", "abab"}),
                         CaseName());

// Many addresses dribbling their heads fill every place: once another one
// waits, a head begun two seconds ago gives up its place, the one of the
// longest first, one at a time.
TEST_F(ConnectionPlacesTest, WithEveryPlaceTakenASlowHeadGivesUpItsPlace)
{
  Open(3, 6, 0); // the wait is full: the listen queue holds the next
  Admit("a");    // 0
  now += 100ms;
  Admit("b"); // 1
  Admit("c"); // 2
  now += 1s;
  TMoves moves = places_.AcceptWaits();
  EXPECT_EQ(Evicted(moves), -1);
  EXPECT_EQ(moves.CheckAt, now + 900ms);
  now += 900ms;
  EXPECT_EQ(Evicted(places_.Check()), 0) << "the oldest head";
  EXPECT_EQ(Evicted(places_.Check()), -1) << "one at a time";
  now += 100ms;
  EXPECT_TRUE(Leave(0).ResumeAccept);
  EXPECT_EQ(Evicted(places_.AcceptWaits()), -1) << "a place is free";
}

TEST_F(ConnectionPlacesTest, ASlowHeadKeepsItsPlaceWhileNobodyWaits)
{
  Open(2, 6, 200);
  Admit("a");
  Admit("b");
  now += 10s;
  const TMoves moves = places_.Check();
  EXPECT_EQ(Evicted(moves), -1);
  EXPECT_EQ(moves.CheckAt, ConnectionPlaces::Clock::time_point::max());
}

// A parked one that waited more than two seconds is not closed the moment
// it gets its place: it is read first, and judged after a short grace.
TEST_F(ConnectionPlacesTest, AConnectionParkedLongIsReadBeforeItIsJudged)
{
  Open(1, 6, 200);
  Admit("a"); // 0
  Admit("b"); // 1: waits
  Admit("c"); // 2: waits
  now += 3s;
  EXPECT_EQ(Evicted(places_.Check()), 0);
  TMoves moves = Leave(0);
  ASSERT_EQ(Served(moves), std::vector<int>{1});
  EXPECT_EQ(Evicted(moves), -1);
  EXPECT_EQ(moves.CheckAt, now + 200ms);
  now += 200ms;
  EXPECT_EQ(Evicted(places_.Check()), 1) << "still in its head after the grace";
  EXPECT_EQ(Served(Leave(1)), std::vector<int>{2});
  EXPECT_TRUE(HeadDone(2).Serve.empty());
  now += 1s;
  EXPECT_EQ(Evicted(places_.Check()), -1) << "its head came in time";
}

TEST_F(ConnectionPlacesTest, AKeptAliveOnesNextHeadCountsFromItsFirstByte)
{
  Open(1, 6, 200);
  Admit("a"); // 0
  Answered(0);
  now += 10s;
  ASSERT_TRUE(places_.Busy(items[0].get()));
  TMoves moves;
  ASSERT_EQ(Admit("b", &moves), P);
  EXPECT_EQ(Evicted(moves), -1);
  EXPECT_EQ(moves.CheckAt, now + 2s);
}

TEST_F(ConnectionPlacesTest, AWaiterWithRoomInItsShareWaitsForAFullHouseToMakeRoom)
{
  Open(2, 6, 200);
  Admit("a"); // 0
  Idle(0);
  Admit("a"); // 1
  TMoves moves;
  ASSERT_EQ(Admit("b", &moves), P) << "the last place went a moment before"; // 2
  EXPECT_EQ(Evicted(moves), 0);
  EXPECT_EQ(Served(Leave(0)), std::vector<int>{2});
}

// ---- counts and the stop

TEST_F(ConnectionPlacesTest, CountsArriveInOrderAndAWaiterIsCountedWhenItTakesItsPlace)
{
  Open(1, 6, 200);
  Admit("a"); // 0
  Admit("b"); // 1: waits
  Leave(0);
  Leave(1);
  EXPECT_EQ(counts, (std::vector<std::string>{"+1", "-0", "+1", "-0"}));
}

TEST_F(ConnectionPlacesTest, ShutRefusesNewcomersAndAnswersEveryoneStillHere)
{
  Open(1, 6, 200);
  Admit("a"); // 0
  Admit("b"); // 1: waits
  const auto open = places_.Shut();
  EXPECT_EQ(open.size(), 2u);
  EXPECT_EQ(Admit("c"), R);
  EXPECT_TRUE(Leave(0).Serve.empty()) << "no waiter takes a place after the stop";
  EXPECT_EQ(places_.Live(), 1);
  places_.Clear();
  EXPECT_EQ(places_.Live(), 0);
  EXPECT_EQ(places_.Count(), 0);
  EXPECT_EQ(counts, (std::vector<std::string>{"+1", "-0"}));
}

TEST_F(ConnectionPlacesTest, ClearCountsThePlacesStillHeldAsEnded)
{
  Open(3, 6, 200);
  Admit("a");
  Admit("b");
  places_.Shut();
  places_.Clear();
  EXPECT_EQ(counts, (std::vector<std::string>{"+1", "+2", "-1", "-0"}));
  EXPECT_EQ(places_.Count(), 0);
}

} // namespace
