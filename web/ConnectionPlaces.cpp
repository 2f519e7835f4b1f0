#include "ConnectionPlaces.h"

void ConnectionPlaces::Open(const TLimits& limits, TCounted counted, TNow now)
{
  std::lock_guard guard(lock_);
  limits_ = limits;
  counted_ = std::move(counted);
  now_ = now ? std::move(now) : TNow([] { return Clock::now(); });
  ForgetLocked();
  open_ = true;
}

std::vector<ConnectionPlaces::TItem> ConnectionPlaces::Shut()
{
  std::lock_guard guard(lock_);
  open_ = false;
  acceptWaits_ = false;
  std::vector<TItem> items;
  items.reserve(entries_.size());
  for (const auto& [key, entry] : entries_)
    items.push_back(entry.Item);
  return items;
}

void ConnectionPlaces::Clear()
{
  std::lock_guard guard(lock_);
  open_ = false;
  for (auto& [key, entry] : entries_)
    if (entry.HasPlace) {
      entry.HasPlace = false;
      --places_;
      if (counted_)
        counted_(places_, false);
    }
  ForgetLocked();
}

void ConnectionPlaces::ForgetLocked()
{
  entries_.clear();
  parked_.clear();
  idleFirst_ = idleLast_ = nullptr;
  held_.clear();
  places_ = 0;
  evicting_ = 0;
  acceptWaits_ = false;
}

bool ConnectionPlaces::HasRoom() const
{
  std::lock_guard guard(lock_);
  return open_ && RoomLocked();
}

ConnectionPlaces::TMoves ConnectionPlaces::AcceptWaits()
{
  TMoves moves;
  std::lock_guard guard(lock_);
  if (!open_)
    return moves;
  acceptWaits_ = true;
  RebalanceLocked(moves);
  return moves;
}

ConnectionPlaces::TAdmission ConnectionPlaces::Admit(const TItem& item, const std::string& address,
                                                     Clock::time_point arrived, TMoves& moves)
{
  std::lock_guard guard(lock_);
  if (!open_)
    return TAdmission::Refused;
  const bool room = RoomForLocked(address);
  if (room && places_ < limits_.Places) {
    TEntry& entry = entries_[item.get()];
    entry.Item = item;
    entry.Address = address;
    entry.HeadSince = arrived;
    GivePlaceLocked(entry);
    return TAdmission::Served;
  }
  // Beyond the wait: refused. One whose address has room but that came as
  // the last place went waits too, for the next free one.
  if (int(parked_.size()) >= limits_.Queue)
    return TAdmission::Refused;
  TEntry& entry = entries_[item.get()];
  entry.Item = item;
  entry.Address = address;
  entry.HeadSince = arrived;
  parked_.push_back(item.get());
  RebalanceLocked(moves);
  return TAdmission::Parked;
}

ConnectionPlaces::TMoves ConnectionPlaces::HeadDone(const void* item)
{
  TMoves moves;
  std::lock_guard guard(lock_);
  const auto it = entries_.find(item);
  if (it == entries_.end() || !it->second.HasPlace)
    return moves;
  it->second.InHead = false;
  NotFreshLocked(it->second);
  RebalanceLocked(moves);
  return moves;
}

bool ConnectionPlaces::Idle(const void* item, TMoves& moves)
{
  std::lock_guard guard(lock_);
  const auto it = entries_.find(item);
  if (it == entries_.end() || it->second.Evicted)
    return false;
  StopIdleLocked(it->second);
  it->second.InHead = false;
  NotFreshLocked(it->second);
  TEntry& entry = it->second;
  entry.InIdleList = true;
  entry.IdleBefore = idleLast_;
  entry.IdleAfter = nullptr;
  (idleLast_ ? idleLast_->IdleAfter : idleFirst_) = &entry;
  idleLast_ = &entry;
  RebalanceLocked(moves);
  return true;
}

bool ConnectionPlaces::Busy(const void* item)
{
  std::lock_guard guard(lock_);
  const auto it = entries_.find(item);
  if (it == entries_.end() || it->second.Evicted)
    return false;
  StopIdleLocked(it->second);
  it->second.InHead = true;
  it->second.HeadSince = now_();
  return true;
}

ConnectionPlaces::TMoves ConnectionPlaces::Check()
{
  TMoves moves;
  std::lock_guard guard(lock_);
  RebalanceLocked(moves);
  return moves;
}

ConnectionPlaces::TMoves ConnectionPlaces::Release(const void* item)
{
  TMoves moves;
  std::lock_guard guard(lock_);
  const auto it = entries_.find(item);
  if (it == entries_.end() || !it->second.HasPlace)
    return moves;
  ReleaseLocked(it->second);
  RebalanceLocked(moves);
  return moves;
}

ConnectionPlaces::TMoves ConnectionPlaces::Leave(const void* item)
{
  TMoves moves;
  std::lock_guard guard(lock_);
  const auto it = entries_.find(item);
  if (it == entries_.end())
    return moves;
  TEntry& entry = it->second;
  if (entry.HasPlace) {
    ReleaseLocked(entry);
  } else if (!entry.Released) {
    for (auto p = parked_.begin(); p != parked_.end(); ++p)
      if (*p == item) {
        parked_.erase(p);
        break;
      }
  }
  // The idle list holds no entry that is gone.
  StopIdleLocked(entry);
  entries_.erase(it);
  RebalanceLocked(moves);
  return moves;
}

void ConnectionPlaces::ReleaseLocked(TEntry& entry)
{
  if (entry.Evicted)
    --evicting_;
  // Chosen or not, it is never chosen again.
  entry.Evicted = true;
  entry.Released = true;
  StopIdleLocked(entry);
  entry.HasPlace = false;
  entry.InHead = false;
  --places_;
  NotFreshLocked(entry);
  if (counted_)
    counted_(places_, false);
}

int ConnectionPlaces::Count() const
{
  std::lock_guard guard(lock_);
  return places_;
}

int ConnectionPlaces::Live() const
{
  std::lock_guard guard(lock_);
  return int(entries_.size());
}

void ConnectionPlaces::GivePlaceLocked(TEntry& entry)
{
  entry.HasPlace = true;
  entry.InHead = true;
  entry.PlacedAt = now_();
  ++places_;
  ++held_[entry.Address];
  if (counted_)
    counted_(places_, true);
}

bool ConnectionPlaces::RoomLocked() const { return places_ < limits_.Places || int(parked_.size()) < limits_.Queue; }

bool ConnectionPlaces::RoomForLocked(const std::string& address) const
{
  const auto it = held_.find(address);
  return it == held_.end() || it->second < limits_.PerAddress;
}

void ConnectionPlaces::NotFreshLocked(TEntry& entry)
{
  if (!entry.Fresh)
    return;
  entry.Fresh = false;
  if (--held_[entry.Address] <= 0)
    held_.erase(entry.Address);
}

void ConnectionPlaces::StopIdleLocked(TEntry& entry)
{
  if (!entry.InIdleList)
    return;
  (entry.IdleBefore ? entry.IdleBefore->IdleAfter : idleFirst_) = entry.IdleAfter;
  (entry.IdleAfter ? entry.IdleAfter->IdleBefore : idleLast_) = entry.IdleBefore;
  entry.IdleBefore = entry.IdleAfter = nullptr;
  entry.InIdleList = false;
}

// An idle connection chosen to make room is one that has answered a request
// and waits for the next: a browser sends that request again on a new
// connection. A new one that has sent nothing may be a browser's spare
// connection that it is just handing a request, so it is chosen only once it
// is slow, as one dribbling its head.
ConnectionPlaces::TEntry* ConnectionPlaces::LongestIdleLocked()
{
  for (TEntry* entry = idleFirst_; entry; entry = entry->IdleAfter)
    if (!entry->Evicted)
      return entry;
  return nullptr;
}

// The connection longest in its head among those slow by now (of that
// address's new ones, when an address is given); when none is, CheckAt
// names when the first will be.
ConnectionPlaces::TEntry* ConnectionPlaces::SlowHeadLocked(const std::string* address, TMoves& moves)
{
  const Clock::time_point now = now_();
  TEntry* slowest = nullptr;
  for (auto& [key, entry] : entries_) {
    if (!entry.HasPlace || !entry.InHead || entry.Evicted || (address && (!entry.Fresh || entry.Address != *address)))
      continue;
    const Clock::time_point slowAt = std::max(entry.HeadSince + limits_.SlowHead, entry.PlacedAt + limits_.Grace);
    if (slowAt > now)
      moves.CheckAt = std::min(moves.CheckAt, slowAt);
    else if (!slowest || entry.HeadSince < slowest->HeadSince)
      slowest = &entry;
  }
  return slowest;
}

// After every change of places: the parked connections take the free places
// in the order they came, the listen queue is let go on when a place is
// left, and when a waiting one still finds none, one connection in its way
// is chosen to be closed.
void ConnectionPlaces::RebalanceLocked(TMoves& moves)
{
  if (!open_)
    return;
  for (auto it = parked_.begin(); it != parked_.end() && places_ < limits_.Places;) {
    TEntry& entry = entries_.at(*it);
    if (RoomForLocked(entry.Address)) {
      it = parked_.erase(it);
      GivePlaceLocked(entry);
      moves.Serve.push_back(entry.Item);
    } else {
      ++it;
    }
  }
  if (RoomLocked() && acceptWaits_) {
    acceptWaits_ = false;
    moves.ResumeAccept = true;
  }
  // One at a time: each closed one frees a place for the next waiter.
  if (evicting_ > 0)
    return;
  const bool full = places_ >= limits_.Places;
  const auto anyone = [&] {
    TEntry* idle = LongestIdleLocked();
    return idle ? idle : SlowHeadLocked(nullptr, moves);
  };
  TEntry* victim = nullptr;
  // Who is in a waiter's way is looked for once: the waiters of an address
  // beyond its share all have that address's new ones in their way (an office
  // behind one router parks many at once), and the others anyone.
  bool lookedAtAnyone = full && acceptWaits_;
  if (lookedAtAnyone)
    victim = anyone();
  const std::string* lookedFor = nullptr;
  for (auto it = parked_.begin(); !victim && it != parked_.end(); ++it) {
    const std::string& address = entries_.at(*it).Address;
    // Beyond its address's share only that address's new ones are in its
    // way; else, with every place taken, any one is.
    if (!RoomForLocked(address)) {
      if (lookedFor && *lookedFor == address)
        continue;
      victim = SlowHeadLocked(&address, moves);
      lookedFor = &address;
    } else if (full && !lookedAtAnyone) {
      victim = anyone();
      lookedAtAnyone = true;
    }
  }
  if (!victim)
    return;
  victim->Evicted = true;
  ++evicting_;
  moves.Evict = victim->Item;
  moves.CheckAt = Clock::time_point::max(); // the leave rebalances again
}
