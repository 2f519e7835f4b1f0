#include "FolderWatch.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Every change of an entry's content, times, rights or place, and of the
// folder's own; IN_ONLYDIR so a file where a folder was expected is refused.
constexpr uint32_t WatchedEvents =
    IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF;
// A folder above a watched one only for its entries coming, going and
// changing rights: the writes to the files beside them (a busy /tmp, say)
// would fill the queue that every request reads.
constexpr uint32_t PlaceEvents = WatchedEvents & ~uint32_t(IN_MODIFY);

QByteArray WithoutTrailingSlash(QByteArray folder)
{
  while (folder.size() > 1 && folder.endsWith('/'))
    folder.chop(1);
  return folder;
}

// The folder above and the entry in it that leads down; false at the root.
bool Parent(const QByteArray& folder, QByteArray& parent, QByteArray& entry)
{
  const qsizetype slash = folder.lastIndexOf('/');
  if (slash < 0 || folder.size() <= 1)
    return false;
  parent = slash == 0 ? QByteArray("/") : folder.left(slash);
  entry = folder.mid(slash + 1);
  return !entry.isEmpty();
}

// The counts a thread's standing look took, for the first watches it asked.
struct TLook {
  int Depth = 0;
  std::array<std::pair<const FolderWatch*, quint64>, 2> Taken{};
};
thread_local TLook Look;

} // namespace

FolderWatch::TOneLook::TOneLook()
{
  if (Look.Depth++ == 0)
    Look.Taken = {};
}

FolderWatch::TOneLook::~TOneLook()
{
  if (--Look.Depth == 0)
    Look.Taken = {};
}

FolderWatch::FolderWatch(TReport report) : report_(std::move(report)) {}

FolderWatch::~FolderWatch()
{
  if (fd_ >= 0)
    ::close(fd_);
}

int FolderWatch::AddLocked(const QByteArray& folder, uint32_t events, bool onlyFolder)
{
  if (fd_ < 0)
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0)
    return -1;
  // IN_MASK_ADD: a folder watched for more already keeps what it had.
  const int wd = ::inotify_add_watch(fd_, folder.constData(), events | IN_MASK_ADD | (onlyFolder ? IN_ONLYDIR : 0u));
  if (wd < 0)
    return -1;
  const auto it = byWatch_.find(wd);
  if (it == byWatch_.end()) {
    // A folder of this name watched before is another folder now.
    if (const auto old = byFolder_.constFind(folder); old != byFolder_.constEnd() && old.value() != wd)
      byWatch_.remove(old.value());
    byWatch_.insert(wd, TWatched{folder, false, {}});
    byFolder_.insert(folder, wd);
    return wd;
  }
  // The same folder reached under another name (a bind mount): its reports
  // would carry one name only, so neither is taken as watched.
  return it->Folder == folder ? wd : -1;
}

bool FolderWatch::WatchPath(const QByteArray& path)
{
  const QByteArray folder = WithoutTrailingSlash(path);
  char resolved[PATH_MAX];
  if (!folder.startsWith('/') || !::realpath(folder.constData(), resolved) || folder != QByteArray(resolved))
    return false;
  std::lock_guard guard(lock_);
  const int wd = AddLocked(folder, WatchedEvents);
  if (wd < 0)
    return false;
  byWatch_[wd].Whole = true;
  QByteArray below = folder, parent, entry;
  while (Parent(below, parent, entry)) {
    const int up = AddLocked(parent, PlaceEvents);
    if (up < 0)
      return false;
    byWatch_[up].Names.insert(entry);
    below = parent;
  }
  return true;
}

bool FolderWatch::WatchEntry(const QByteArray& path, const QByteArray& name)
{
  const QByteArray folder = WithoutTrailingSlash(path);
  std::lock_guard guard(lock_);
  const int wd = AddLocked(folder, WatchedEvents);
  if (wd < 0)
    return false;
  byWatch_[wd].Names.insert(name);
  return true;
}

bool FolderWatch::WatchFile(const QByteArray& file)
{
  std::lock_guard guard(lock_);
  const int wd = AddLocked(file, WatchedEvents, false);
  if (wd < 0)
    return false;
  byWatch_[wd].Whole = true;
  return true;
}

bool FolderWatch::Watched(const QByteArray& path) const
{
  const QByteArray folder = WithoutTrailingSlash(path);
  std::lock_guard guard(lock_);
  const auto leaf = byFolder_.constFind(folder);
  if (leaf == byFolder_.constEnd() || !byWatch_.value(leaf.value()).Whole)
    return false;
  QByteArray below = folder, parent, entry;
  while (Parent(below, parent, entry)) {
    const auto up = byFolder_.constFind(parent);
    if (up == byFolder_.constEnd())
      return false;
    const auto watched = byWatch_.constFind(up.value());
    if (watched == byWatch_.constEnd() || !(watched->Whole || watched->Names.contains(entry)))
      return false;
    below = parent;
  }
  return true;
}

bool FolderWatch::Standing(const QByteArray& path) const
{
  std::lock_guard guard(lock_);
  return byFolder_.contains(WithoutTrailingSlash(path));
}

void FolderWatch::Reset()
{
  std::lock_guard guard(lock_);
  if (fd_ >= 0)
    ::close(fd_);
  fd_ = -1;
  byWatch_.clear();
  byFolder_.clear();
  ++changes_;
  if (report_)
    report_({});
}

quint64 FolderWatch::Changes()
{
  if (Look.Depth > 0)
    for (const auto& [watch, count] : Look.Taken)
      if (watch == this)
        return count;
  quint64 count = 0;
  {
    std::lock_guard guard(lock_);
    ReadLocked();
    count = changes_;
  }
  if (Look.Depth > 0)
    for (auto& slot : Look.Taken)
      if (!slot.first) {
        slot = {this, count};
        break;
      }
  return count;
}

void FolderWatch::ReadLocked()
{
  if (fd_ < 0)
    return;
  alignas(inotify_event) char buffer[4096 + NAME_MAX + 1];
  for (;;) {
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got <= 0) {
      if (got < 0 && errno == EINTR)
        continue;
      return; // EAGAIN: nothing more is queued
    }
    for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += ssize_t(sizeof(inotify_event) + event->len);
      const QByteArrayView name =
          event->len ? QByteArrayView(event->name, qsizetype(::strnlen(event->name, event->len))) : QByteArrayView();
      if (event->mask & IN_Q_OVERFLOW) {
        ++changes_;
        if (report_)
          report_({});
        continue;
      }
      const auto it = byWatch_.find(event->wd);
      if (it == byWatch_.end())
        continue;
      if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
        // The name no longer leads to what is watched.
        ++changes_;
        if (report_)
          report_({});
        if (!(event->mask & IN_IGNORED))
          ::inotify_rm_watch(fd_, event->wd);
        if (byFolder_.value(it->Folder, -1) == event->wd)
          byFolder_.remove(it->Folder);
        byWatch_.erase(it);
        continue;
      }
      if (name.isEmpty() || it->Whole || it->Names.contains(name.toByteArray())) {
        ++changes_;
        if (report_)
          report_(name);
      }
    }
    // A short read took everything queued when it was made.
    if (got < ssize_t(sizeof buffer - sizeof(inotify_event) - NAME_MAX - 1))
      return;
  }
}
