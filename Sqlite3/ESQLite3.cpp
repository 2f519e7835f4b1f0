/*
 * Each constructor formats its text twice, for what() and for message_, so both give the same
 * wording. The file errors go through the plain-text constructor and so carry code 0.
 */
#include "ESQLite3.h"

ESQLite3::ESQLite3(int code, const QString& text)
    : std::runtime_error(QStringLiteral("SQLite3 Error %1 - %2").arg(code).arg(text).toStdString()), code_(code),
      errorMessage_(text), message_(QStringLiteral("SQLite3 Error %1 - %2").arg(code).arg(text))
{
}

ESQLite3::ESQLite3(int code)
    : std::runtime_error(QStringLiteral("SQLite3 Error %1").arg(code).toStdString()), code_(code),
      message_(QStringLiteral("SQLite3 Error %1").arg(code))
{
}

ESQLite3::ESQLite3(const QString& text)
    : std::runtime_error(text.toStdString()), code_(0), errorMessage_(text), message_(text)
{
}

EFOpenError::EFOpenError(const QString& fullPath) : ESQLite3(QStringLiteral("Cannot open file %1").arg(fullPath)) {}

EFCreateError::EFCreateError(const QString& fullPath) : ESQLite3(QStringLiteral("Cannot create file %1").arg(fullPath))
{
}

QString ExceptionMessage(const std::exception& e)
{
  // Only ESQLite3 keeps a QString; what() of the others is taken as UTF-8.
  if (auto* s = dynamic_cast<const ESQLite3*>(&e))
    return s->Message();
  return QString::fromUtf8(e.what());
}
