#pragma once
// Who of the server's connections holds one of its places. At most Places
// connections are served at once, one client address at most PerAddress of
// them. A connection whose address has used up its share waits, accepted but
// unread ("parked", at most Queue of them; beyond that it is refused), and
// takes a place as soon as one its address may use frees; so does one that
// finds every place taken. While a connection waits, the kept-alive
// connection idle the longest that stands in its way is chosen to be closed,
// one at a time.
//
// Only the choices are made here, under one short lock: each call answers
// what the server does next (TMoves), and the server does it on the
// connections' own threads. A connection is named by the object that stands
// for it; the entry holds a reference until the connection leaves.
#include <QByteArray>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class ConnectionPlaces {
public:
  using TItem = std::shared_ptr<void>;

  struct TLimits {
    int Places = 0;
    int PerAddress = 0;
    int Queue = 0;
  };

  // What the server does after a change of places.
  struct TMoves {
    std::vector<TItem> Serve;  // parked ones that hold a place now
    TItem Evict;               // an idle one to close to make room
    bool ResumeAccept = false; // a place is free for the listen queue again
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
  void Open(const TLimits& limits, TCounted counted = {});
  // Refuses every later admission and answers every connection still here,
  // so the server can close them.
  std::vector<TItem> Shut();
  // Forgets every connection still here; the places they held are counted
  // as ended.
  void Clear();

  // Whether the listen queue may give up one more connection.
  bool HasRoom() const;
  // A connection waits in the listen queue and no place is free: room is
  // made for it. ResumeAccept answers once a place frees.
  TMoves AcceptWaits();

  TAdmission Admit(const TItem& item, const std::string& address, TMoves& moves);
  // A kept-alive connection waits for its next request; from now on it may
  // be closed to make room. False: it has been chosen for that already.
  bool Idle(const void* item, TMoves& moves);
  // Its next request has begun. False: it was chosen to make room meanwhile
  // and closes.
  bool Busy(const void* item);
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
    quint64 IdleSince = 0; // 0: not idle; else the order it became idle in
  };

  void ForgetLocked();
  void GivePlaceLocked(TEntry& entry);
  bool RoomForLocked(const std::string& address) const;
  TEntry* LongestIdleLocked(const std::string* address);
  void RebalanceLocked(TMoves& moves);
  void StopIdleLocked(TEntry& entry);

  mutable std::mutex lock_;
  TLimits limits_;
  TCounted counted_;
  bool open_ = false;
  std::unordered_map<const void*, TEntry> entries_;
  std::deque<const void*> parked_;            // oldest first
  std::map<quint64, const void*> idle_;       // by IdleSince, longest idle first
  std::unordered_map<std::string, int> held_; // places held per address
  int places_ = 0;
  int evicting_ = 0; // chosen to make room and not yet left
  bool acceptWaits_ = false;
  quint64 idleOrder_ = 0;
};
