#include "StaticFileStore.h"

#include "FoundFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

bool StaticFileStore::Watch(const QString& path, bool& standing)
{
  FolderWatch& watch = FoundFiles::Watch();
  standing = false;
  const QByteArray file = QFile::encodeName(path);
  const QByteArray folder = file.left(file.lastIndexOf('/'));
  // Through a link, what it points at could change where no watch sees it.
  char resolved[PATH_MAX];
  if (folder.isEmpty() || !::realpath(file.constData(), resolved) || file != QByteArray(resolved))
    return false;
  standing = watch.Watched(folder) && watch.Standing(file);
  if (standing)
    return true;
  return watch.WatchPath(folder) && watch.WatchFile(file);
}

StaticFileStore::TFile StaticFileStore::Open(const QString& path)
{
  // The reports first: a change after them shows in the look at the file
  // below or in the next count.
  const quint64 reports = FoundFiles::Watch().Changes();
  {
    std::lock_guard guard(lock_);
    const auto it = kept_.constFind(path);
    if (it != kept_.constEnd() && it->Seen == reports)
      return it->File;
  }
  // One look at the file decides: a kept one whose size and time are still
  // the file's goes out as kept, validators and all.
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
    return {};
  const qint64 size = qint64(info.st_size);
  const qint64 modifiedMs = qint64(info.st_mtim.tv_sec) * 1000 + qint64(info.st_mtim.tv_nsec) / 1000000;
  if (size < SmallFileLimit) {
    std::lock_guard guard(lock_);
    const auto it = kept_.find(path);
    if (it != kept_.end() && it->File.Size == size && it->File.Modified.toMSecsSinceEpoch() == modifiedMs) {
      // A watch that ended was reported, so whether they stand is asked only
      // when the count has moved. One made again here counts from the next
      // request: a change between the look above and the watch shows nowhere.
      bool standing = false;
      Watch(path, standing);
      if (standing)
        it->Seen = reports;
      return it->File;
    }
  }
  TFile file;
  file.Found = true;
  file.Path = path;
  file.Size = size;
  file.Modified = QDateTime::fromMSecsSinceEpoch(modifiedMs, Qt::UTC);
  file.LastModified = HttpDate(file.Modified);
  file.ETag = '"' + QByteArray::number(file.Size, 16) + '-' + QByteArray::number(modifiedMs, 16) + '"';
  if (file.Size >= SmallFileLimit)
    return file;

  QFile disk(path);
  if (!disk.open(QIODevice::ReadOnly)) {
    file.Found = false;
    return file;
  }
  file.Bytes = disk.readAll();
  if (file.Bytes.size() != file.Size) {
    // Written to while we read it: sent as read, kept only once it is still.
    file.Size = file.Bytes.size();
    return file;
  }
  file.Kept = true;
  // Watched only now, after the count and the look it rests on: the first
  // request after this one looks at the file once more.
  bool standing = false;
  Watch(path, standing);
  std::lock_guard guard(lock_);
  const auto old = kept_.constFind(path);
  if (old != kept_.constEnd())
    keptBytes_ -= old->File.Size;
  if (keptBytes_ + file.Size > KeptBytesLimit) {
    kept_.clear();
    keptBytes_ = 0;
  }
  kept_.insert(path, TKept{file, FoundFiles::NotSeen});
  keptBytes_ += file.Size;
  return file;
}

void StaticFileStore::Clear()
{
  std::lock_guard guard(lock_);
  kept_.clear();
  keptBytes_ = 0;
}

qint64 StaticFileStore::KeptBytes() const
{
  std::lock_guard guard(lock_);
  return keptBytes_;
}

bool StaticFileStore::NotModified(const TFile& file, const QByteArray& ifNoneMatch, const QByteArray& ifModifiedSince)
{
  if (!file.Found)
    return false;
  if (!ifNoneMatch.trimmed().isEmpty()) {
    // Weak comparison, as a browser's revalidation asks.
    const auto bare = [](QByteArray tag) {
      tag = tag.trimmed();
      return tag.startsWith("W/") ? tag.mid(2) : tag;
    };
    for (const QByteArray& tag : ifNoneMatch.split(','))
      if (tag.trimmed() == "*" || bare(tag) == bare(file.ETag))
        return true;
    return false;
  }
  const QDateTime since = ParseHttpDate(ifModifiedSince);
  if (!since.isValid())
    return false;
  // HTTP dates carry whole seconds.
  return file.Modified.toSecsSinceEpoch() <= since.toSecsSinceEpoch();
}

QByteArray StaticFileStore::HttpDate(const QDateTime& time)
{
  return QLocale::c().toString(time.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1();
}

QDateTime StaticFileStore::ParseHttpDate(const QByteArray& text)
{
  const QString value = QString::fromLatin1(text.trimmed());
  if (value.isEmpty())
    return {};
  QDateTime time = QLocale::c().toDateTime(value, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
  if (!time.isValid())
    time = QDateTime::fromString(value, Qt::RFC2822Date);
  if (!time.isValid())
    return {};
  if (value.endsWith(QLatin1String("GMT")))
    time = QDateTime(time.date(), time.time(), Qt::UTC);
  return time.toUTC();
}
