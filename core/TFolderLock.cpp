/*
 * Takes and drops a kernel lock on a folder by keeping a descriptor of the folder itself open for
 * as long as the lock is held.
 */
#include "TFolderLock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

TFolderLock::TResult TFolderLock::Acquire(const QString& folder, int waitMs)
{
  Release();
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return Unavailable;
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      fd_ = fd;
      return Locked;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) {
      ::close(fd);
      return Unavailable;
    }
    // The clock is read after a try, so a waitMs of 0 still makes one attempt.
    if (clock.elapsed() >= waitMs) {
      ::close(fd);
      return Busy;
    }
    QThread::msleep(20);
  }
}

void TFolderLock::Release()
{
  if (fd_ >= 0) {
    ::close(fd_); // releases the lock
    fd_ = -1;
  }
}
