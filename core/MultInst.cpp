#include "MultInst.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder of this user's that nobody else may enter: no link, owner-only rights.
bool IsPrivateFolder(const QString& folder)
{
  struct stat info {};
  return ::lstat(QFile::encodeName(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
         info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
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
  if (server_) {
    server_->close();
    QLocalServer::removeServer(SocketName());
  }
  if (lockFd_ >= 0)
    ::close(lockFd_); // releases the lock
}

void TSingleInstance::Listen()
{
  // Holding the lock proves that a socket file left behind belongs to a dead copy.
  QLocalServer::removeServer(SocketName());
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(SocketName())) {
    delete server_;
    server_ = nullptr;
    return;
  }
  connect(server_, &QLocalServer::newConnection, this, &TSingleInstance::AcceptConnections);
}

void TSingleInstance::AcceptConnections()
{
  while (QLocalSocket* peer = server_->nextPendingConnection()) {
    connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
    if (peers_ >= MultInst::MaxPeers) {
      peer->abort();
      continue;
    }
    ++peers_;
    connect(peer, &QObject::destroyed, this, [this] { --peers_; });
    // Ours write their line at once and hang up; a silent peer is dropped.
    QTimer::singleShot(MultInst::PeerTimeoutMs, peer, [peer] { peer->abort(); });
    connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
      while (peer->canReadLine()) {
        if (peer->readLine(64) == MultInst::RestoreRequest)
          emit RestoreRequested();
      }
      // A peer that sends anything but short lines is not one of ours.
      if (peer->bytesAvailable() > 64)
        peer->abort();
    });
  }
}

bool TSingleInstance::AskFirstToRestore(int timeoutMs) const
{
  QElapsedTimer clock;
  clock.start();
  // The first copy takes the lock before it listens; give a copy that started
  // at the same moment a little time to open its socket.
  do {
    QLocalSocket socket;
    socket.connectToServer(SocketName());
    if (socket.waitForConnected(qMax(1, timeoutMs - int(clock.elapsed())))) {
      socket.write(MultInst::RestoreRequest);
      const bool sent = socket.waitForBytesWritten(qMax(1, timeoutMs - int(clock.elapsed())));
      socket.disconnectFromServer();
      if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(200);
      return sent;
    }
    QThread::msleep(50);
  } while (clock.elapsed() < timeoutMs);
  return false;
}
