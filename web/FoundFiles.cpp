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

std::optional<QString> FoundFiles::Find(const QString& document) const
{
  std::shared_ptr<const TEntry> entry;
  {
    std::lock_guard guard(lock_);
    entry = entries_.value(document);
  }
  if (!entry)
    return std::nullopt;
  for (const auto& [folder, stamp] : entry->Folders)
    if (!(StampOf(folder) == stamp))
      return std::nullopt;
  return entry->Path;
}

void FoundFiles::Keep(const QString& document, const QString& path, TFolders folders)
{
  const qint64 now = qint64(std::time(nullptr));
  for (const auto& [folder, stamp] : folders)
    if (stamp.Folder && stamp.ModifiedSec >= now - UnsettledSeconds)
      return;
  auto entry = std::make_shared<const TEntry>(TEntry{path, std::move(folders)});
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
