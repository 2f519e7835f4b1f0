#include "FoundFiles.h"

#include <QFile>

#include <ctime>
#include <sys/stat.h>

namespace {
// A folder changed this recently may change again within the same tick of the
// file system's clock without its stamp showing it.
constexpr qint64 UnsettledSeconds = 2;
} // namespace

FoundFiles::TStamp FoundFiles::StampOf(const QByteArray& folder)
{
  TStamp stamp;
  struct stat info {};
  if (::stat(folder.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
    return stamp;
  stamp.Folder = true;
  stamp.Device = quint64(info.st_dev);
  stamp.Inode = quint64(info.st_ino);
  stamp.ModifiedSec = qint64(info.st_mtim.tv_sec);
  stamp.ModifiedNsec = qint64(info.st_mtim.tv_nsec);
  stamp.ChangedSec = qint64(info.st_ctim.tv_sec);
  stamp.ChangedNsec = qint64(info.st_ctim.tv_nsec);
  return stamp;
}

void FoundFiles::Note(TFolders& folders, const QString& folder)
{
  const QByteArray name = QFile::encodeName(folder);
  for (const auto& [noted, stamp] : folders)
    if (noted == name)
      return;
  folders.emplace_back(name, StampOf(name));
}

FolderWatch& FoundFiles::Watch()
{
  static FolderWatch watch;
  return watch;
}

std::optional<QString> FoundFiles::Find(const QString& document) const
{
  std::shared_ptr<const TEntry> entry;
  {
    std::lock_guard guard(lock_);
    entry = entries_.value(document);
  }
  if (!entry)
    return std::nullopt;
  // The reports before the stamps: a change after this count shows in the
  // stamps or in the next count. A watch that ended was reported, so the
  // count has moved past any Seen from before, and whether every watch
  // stands is asked only then. One made again here counts only from the
  // next request: a change between the look below and the new watch would
  // show nowhere.
  bool standing = entry->Watched;
  const quint64 reports = standing ? Watch().Changes() : NotSeen;
  if (standing && entry->Seen.load() == reports)
    return entry->Path;
  for (const auto& [folder, stamp] : entry->Folders)
    if (standing && !Watch().Watched(folder)) {
      standing = false;
      Watch().WatchPath(folder);
    }
  for (const auto& [folder, stamp] : entry->Folders)
    if (!(StampOf(folder) == stamp))
      return std::nullopt;
  if (standing)
    entry->Seen = reports;
  return entry->Path;
}

void FoundFiles::Keep(const QString& document, const QString& path, TFolders folders)
{
  const qint64 now = qint64(std::time(nullptr));
  for (const auto& [folder, stamp] : folders)
    if (stamp.Folder && stamp.ModifiedSec >= now - UnsettledSeconds)
      return;
  // Watched from here on; the stamps were taken before, so the first Find
  // still looks at them once.
  bool watched = true;
  for (const auto& [folder, stamp] : folders)
    watched = stamp.Folder && Watch().WatchPath(folder) && watched;
  auto entry = std::make_shared<TEntry>();
  entry->Path = path;
  entry->Folders = std::move(folders);
  entry->Watched = watched;
  std::lock_guard guard(lock_);
  if (entries_.size() >= MaxEntries)
    entries_.clear();
  entries_.insert(document, std::move(entry));
}

void FoundFiles::Clear()
{
  std::lock_guard guard(lock_);
  entries_.clear();
}
