#pragma once
// A read-only stream over the bytes of one cell of a query's current row. It
// shares the row's bytes (no copy) and stays valid after the row moves on.
#include <QByteArray>
#include <stdexcept>

class QString;

// The stream error: raised by every write.
class EStreamError : public std::runtime_error {
public:
  explicit EStreamError(const QString& message);
};

class TSQLite3BlobStream {
public:
  TSQLite3BlobStream() = default;
  explicit TSQLite3BlobStream(const QByteArray& bytes) : bytes_(bytes) {}
  TSQLite3BlobStream(const char* buffer, qsizetype size) : bytes_(buffer, size) {}

  qsizetype Size() const { return bytes_.size(); }
  // Raises EStreamError "Cannot write to a read-only stream".
  [[noreturn]] qsizetype Write(const char* buffer, qsizetype count);
  // The whole content.
  const QByteArray& Bytes() const { return bytes_; }

private:
  QByteArray bytes_;
};
