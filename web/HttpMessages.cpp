/*
 * Header lookup and setting over a plain list of pairs: names match in any letter case, and
 * setting a name again replaces its first value in place.
 */
#include "HttpMessages.h"

QByteArray THttpRequest::Header(QByteArrayView name) const
{
  for (const auto& [key, value] : Headers)
    if (key.compare(name, Qt::CaseInsensitive) == 0)
      return value;
  return {};
}

void THttpResponse::SetHeader(const QByteArray& name, const QByteArray& value)
{
  for (auto& [key, old] : Headers)
    if (key.compare(name, Qt::CaseInsensitive) == 0) {
      old = value;
      return;
    }
  Headers.emplace_back(name, value);
}

void THttpResponse::Redirect(const QString& location)
{
  Status = 302;
  SetHeader("Location", location.toUtf8());
}
