#pragma once
// One running copy per user session. The first copy holds an exclusive lock and
// listens on a local socket, both named "Veltrano.T.M.V" in a folder private
// to the user; a second copy finds the lock taken, asks the first copy through the
// socket to bring its window back, and ends without touching anything.
//
// The lock is a kernel file lock, so the system drops it when a copy dies: the
// lock of a killed copy never keeps the next start out.
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace MultInst {
inline const QString Name = QStringLiteral("Veltrano.T.M.V");
// The one request a peer may make. The running copy never ends itself on a
// peer's word: any local process could otherwise stop it in the middle of a write.
inline const QByteArray RestoreRequest = QByteArrayLiteral("restore\n");
// A peer has this long to make its request; one that connects and sends
// nothing is dropped, so it cannot hold the running copy's attention.
constexpr int PeerTimeoutMs = 1000;
// Peers served at once; more are dropped as they connect.
constexpr int MaxPeers = 4;
} // namespace MultInst

class TSingleInstance : public QObject {
  Q_OBJECT
public:
  // folder: where the lock and the socket live; empty means PrivateFolder().
  // Without a private folder there is no guard: every start runs. A guard
  // made before the application object (a second start then ends before it
  // connects to the display) serves its peers once Serve() is called.
  explicit TSingleInstance(const QString& folder = QString(), QObject* parent = nullptr);
  ~TSingleInstance() override;
  TSingleInstance(const TSingleInstance&) = delete;
  TSingleInstance& operator=(const TSingleInstance&) = delete;

  // A folder that only this user can enter: the runtime folder when it is one
  // (a folder of this user's, closed to others), else ".veltrano" under the
  // home folder, made with owner-only rights. Empty when neither can be had;
  // never a shared folder, where another user could hold the lock or the name.
  static QString PrivateFolder();

  // True when another copy held the lock when this one was made.
  bool SecondInstance() const { return secondInstance_; }
  QString LockFileName() const { return folder_ + MultInst::Name + QStringLiteral(".lock"); }
  QString SocketName() const { return folder_ + MultInst::Name; }

  // In a second copy: asks the running copy to restore its main window. Answers
  // whether the request was delivered; a copy still starting up may miss it.
  bool AskFirstToRestore(int timeoutMs = 2000) const;

  // In the first copy: starts taking the peers' requests, which needs the
  // application object's event loop. A guard made after the application
  // object serves from the start.
  void Serve();

signals:
  // In the first copy: a second start asked for the main window.
  void RestoreRequested();

private:
  void Listen();
  void AcceptConnections();
  void ServePeer(int fd);

  QString folder_;
  int lockFd_ = -1;
  bool secondInstance_ = false;
  // The listening socket: a plain Unix socket, so the program needs no network
  // library to start.
  int listenFd_ = -1;
  QSocketNotifier* listener_ = nullptr;
  int peers_ = 0;
};
