#pragma once
// What the search for a static file answered for a document, kept while every
// folder the answer rests on is as it was. The search matches names without
// regard to case and follows links, which costs a few dozen calls into the
// kernel for each of the dozen files a page view asks for; a check of the
// folders costs one each. A folder's entries change only with its
// modification time (an entry added, removed or renamed), and a folder
// replaced or a link re-pointed changes the identity or the time of a folder
// it sits in, so equal stamps mean the search would answer the same. A folder
// changed within the last seconds is not trusted to show a change that follows
// in the same tick of the file system's clock, so an answer resting on one is
// not kept. Past MaxEntries documents the memory starts over.
//
// The folders are watched besides (FolderWatch), so that an answer whose
// folders were found unchanged goes out again without a look at any of them
// while the kernel reports no change in the watched folders since: one call
// for the whole answer. A report sends the next request back to the stamps,
// which still decide; a folder that cannot be watched (a link on its way)
// is looked at every time, as before.
#include "FolderWatch.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

class FoundFiles {
public:
  static constexpr int MaxEntries = 4096;

  struct TStamp {
    bool Folder = false; // it is a folder (links followed)
    quint64 Device = 0, Inode = 0;
    qint64 ModifiedSec = 0, ModifiedNsec = 0, ChangedSec = 0, ChangedNsec = 0;
    friend bool operator==(const TStamp&, const TStamp&) = default;
  };
  // Each folder by its name as the system takes it, and its stamp.
  using TFolders = std::vector<std::pair<QByteArray, TStamp>>;

  // The folder as it is now.
  static TStamp StampOf(const QByteArray& folder);
  // Adds the folder's stamp to the list once.
  static void Note(TFolders& folders, const QString& folder);

  // The kept answer for the document while its folders are unchanged.
  std::optional<QString> Find(const QString& document) const;
  // Keeps the answer unless one of the folders changed too lately to tell.
  void Keep(const QString& document, const QString& path, TFolders folders);
  void Clear();

  // The watch over the site's folders, shared by the searches and the files
  // they find, so a request takes the kernel's reports once for each.
  static FolderWatch& Watch();
  // The count of reports a kept answer was last found unchanged at: never.
  static constexpr quint64 NotSeen = ~quint64(0);

private:
  struct TEntry {
    QString Path;
    TFolders Folders;
    // Whether every folder is watched, and the reports counted when the
    // stamps were last found as they were.
    bool Watched = false;
    mutable std::atomic<quint64> Seen{NotSeen};
  };
  mutable std::mutex lock_;
  QHash<QString, std::shared_ptr<const TEntry>> entries_;
};
