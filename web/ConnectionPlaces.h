#pragma once
// Who of the server's connections holds one of its places. At most Places
// connections are served at once. Of one client address, at most PerAddress
// new connections (ones still in their first request's line and headers)
// hold a place at once: an office behind one router may fill every place
// with connections that have proven themselves by a request, but one address
// cannot hold the places with connections that send nothing or dribble. A
// connection beyond its address's share waits, accepted but unread
// ("parked", at most Queue of them; beyond that it is refused), and takes a
// place as soon as one its address may use frees; so does one that finds
// every place taken (once the wait is full, the listen queue holds the next). While a connection waits, one connection
// that stands in its way is chosen to be closed, one at a time: the kept-alive one idle the longest, else one still in
// a request's line and headers after SlowHead (counted from its arrival, and at least Grace after it got its place, so
// that a connection parked long is read before it is judged).
//
// Only the choices are made here, under one short lock: each call answers
// what the server does next (TMoves), and the server does it on the
// connections' own threads. A connection is named by the object that stands
// for it; the entry holds a reference until the connection leaves.
#include <QByteArray>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class ConnectionPlaces {
public:
  using TItem = std::shared_ptr<void>;
  using Clock = std::chrono::steady_clock;
  // The clock the slow heads are judged by; tests set their own.
  using TNow = std::function<Clock::time_point()>;

  struct TLimits {
    int Places = 0;
    int PerAddress = 0;
    int Queue = 0;
    std::chrono::milliseconds SlowHead{2000};
    std::chrono::milliseconds Grace{200};
  };

  // What the server does after a change of places.
  struct TMoves {
    std::vector<TItem> Serve;  // parked ones that hold a place now
    TItem Evict;               // an idle one to close to make room
    bool ResumeAccept = false; // a place is free for the listen queue again
    // Someone waits and a connection in a head may become slow at this
    // time: Check then.
    Clock::time_point CheckAt = Clock::time_point::max();
  };

  enum class TAdmission {
    Served, // holds a place
    Parked, // waits for a place
    Refused // the wait is full: close it
  };

  // Counted gets the number of places held after each change, under the
  // lock, so the counts arrive in the order they happened.
  using TCounted = std::function<void(int count, bool connected)>;

  // Opens for admissions with these limits; everything of an earlier opening
  // is forgotten.
  void Open(const TLimits& limits, TCounted counted = {}, TNow now = {});
  // Refuses every later admission and answers every connection still here,
  // so the server can close them.
  std::vector<TItem> Shut();
  // Forgets every connection still here; the places they held are counted
  // as ended.
  void Clear();

  // Whether the listen queue may give up one more connection: a place or
  // the wait has room. A connection waits accepted, so that its time counts
  // from its arrival.
  bool HasRoom() const;
  // A connection waits in the listen queue and no place is free: room is
  // made for it. ResumeAccept answers once a place frees.
  TMoves AcceptWaits();

  // `arrived`: when it was accepted; its first head counts from then.
  TAdmission Admit(const TItem& item, const std::string& address, Clock::time_point arrived, TMoves& moves);
  // The line and headers of its request are in: it is no longer new.
  TMoves HeadDone(const void* item);
  // A kept-alive connection waits for its next request; from now on it may
  // be closed to make room. False: it has been chosen for that already.
  bool Idle(const void* item, TMoves& moves);
  // Its next request has begun. False: it was chosen to make room meanwhile
  // and closes.
  bool Busy(const void* item);
  // The time of a slow head has come (see CheckAt).
  TMoves Check();
  // The server ends the connection in stages: its place is free from now on,
  // while it stays here (Live, Shut) until it leaves.
  TMoves Release(const void* item);
  // The connection has ended.
  TMoves Leave(const void* item);

  // The places held.
  int Count() const;
  // The connections here, with or without a place.
  int Live() const;

private:
  struct TEntry {
    TItem Item;
    std::string Address;
    bool HasPlace = false;
    bool Evicted = false;
    // Its place is given up, and it has not left yet.
    bool Released = false;
    bool Fresh = true;   // its first request's head is not in yet
    bool InHead = false; // holds a place and reads a request's head
    Clock::time_point HeadSince{};
    Clock::time_point PlacedAt{};
    bool InIdleList = false; // waits for its next request
    // Its neighbours among the idle ones, in the order they became idle.
    TEntry* IdleBefore = nullptr;
    TEntry* IdleAfter = nullptr;
  };

  void ForgetLocked();
  void GivePlaceLocked(TEntry& entry);
  bool RoomLocked() const;
  bool RoomForLocked(const std::string& address) const;
  TEntry* LongestIdleLocked();
  TEntry* SlowHeadLocked(const std::string* address, TMoves& moves);
  void NotFreshLocked(TEntry& entry);
  void RebalanceLocked(TMoves& moves);
  void ReleaseLocked(TEntry& entry);
  void StopIdleLocked(TEntry& entry);

  mutable std::mutex lock_;
  TLimits limits_;
  TCounted counted_;
  TNow now_;
  bool open_ = false;
  std::unordered_map<const void*, TEntry> entries_;
  std::deque<const void*> parked_;            // oldest first
  // The idle ones, longest idle first: each becomes idle after all the others,
  // so it joins at the end, and a request takes it out where it stands, with
  // nothing allocated for either on every request of a kept-alive connection.
  TEntry* idleFirst_ = nullptr;
  TEntry* idleLast_ = nullptr;
  std::unordered_map<std::string, int> held_; // places held by new connections, per address
  int places_ = 0;
  int evicting_ = 0; // chosen to make room and not yet left
  bool acceptWaits_ = false;
};
