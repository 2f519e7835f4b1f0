#pragma once
// What the server knows of a static file before it sends it: its size, its
// modification time, the validators a browser's cache keeps (Last-Modified
// and ETag), and, for a small file only, its bytes. Small files are read once
// and kept in memory until their modification time or size changes; larger
// ones are sent from disk in pieces, so a big download costs no more memory
// than a small one. A kept file whose folder is watched (FoundFiles::Watch)
// goes out without a look at the disk while no change has been reported
// since its size and time were last found as they were.
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <mutex>

class StaticFileStore {
public:
  // Files below this size are kept in memory.
  static constexpr qint64 SmallFileLimit = 256 * 1024;
  // Beyond this many kept bytes the memory starts over.
  static constexpr qint64 KeptBytesLimit = 32 * 1024 * 1024;

  struct TFile {
    bool Found = false;
    QString Path;
    qint64 Size = 0;
    QDateTime Modified;      // UTC
    QByteArray LastModified; // the HTTP date of Modified
    QByteArray ETag;         // quoted
    bool Kept = false;       // Bytes hold the whole file
    QByteArray Bytes;
    // Whether the answer's body is Bytes (a kept file, or one small enough to
    // be read whole) rather than the file read from disk as the client takes it.
    bool InMemory() const { return Kept || Size < SmallFileLimit; }
  };

  // The file as it is on disk now; a small one with its bytes.
  TFile Open(const QString& path);
  void Clear();
  qint64 KeptBytes() const;

  // Whether a GET or HEAD with these headers may be answered 304 for the file:
  // If-None-Match names its ETag (or "*"), or, without If-None-Match,
  // If-Modified-Since is no earlier than its modification.
  static bool NotModified(const TFile& file, const QByteArray& ifNoneMatch, const QByteArray& ifModifiedSince);
  // The date as HTTP writes it ("Sun, 06 Nov 1994 08:49:37 GMT").
  static QByteArray HttpDate(const QDateTime& time);
  // An HTTP date read back; invalid when it is not one.
  static QDateTime ParseHttpDate(const QByteArray& text);

private:
  struct TKept {
    TFile File;
    // The reports counted when its size and time were last found unchanged
    // with its folder and itself watched; FoundFiles::NotSeen when not.
    quint64 Seen;
  };
  // Watches the file's folder and the file (a change through another link of
  // it is reported on the file only); true when both stand, standing when
  // they stood already.
  static bool Watch(const QString& path, bool& standing);

  mutable std::mutex lock_;
  QHash<QString, TKept> kept_;
  qint64 keptBytes_ = 0;
};
