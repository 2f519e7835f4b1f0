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

// A trigram full-text index finds a text of three characters or more; a
// shorter one has no trigram to look up.
inline bool TrigramSearchable(const QString& text) { return text.toUcs4().size() >= 3; }

// The text as one full-text phrase: in double quotes, a double quote in it
// doubled, so no character of it is read as query syntax.
inline QString TrigramPhrase(const QString& text)
{
  QString phrase = text;
  phrase.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + phrase + QLatin1Char('"');
}
