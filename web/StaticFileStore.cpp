#include "StaticFileStore.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <sys/stat.h>

StaticFileStore::TFile StaticFileStore::Open(const QString& path)
{
  // One look at the file decides: a kept one whose size and time are still
  // the file's goes out as kept, validators and all.
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
    return {};
  const qint64 size = qint64(info.st_size);
  const qint64 modifiedMs = qint64(info.st_mtim.tv_sec) * 1000 + qint64(info.st_mtim.tv_nsec) / 1000000;
  if (size < SmallFileLimit) {
    std::lock_guard guard(lock_);
    const auto it = kept_.constFind(path);
    if (it != kept_.constEnd() && it->Size == size && it->Modified.toMSecsSinceEpoch() == modifiedMs)
      return *it;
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
  std::lock_guard guard(lock_);
  const auto old = kept_.constFind(path);
  if (old != kept_.constEnd())
    keptBytes_ -= old->Size;
  if (keptBytes_ + file.Size > KeptBytesLimit) {
    kept_.clear();
    keptBytes_ = 0;
  }
  kept_.insert(path, file);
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
