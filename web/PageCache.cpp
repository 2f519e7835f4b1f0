/*
 * Page lookups hold mutex_ only briefly, while a miss builds under buildMutex_, so finds in other
 * slots go on during a slow build; where both locks are needed, buildMutex_ comes first.
 */
#include "PageCache.h"

std::shared_ptr<const TKeptPage> PageCache::Find(int Slot, const TPageKey& Key) const
{
  std::lock_guard guard(mutex_);
  const auto it = pages_.constFind(Slot);
  if (it != pages_.constEnd() && *it && (*it)->Key == Key)
    return *it;
  return nullptr;
}

std::shared_ptr<const TKeptPage> PageCache::Get(int Slot, const TPageKey& Key, const TBuild& Build)
{
  if (auto kept = Find(Slot, Key))
    return kept;
  // The others wait for the one that builds and then find its page.
  std::lock_guard building(buildMutex_);
  if (auto kept = Find(Slot, Key))
    return kept;
  auto page = std::make_shared<TKeptPage>(Build());
  page->Key = Key;
  std::lock_guard guard(mutex_);
  pages_.insert(Slot, page);
  return page;
}

void PageCache::Clear()
{
  // Waits for a running build, which would otherwise insert its page made from the old state after
  // the clearing.
  std::lock_guard building(buildMutex_);
  std::lock_guard guard(mutex_);
  pages_.clear();
}

QByteArray TMemberAnswers::Get(const QString& StaffName, const std::function<QByteArray()>& Make)
{
  {
    std::lock_guard guard(lock_);
    const auto it = answers_.constFind(StaffName);
    if (it != answers_.constEnd())
      return *it;
  }
  // Made without the lock: two threads missing the same name may both make it, and the later
  // insert wins.
  QByteArray answer = Make();
  std::lock_guard guard(lock_);
  if (answers_.size() >= MaxNames)
    answers_.clear();
  answers_.insert(StaffName, answer);
  return answer;
}
