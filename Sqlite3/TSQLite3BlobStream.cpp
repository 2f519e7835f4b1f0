/*
 * Implements the stream's error and its Write, which throws whatever it is given.
 */
#include "TSQLite3BlobStream.h"

#include <QString>

EStreamError::EStreamError(const QString& message) : std::runtime_error(message.toStdString()) {}

qsizetype TSQLite3BlobStream::Write(const char*, qsizetype)
{
  throw EStreamError(QStringLiteral("Cannot write to a read-only stream"));
}
