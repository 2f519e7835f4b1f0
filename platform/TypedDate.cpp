/*
 * Reads a typed date by matching the trimmed text against two patterns, and words the warning for
 * a text that is no date.
 */
#include "TypedDate.h"

#include <QRegularExpression>

QDate ParseTypedDate(const QString& text)
{
  // The \2 demands the same separator twice: 2026-9-1 matches, 2026-9/1 does not.
  static const QRegularExpression separated(QStringLiteral("^(\\d{4})([-/.])(\\d{1,2})\\2(\\d{1,2})$"));
  static const QRegularExpression digits(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
  const QString t = text.trimmed();
  int year = 0;
  int month = 0;
  int day = 0;
  if (const QRegularExpressionMatch m = separated.match(t); m.hasMatch()) {
    year = m.captured(1).toInt();
    month = m.captured(3).toInt();
    day = m.captured(4).toInt();
  } else if (const QRegularExpressionMatch d = digits.match(t); d.hasMatch()) {
    year = d.captured(1).toInt();
    month = d.captured(2).toInt();
    day = d.captured(3).toInt();
  } else {
    return {};
  }
  // QDate answers an invalid date for a month or day that does not exist.
  return QDate(year, month, day);
}

QString TypedDateRefusal(const QString& field, const QString& typed)
{
  // Both values go in with one arg call, so a "%2" inside the field name is not replaced.
  return QStringLiteral("“%1”只能填写日期，如2026-09-01，“%2”不是日期。").arg(field, typed);
}
