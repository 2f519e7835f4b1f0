// The values of a cached dataset's rows: reading them, their display texts,
// and the conversion of what a page or a grid writes into a field's type.
#include "TCachedDataSet.h"

#include "EDatabaseError.h"
#include "SQLite3Utils.h"
#include "TypedDate.h"

#include <QLocale>

// --- Values ---

QVariant TCachedDataSet::Value(int field) const
{
  // A bad index or an empty dataset answers an invalid value, which reads as NULL, whereas
  // SetValue raises for a bad index.
  if (field < 0 || field >= int(fields_.size()) || current_ < 0)
    return {};
  if (state_ == dsEdit || state_ == dsInsert)
    return buffer_[size_t(field)];
  return rows_[size_t(current_)]->Values.At(size_t(field));
}

QVariant TCachedDataSet::RowValue(int row, int field) const
{
  if (row < 0 || row >= int(rows_.size()) || field < 0 || field >= int(fields_.size()))
    return {};
  // The row being edited shows its unposted values here too, so a view reading by row number
  // agrees with Value.
  if (row == current_ && (state_ == dsEdit || state_ == dsInsert))
    return buffer_[size_t(field)];
  return rows_[size_t(row)]->Values.At(size_t(field));
}

// Formats the value passed in, not the current row's, so callers can use it for any row. Date and
// time types arrive as Julian day numbers: 2451545 in a date field gives "2000-01-01".
QString TCachedDataSet::DisplayText(int field, const QVariant& value) const
{
  if (field < 0 || field >= int(fields_.size()) || IsNullValue(value))
    return {};
  const TField& f = fields_[size_t(field)];
  if (f.Secret)
    return {};
  switch (f.DataType) {
  case ftDate:
    return JulianDayToQDate(value.toDouble()).toString(QStringLiteral("yyyy-MM-dd"));
  case ftDateTime:
  case ftTimeStamp:
    return DateTime::ToQDateTime(JulianDayToDateTime(value.toDouble())).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
  case ftTime:
    return DateTime::ToQDateTime(JulianDayToTime(value.toDouble())).time().toString(QStringLiteral("hh:mm:ss"));
  case ftFloat:
  case ftCurrency:
    return FloatToGeneralText(value.toDouble());
  case ftBoolean:
    return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
  case ftBlob:
  case ftGraphic:
    return QStringLiteral("(BLOB)");
  default:
    return value.toString();
  }
}

QDate TCachedDataSet::AsDate(const QString& field) const
{
  const QVariant v = Value(field);
  return IsNullValue(v) ? QDate() : JulianDayToQDate(v.toDouble());
}

bool TCachedDataSet::HasSecretValue(const QString& field) const
{
  const int f = FieldNo(field);
  if (!IsNullValue(Value(f)))
    return true;
  // Once applied, a secret's value is gone from the cache and only its bit in SecretSet remains.
  // The mask has 64 bits, so the field index is checked before the shift.
  return current_ >= 0 && f < 64 && (rows_[size_t(current_)]->SecretSet & (quint64(1) << f)) != 0;
}

// Changes nothing in the dataset, so a caller can test an input without being in edit state.
// SetValue and ApplyUpdates both store what it returns.
QVariant TCachedDataSet::Convert(int field, const QVariant& value) const
{
  if (field < 0 || field >= int(fields_.size()))
    throw EDatabaseError(QStringLiteral("Field index out of range"));
  if (IsNullValue(value))
    return {};
  const TField& f = fields_[size_t(field)];
  const bool isText = value.typeId() == QMetaType::QString;
  const QString text = isText ? value.toString() : QString();
  // Only a truly empty text counts as NULL. Blanks alone are kept in a string field and raise in a
  // number field.
  if (isText && text.isEmpty())
    return {};
  // Builds the exception for the caller to throw, quoting the text as it was typed, before
  // trimming.
  auto bad = [&](const char* what) {
    return EDatabaseError(QStringLiteral("'%1' is not a valid %2").arg(text, QLatin1String(what)));
  };
  bool ok = true;
  switch (f.DataType) {
  case ftString:
  case ftWideString:
  case ftMemo:
  case ftFmtMemo:
    return value.toString();
  case ftInteger:
  case ftSmallint:
  case ftWord:
  case ftAutoInc:
  case ftLargeint: {
    // A text must be a whole number, so "2.7" raises, while a floating point 2.7 is rounded to 3.
    qint64 i = 0;
    if (isText) {
      i = text.trimmed().toLongLong(&ok);
      if (!ok)
        throw bad("integer value");
    } else if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
      i = qRound64(value.toDouble());
    } else {
      i = value.toLongLong();
    }
    return f.DataType == ftLargeint ? QVariant(i) : QVariant(int(i));
  }
  case ftFloat:
  case ftCurrency: {
    if (isText) {
      // The C locale makes the point the decimal mark whatever the user's regional settings are.
      const double d = QLocale::c().toDouble(text.trimmed(), &ok);
      if (!ok)
        throw bad("floating point value");
      return d;
    }
    return value.toDouble();
  }
  case ftBoolean:
    if (isText) {
      // Case and outer blanks don't matter: " True " is accepted, while "yes" raises.
      const QString t = text.trimmed().toLower();
      if (t == QLatin1String("true") || t == QLatin1String("t") || t == QLatin1String("1"))
        return true;
      if (t == QLatin1String("false") || t == QLatin1String("f") || t == QLatin1String("0"))
        return false;
      throw bad("boolean value");
    }
    return value.toBool();
  case ftDate:
  case ftDateTime:
  case ftTimeStamp:
  case ftTime: {
    if (value.typeId() == QMetaType::QDate)
      return QDateToJulianDay(value.toDate());
    // A date field drops the time of day; the other types keep it.
    if (value.typeId() == QMetaType::QDateTime)
      return f.DataType == ftDate ? QDateToJulianDay(value.toDateTime().date())
                                  : DateTimeToJulianDay(DateTime::FromQDateTime(value.toDateTime()));
    if (isText) {
      const QString t = text.trimmed();
      // A full date and time is tried first. A text such as "2024-05-01" fails that format and is
      // then read as a date alone, and a date field goes that way for every text.
      const QDateTime dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
      if (dt.isValid() && f.DataType != ftDate)
        return DateTimeToJulianDay(DateTime::FromQDateTime(dt));
      const QDate d = ParseTypedDate(t);
      if (!d.isValid())
        throw bad("date");
      return QDateToJulianDay(d);
    }
    return value.toDouble(); // already a Julian day number
  }
  case ftBlob:
  case ftGraphic:
    return value.toByteArray();
  default:
    return value;
  }
}

void TCachedDataSet::SetValue(int field, const QVariant& value)
{
  CheckActive();
  if (readOnly_)
    throw EDatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
  if (state_ != dsEdit && state_ != dsInsert)
    throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
  if (field < 0 || field >= int(fields_.size()))
    throw EDatabaseError(QStringLiteral("Field index out of range"));
  if (fields_[size_t(field)].ReadOnly)
    throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(fields_[size_t(field)].FieldName));
  // Convert may throw. Nothing has been changed by then, so the buffer keeps its former value and
  // modified_ stays as it was.
  buffer_[size_t(field)] = Convert(field, value);
  // Set even when the new value equals the old one, so Post then logs the row as modified.
  modified_ = true;
  if (Notifying())
    emit RowChanged(current_);
}
