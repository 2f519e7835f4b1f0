#include "TDatabaseFileChecks.h"

#include "TSqliteDataBase.h"

TDatabaseFileChecks::TDatabaseFileChecks(const TFiles& files, const TWanted& wanted, const QString& key)
    : files_(files), wanted_(wanted), key_(key)
{
  for (size_t i = 0; i < files_.size(); ++i)
    if (wanted_[i])
      trusts_[i] = answers_[i].get_future();
  thread_ = std::jthread([this] {
    for (size_t i = 0; i < files_.size(); ++i) {
      if (!wanted_[i])
        continue;
      TTrust trust;
      trust.Plain = TSqliteDataBase::OpensWithoutKey(files_[i]);
      if (!trust.Plain)
        trust.Damage = TSqliteDataBase::QuickCheck(files_[i], key_);
      answers_[i].set_value(std::move(trust));
    }
  });
}

bool TDatabaseFileChecks::Cover(const TFiles& files, const TWanted& wanted, const QString& key) const
{
  if (files != files_ || key != key_)
    return false;
  for (size_t i = 0; i < files.size(); ++i)
    if (wanted[i] && !wanted_[i])
      return false;
  return true;
}
