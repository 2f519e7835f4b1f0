#include "TSQLite3BlobStream.h"

#include <QString>
#include <algorithm>
#include <cstring>

EStreamError::EStreamError(const QString& message) : std::runtime_error(message.toStdString()) {}

qsizetype TSQLite3BlobStream::Seek(qsizetype position)
{
  position_ = std::clamp<qsizetype>(position, 0, bytes_.size());
  return position_;
}

qsizetype TSQLite3BlobStream::Read(char* buffer, qsizetype count)
{
  const qsizetype n = std::clamp<qsizetype>(bytes_.size() - position_, 0, std::max<qsizetype>(count, 0));
  if (n > 0)
    std::memcpy(buffer, bytes_.constData() + position_, size_t(n));
  position_ += n;
  return n;
}

qsizetype TSQLite3BlobStream::Write(const char*, qsizetype)
{
  throw EStreamError(QStringLiteral("Cannot write to a read-only stream"));
}
