/*
 * Keeps the sessions in a hash by id and drops the idle ones as it goes: Find on the one asked
 * for, Sweep on all, Create only when the store is full. Sessions are shared pointers, so one
 * erased here lives on for a request still holding it.
 */
#include "SessionStore.h"

#include "Clock.h"

#include <QRandomGenerator>

namespace {

qint64 NowMs() { return Clock::NowMs(); }

QString RandomID()
{
  QString id;
  // Each half is padded to 16 digits, so an id has 32 whatever the numbers: 0x2f gives fourteen
  // zeros and "2F".
  for (int i = 0; i < 2; ++i)
    id += QString::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, QLatin1Char('0'));
  return id.toUpper();
}

} // namespace

QString TSession::Value(const QString& name) const
{
  std::lock_guard guard(lock_);
  return values_.value(name);
}

void TSession::SetValue(const QString& name, const QString& value)
{
  std::lock_guard guard(lock_);
  values_.insert(name, value);
}

bool TSession::LoggedIn() const { return Value(QStringLiteral("Status")) == QLatin1String("Online"); }

bool SessionStore::Expired(const TSession& session, qint64 now) const
{
  // Read once, as another thread may change it between the two uses. Idle for exactly the time-out
  // already counts as expired.
  const qint64 timeout = timeoutMs_;
  return timeout > 0 && now - session.lastUse_ >= timeout;
}

std::shared_ptr<TSession> SessionStore::Find(const QString& id)
{
  if (id.isEmpty())
    return nullptr;
  const qint64 now = NowMs();
  std::lock_guard guard(lock_);
  const auto it = sessions_.find(id);
  if (it == sessions_.end())
    return nullptr;
  if (Expired(**it, now)) {
    sessions_.erase(it);
    return nullptr;
  }
  (*it)->lastUse_ = now;
  return *it;
}

std::shared_ptr<TSession> SessionStore::Create()
{
  const qint64 now = NowMs();
  std::lock_guard guard(lock_);
  const int max = max_;
  if (sessions_.size() >= max) {
    for (auto it = sessions_.begin(); it != sessions_.end();)
      it = Expired(**it, now) ? sessions_.erase(it) : std::next(it);
    // More than one may have to go when the cap was lowered. The cap is at least 1, so the hash is
    // not empty here and a victim is found.
    while (sessions_.size() >= max) {
      // The longest idle without a login; a logged-in one only when none is left.
      auto victim = sessions_.end();
      bool victimLoggedIn = true;
      for (auto it = sessions_.begin(); it != sessions_.end(); ++it) {
        // Takes the session's lock inside the store's, so a function run by TSession::Locked must
        // not call the store: the two could deadlock.
        const bool loggedIn = (*it)->LoggedIn();
        // Visiting a logged-in session last used at 100, then ones without a login at 900 and 500,
        // picks each in turn and ends with 500.
        if (victim == sessions_.end() || (victimLoggedIn && !loggedIn) ||
            (victimLoggedIn == loggedIn && (*it)->lastUse_ < (*victim)->lastUse_)) {
          victim = it;
          victimLoggedIn = loggedIn;
        }
      }
      sessions_.erase(victim);
    }
  }
  QString id = RandomID();
  while (sessions_.contains(id))
    id = RandomID();
  auto session = std::make_shared<TSession>(id);
  session->lastUse_ = now;
  sessions_.insert(id, session);
  return session;
}

void SessionStore::Remove(const QString& id)
{
  std::lock_guard guard(lock_);
  sessions_.remove(id);
}

void SessionStore::Sweep()
{
  const qint64 now = NowMs();
  std::lock_guard guard(lock_);
  for (auto it = sessions_.begin(); it != sessions_.end();)
    it = Expired(**it, now) ? sessions_.erase(it) : std::next(it);
}

void SessionStore::Clear()
{
  std::lock_guard guard(lock_);
  sessions_.clear();
}

int SessionStore::Count() const
{
  std::lock_guard guard(lock_);
  return int(sessions_.size());
}

QByteArray SessionStore::SetCookieValue(const QString& id)
{
  return CookieName.toLatin1() + '=' + id.toLatin1() + "; Path=/; HttpOnly; SameSite=Lax";
}
