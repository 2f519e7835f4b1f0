#pragma once
// An exclusive lock on a folder, held by one process at a time: a kernel lock on
// the folder itself (no lock file), so it dies with a killed process and leaves
// nothing behind. Starts that make files in the folder take it so that two of
// them never make, or clear away, each other's files.
#include <QString>

class TFolderLock {
public:
  enum TResult { Locked, Busy, Unavailable };

  TFolderLock() = default;
  ~TFolderLock() { Release(); }
  TFolderLock(const TFolderLock&) = delete;
  TFolderLock& operator=(const TFolderLock&) = delete;

  // Tries for up to waitMs (0: once). Busy when another process held it all
  // that time; Unavailable when the folder cannot be opened as a folder.
  TResult Acquire(const QString& folder, int waitMs);
  void Release();
  bool Held() const { return fd_ >= 0; }

private:
  int fd_ = -1;
};
