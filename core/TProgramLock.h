#pragma once
// One running copy per program folder: an exclusive kernel lock on a lock file
// in the database folder, held from the start until the shutdown. Unlike the
// single-instance guard, which lives in a folder of the user's session, it
// keeps out a copy from any session or user that can reach the folder. The
// system drops the lock when a copy dies, so a killed copy never keeps the
// next start out; the file itself stays and is used again.
#include <QString>

class TProgramLock {
public:
  enum TResult { Locked, Busy, Unavailable };

  // In the database folder, named after the single-instance guard.
  static inline const QString FileName = QStringLiteral("Veltrano.T.M.V.lock");

  TProgramLock() = default;
  ~TProgramLock() { Release(); }
  TProgramLock(const TProgramLock&) = delete;
  TProgramLock& operator=(const TProgramLock&) = delete;

  // Tries once. The lock file is made, readable by its owner only, when it is
  // missing. Busy when another copy holds it; Unavailable when the file can be
  // neither made nor opened (the folder is missing or not this user's).
  TResult Acquire(const QString& folder);
  void Release();
  bool Held() const { return fd_ >= 0; }

private:
  int fd_ = -1;
};
