#include "TDatabaseFileChecks.h"

#include "TSqliteDataBase.h"

#include <QFile>

#include <sys/stat.h>

TDatabaseFileChecks::TDatabaseFileChecks(const TFiles& files, const TWanted& wanted, const QString& key,
                                         TOpeners openers)
    : files_(files), wanted_(wanted), key_(key), openers_(std::move(openers))
{
  for (size_t i = 0; i < files_.size(); ++i)
    if (wanted_[i])
      trusts_[i] = answers_[i].get_future();
  thread_ = std::jthread([this] {
    for (size_t i = 0; i < files_.size(); ++i) {
      if (!wanted_[i])
        continue;
      TTrust trust;
      const TTrust::TIdentity before = IdentityOf(files_[i]);
      trust.Plain = TSqliteDataBase::OpensWithoutKey(files_[i]);
      if (!trust.Plain)
        trust.Damage = TSqliteDataBase::QuickCheck(files_[i], key_);
      if (!trust.Plain && trust.Damage.isEmpty() && openers_[i]) {
        try {
          trust.Opened = openers_[i](files_[i], key_);
        } catch (...) {
          // The start-up opens it again and tells why it fails.
          trust.Opened.reset();
        }
      }
      if (before.Known && IdentityOf(files_[i]) == before)
        trust.Identity = before;
      answers_[i].set_value(std::move(trust));
    }
  });
}

TDatabaseFileChecks::~TDatabaseFileChecks() = default;

TDatabaseFileChecks::TTrust::TIdentity TDatabaseFileChecks::IdentityOf(const QString& fileName)
{
  struct stat info {};
  if (::stat(QFile::encodeName(fileName).constData(), &info) != 0)
    return {};
  return {quint64(info.st_dev), quint64(info.st_ino), true};
}

bool TDatabaseFileChecks::TTrust::Current(const QString& fileName) const
{
  return Identity.Known && IdentityOf(fileName) == Identity;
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
