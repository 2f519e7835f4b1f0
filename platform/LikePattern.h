#pragma once
// Search texts in LIKE conditions: what the user typed is matched literally,
// so a typed "%" or "_" finds that character and not any text. A condition is
// written "Name like ? escape '\'" (LikeEscapeClause) and binds LikeContains(text).
#include <QList>
#include <QString>

inline constexpr const char* LikeEscapeClause = " escape '\\'";

// The pattern "%<text>%" with "\", "%" and "_" of the text escaped by "\".
inline QString LikeContains(const QString& text)
{
  QString escaped;
  escaped.reserve(text.size() + 2);
  escaped += QLatin1Char('%');
  for (QChar c : text) {
    if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
      escaped += QLatin1Char('\\');
    escaped += c;
  }
  escaped += QLatin1Char('%');
  return escaped;
}
