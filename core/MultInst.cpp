#include "MultInst.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A folder of this user's that nobody else may enter: no link, owner-only rights.
bool IsPrivateFolder(const QString& folder)
{
  struct stat info {};
  return ::lstat(QFile::encodeName(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
         info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// Connections the kernel holds until they are taken; the surplus over
// MultInst::MaxPeers is dropped as it is taken, not left waiting in the queue.
constexpr int ListenQueue = 50;

// The socket's address; false when the path does not fit one.
bool SocketAddress(const QString& name, sockaddr_un& address)
{
  const QByteArray path = QFile::encodeName(name);
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path)
    return false;
  std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
  return true;
}

void RemoveSocketFile(const QString& name)
{
  struct stat info {};
  const QByteArray path = QFile::encodeName(name);
  if (::lstat(path.constData(), &info) == 0 && S_ISSOCK(info.st_mode))
    ::unlink(path.constData());
}

} // namespace

QString TSingleInstance::PrivateFolder()
{
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && IsPrivateFolder(runtime))
    return runtime;
  const QString home = QDir::homePath();
  if (home.isEmpty() || home == QLatin1String("/"))
    return {};
  const QString folder = home + QStringLiteral("/.veltrano");
  const QByteArray path = QFile::encodeName(folder);
  if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
    return {};
  struct stat info {};
  // A folder of our own that others may enter is closed to them; a link or a
  // folder of someone else's is never used.
  if (::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
      (info.st_mode & 077) != 0)
    ::chmod(path.constData(), 0700);
  return IsPrivateFolder(folder) ? folder : QString();
}

TSingleInstance::TSingleInstance(const QString& folder, QObject* parent) : QObject(parent)
{
  folder_ = folder.isEmpty() ? PrivateFolder() : folder;
  if (folder_.isEmpty())
    return; // no guard at all rather than one that another user could hold
  if (!folder_.endsWith('/'))
    folder_ += '/';
  QDir().mkpath(folder_);

  const QByteArray lockPath = QFile::encodeName(LockFileName());
  lockFd_ = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lockFd_ < 0)
    return; // no guard at all rather than a program that cannot start
  if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK)
      secondInstance_ = true;
    ::close(lockFd_);
    lockFd_ = -1;
    return;
  }
  Listen();
}

TSingleInstance::~TSingleInstance()
{
  if (listenFd_ >= 0) {
    delete listener_;
    ::close(listenFd_);
    RemoveSocketFile(SocketName());
  }
  if (lockFd_ >= 0)
    ::close(lockFd_); // releases the lock
}

void TSingleInstance::Listen()
{
  sockaddr_un address;
  if (!SocketAddress(SocketName(), address))
    return;
  // Holding the lock proves that a socket file left behind belongs to a dead copy.
  RemoveSocketFile(SocketName());
  listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0)
    return;
  // The folder is the user's own; the socket file is closed to others as well.
  if (::bind(listenFd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::chmod(address.sun_path, 0600) != 0 || ::listen(listenFd_, ListenQueue) != 0) {
    ::close(listenFd_);
    listenFd_ = -1;
    RemoveSocketFile(SocketName());
    return;
  }
  if (QCoreApplication::instance())
    Serve();
}

void TSingleInstance::Serve()
{
  if (listenFd_ < 0 || listener_)
    return;
  // Peers that asked before this are waiting in the queue and are served now.
  listener_ = new QSocketNotifier(qintptr(listenFd_), QSocketNotifier::Read, this);
  connect(listener_, &QSocketNotifier::activated, this, &TSingleInstance::AcceptConnections);
}

void TSingleInstance::AcceptConnections()
{
  for (;;) {
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR)
        continue;
      return; // nothing more waiting
    }
    if (peers_ >= MultInst::MaxPeers) {
      ::close(fd);
      continue;
    }
    ServePeer(fd);
  }
}

void TSingleInstance::ServePeer(int fd)
{
  ++peers_;
  // The peer's notifier, timer and buffer live and die together.
  auto* peer = new QObject(this);
  auto* notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, peer);
  auto buffer = std::make_shared<QByteArray>();
  const auto drop = [this, peer, notifier, fd] {
    if (!notifier->isEnabled())
      return; // already dropped
    notifier->setEnabled(false);
    ::close(fd);
    --peers_;
    peer->deleteLater();
  };
  // Ours write their line at once and hang up; a silent peer is dropped.
  QTimer::singleShot(MultInst::PeerTimeoutMs, peer, drop);
  connect(notifier, &QSocketNotifier::activated, peer, [this, fd, buffer, drop] {
    char bytes[128];
    for (;;) {
      const ssize_t got = ::read(fd, bytes, sizeof bytes);
      if (got > 0) {
        buffer->append(bytes, qsizetype(got));
        qsizetype end;
        while ((end = buffer->indexOf('\n')) >= 0) {
          const QByteArray line = buffer->left(end + 1);
          buffer->remove(0, end + 1);
          if (line == MultInst::RestoreRequest)
            emit RestoreRequested();
        }
        // A peer that sends anything but short lines is not one of ours.
        if (buffer->size() > 64) {
          drop();
          return;
        }
        continue;
      }
      if (got < 0 && errno == EINTR)
        continue;
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return; // wait for more
      drop();   // hung up, or the socket failed
      return;
    }
  });
}

bool TSingleInstance::AskFirstToRestore(int timeoutMs) const
{
  sockaddr_un address;
  if (!SocketAddress(SocketName(), address))
    return false;
  QElapsedTimer clock;
  clock.start();
  // The first copy takes the lock before it listens; give a copy that started
  // at the same moment a little time to open its socket.
  do {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
      return false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      // A local socket takes a line this short whole or not at all; the send
      // waits no longer than the time that is left.
      const int left = qMax(1, timeoutMs - int(clock.elapsed()));
      timeval limit{left / 1000, (left % 1000) * 1000};
      ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
      const QByteArray& line = MultInst::RestoreRequest;
      const bool sent = ::send(fd, line.constData(), size_t(line.size()), MSG_NOSIGNAL) == line.size();
      ::close(fd);
      return sent;
    }
    ::close(fd);
    QThread::msleep(50);
  } while (clock.elapsed() < timeoutMs);
  return false;
}
