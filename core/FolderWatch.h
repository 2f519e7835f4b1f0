#pragma once
// Changes in folders as the kernel reports them (inotify), so that a reader
// tells that nothing changed with one call instead of one look per folder or
// file: the kernel queues its report before the call that made the change
// returns, whatever process made it, so a reader that takes the queue after a
// change has finished always finds it there. Each folder is watched either
// wholly (itself and every entry in it) or for a few named entries only (a
// folder above a watched one, where only the entry that leads down matters,
// or a database's folder, where only its file and journals do). Changes()
// counts every report on what is watched since the watch began. A report lost
// to a full queue counts as a change. A folder whose watch ends (removed,
// renamed, its file system unmounted) counts as a change and is no longer
// watched, so what rested on it is no longer taken as unchanged. Where the
// kernel gives no watch (none on this system, or its limit reached) the calls
// that add one answer false and callers look for themselves. Writes
// through a memory map of a file are not reported; nothing here writes so.
#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QSet>
#include <cstdint>
#include <functional>
#include <mutex>

class FolderWatch {
public:
  // Called under the watch's lock for every counted report, with the entry
  // named (empty for the folder itself or a lost report).
  using TReport = std::function<void(QByteArrayView name)>;

  explicit FolderWatch(TReport report = {});
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // Ends every watch and closes the kernel's queue, which the next watch
  // opens again; counts as a change, so nothing rests on the watches ended.
  void Reset();

  // Watches the folder wholly, and each folder above it up to the root for
  // the entry that leads to it, so a folder on the way renamed, removed or
  // replaced is reported too. Only for a path without links (its canonical
  // path): a link's target could change where no watch sees it. False when
  // any of them could not be watched.
  bool WatchPath(const QByteArray& folder);
  // Watches the entry of this name in the folder (and the folder itself).
  bool WatchEntry(const QByteArray& folder, const QByteArray& name);
  // Watches a file itself: a change through any of its names, its removal or
  // its renaming. Its folder's watch sees only changes through that folder.
  bool WatchFile(const QByteArray& file);
  // Whether WatchPath's watches for the folder all still stand.
  bool Watched(const QByteArray& folder) const;
  // Whether the watch on this folder or file (any kind) still stands.
  bool Standing(const QByteArray& folder) const;

  // Takes the kernel's reports so far; the number of changes since the watch
  // began.
  quint64 Changes();

  // While one stands on a thread, each watch asked there takes the kernel's
  // reports once and answers that count again: a request's answer rests on
  // one look, and a change after it is one that the request may or may not
  // show, as any change made while it is answered.
  class TOneLook {
  public:
    TOneLook();
    ~TOneLook();
    TOneLook(const TOneLook&) = delete;
    TOneLook& operator=(const TOneLook&) = delete;
  };

private:
  struct TWatched {
    QByteArray Folder;
    bool Whole = false;
    QSet<QByteArray> Names;
  };
  int AddLocked(const QByteArray& path, uint32_t events, bool folder = true);
  void ReadLocked();

  // Opened by the first watch: a watch that is never asked for holds no
  // descriptor.
  int fd_ = -1;
  TReport report_;
  mutable std::mutex lock_;
  quint64 changes_ = 0;
  QHash<int, TWatched> byWatch_;
  QHash<QByteArray, int> byFolder_;
};
