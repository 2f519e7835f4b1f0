// The server's places without sockets: the limits of all connections, of one
// address and of the wait; who takes a freed place; which idle connection is
// closed to make room, one at a time; the counts in order; the stop.
#include "ConnectionPlaces.h"

#include "CaseName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TAdmission = ConnectionPlaces::TAdmission;
using TMoves = ConnectionPlaces::TMoves;

class ConnectionPlacesTest : public ::testing::Test {
protected:
  void Open(int places, int perAddress, int queue)
  {
    counts.clear();
    places_.Open({places, perAddress, queue}, [this](int count, bool connected) {
      counts.push_back((connected ? "+" : "-") + std::to_string(count));
    });
  }
  // A new connection from that address; its index in `items`.
  TAdmission Admit(const std::string& address, TMoves* moves = nullptr)
  {
    items.push_back(std::make_shared<int>(int(items.size())));
    TMoves ignored;
    return places_.Admit(items.back(), address, moves ? *moves : ignored);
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
using CasePrinter::PrintTo;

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
  EXPECT_EQ(places_.HasRoom(), c.held < c.places);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AdmitTest,
    ::testing::Values(
        TAdmitCase{"EveryPlaceThenTheWait", 3, 6, 200, {"a", "b", "c", "d", "e"}, {S, S, S, P, P}, 3},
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
  Open(2, 6, 200);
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
  Open(3, 6, 200);
  Admit("a"); // 0
  Admit("b"); // 1
  Admit("c"); // 2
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

TEST_F(ConnectionPlacesTest, OnlyAConnectionThatWaitsForItsNextRequestIsClosedToMakeRoom)
{
  Open(2, 6, 200);
  Admit("a"); // 0: new, has sent nothing yet
  Admit("b"); // 1
  Idle(1);
  ASSERT_TRUE(places_.Busy(items[1].get())); // its next request came
  EXPECT_EQ(Evicted(places_.AcceptWaits()), -1) << "neither a new nor a busy one";
  EXPECT_EQ(Evicted(Idle(0)), 0) << "as soon as one waits idle, it makes room";
}

TEST_F(ConnectionPlacesTest, AWaiterBeyondItsAddressesShareClosesAnIdleOneOfThatAddress)
{
  Open(20, 2, 200);
  Admit("b"); // 0
  Admit("a"); // 1
  Admit("a"); // 2
  Idle(0);    // idle the longest, but of another address
  Idle(2);
  Idle(1);
  TMoves moves;
  ASSERT_EQ(Admit("a", &moves), P); // 3
  EXPECT_EQ(Evicted(moves), 2) << "a's longest idle, not b's";
  EXPECT_EQ(Served(Leave(2)), std::vector<int>{3});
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
