#include "TProgramLock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

TProgramLock::TResult TProgramLock::Acquire(const QString& folder)
{
  Release();
  const QByteArray path = QFile::encodeName(QDir(folder).filePath(FileName));
  int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd >= 0) {
    struct stat info {};
    // Made now, or left by an earlier copy: either way nobody else's to read.
    if (::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() && (info.st_mode & 0777) != 0600)
      ::fchmod(fd, 0600);
  } else if (errno == EACCES || errno == EROFS) {
    // A lock file in a folder this copy may only read still takes the lock.
    fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  }
  if (fd < 0)
    return Unavailable;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      fd_ = fd;
      return Locked;
    }
    if (errno != EINTR)
      break;
  }
  const bool busy = errno == EWOULDBLOCK;
  ::close(fd);
  return busy ? Busy : Unavailable;
}

void TProgramLock::Release()
{
  if (fd_ >= 0) {
    ::close(fd_); // releases the lock
    fd_ = -1;
  }
}
