/*
 * Moves values between Qt and SQLite and holds the small SQL helpers around that. Cells are read
 * by switching on their kind, and a kind with no sensible conversion gives an empty text or zero
 * instead of an error. Binding goes the other way: BindValues calls BindVariant for each value,
 * which picks the sqlite3_bind call by the variant's type. Floats pass through one formatter and
 * one parser that do not use the user's locale. The statement helpers finalize what they prepare,
 * and both collations share one comparison.
 */
#include "SQLite3Utils.h"

#include <QCollator>
#include <QLocale>
#include <cmath>
#include <cstdio>
#include <sqlite3.h>

QString ValueAsText(const TSQLite3Value& v) { return ValueAsWideText(v); }

QString ValueAsWideText(const TSQLite3Value& v)
{
  switch (v.kind) {
  case TSQLite3Value::vkInteger:
    return QString::number(v.integer);
  case TSQLite3Value::vkFloat:
    return FloatToSQLText(v.real);
  case TSQLite3Value::vkText:
    return QString::fromUtf8(v.bytes);
  default:
    return {};
  }
}

double ValueAsFloat(const TSQLite3Value& v)
{
  switch (v.kind) {
  case TSQLite3Value::vkInteger:
    return static_cast<double>(v.integer);
  case TSQLite3Value::vkFloat:
    return v.real;
  case TSQLite3Value::vkText:
    // A text that is not wholly a number, such as "2024-01-01", reads as 0.0; the date readers
    // below get their day number from here too.
    return SQLTextToFloat(QString::fromUtf8(v.bytes), 0.0);
  default:
    return 0.0;
  }
}

qint64 ValueAsInt64(const TSQLite3Value& v)
{
  switch (v.kind) {
  case TSQLite3Value::vkInteger:
    return v.integer;
  case TSQLite3Value::vkFloat:
    // Cuts toward zero: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<qint64>(std::trunc(v.real));
  case TSQLite3Value::vkText: {
    bool ok = false;
    // The whole text must be an integer: " 12 " gives 12, but "12.5" gives 0, unlike a float cell
    // of 12.5, which gives 12.
    qint64 n = QString::fromUtf8(v.bytes).trimmed().toLongLong(&ok);
    return ok ? n : 0;
  }
  default:
    return 0;
  }
}

qint32 ValueAsInteger(const TSQLite3Value& v)
{
  switch (v.kind) {
  case TSQLite3Value::vkInteger:
    // Keeps the low 32 bits: 4294967297 becomes 1 and 4294967295 becomes -1.
    return static_cast<qint32>(static_cast<quint32>(v.integer & 0xFFFFFFFF));
  case TSQLite3Value::vkFloat:
    return static_cast<qint32>(std::trunc(v.real));
  case TSQLite3Value::vkText: {
    bool ok = false;
    int n = QString::fromUtf8(v.bytes).trimmed().toInt(&ok);
    return ok ? n : 0;
  }
  default:
    return 0;
  }
}

TDateTime ValueAsDateTime(const TSQLite3Value& v) { return JulianDayToDateTime(ValueAsFloat(v)); }
TDateTime ValueAsDate(const TSQLite3Value& v) { return JulianDayToDate(ValueAsFloat(v)); }
TDateTime ValueAsTime(const TSQLite3Value& v) { return JulianDayToTime(ValueAsFloat(v)); }

int BindAnsiText(sqlite3_stmt* stmt, int index, const QString& text)
{
  // A null QString comes here as well and is bound as an empty text, not as NULL. The literal
  // outlives the statement, so SQLite need not copy it.
  if (text.isEmpty())
    return sqlite3_bind_text(stmt, index, "", 0, SQLITE_STATIC);
  const QByteArray utf8 = text.toUtf8();
  // utf8 dies on return, so SQLite has to take its own copy.
  return sqlite3_bind_text(stmt, index, utf8.constData(), utf8.size(), SQLITE_TRANSIENT);
}

int BindWideText(sqlite3_stmt* stmt, int index, const QString& text)
{
  if (text.isEmpty())
    return sqlite3_bind_text(stmt, index, "", 0, SQLITE_STATIC);
  // The length is in bytes, two for each UTF-16 unit: "abc" passes 6.
  return sqlite3_bind_text16(stmt, index, text.utf16(), static_cast<int>(text.size() * 2), SQLITE_TRANSIENT);
}

int BindVariant(sqlite3_stmt* stmt, int index, const QVariant& value)
{
  if (!value.isValid())
    return SQLITE_MISMATCH;
  switch (value.typeId()) {
  case QMetaType::Nullptr:
    return sqlite3_bind_null(stmt, index);
  case QMetaType::Bool:
    return sqlite3_bind_int(stmt, index, value.toBool() ? -1 : 0);
  case QMetaType::Short:
  case QMetaType::Int:
  case QMetaType::SChar:
  case QMetaType::Char:
  case QMetaType::UChar:
  case QMetaType::UShort:
    return sqlite3_bind_int(stmt, index, value.toInt());
  // Bound as 64 bits because an unsigned 4000000000 does not fit a signed int.
  case QMetaType::UInt:
  case QMetaType::LongLong:
  case QMetaType::Long:
    return sqlite3_bind_int64(stmt, index, value.toLongLong());
  case QMetaType::ULongLong:
  case QMetaType::ULong:
    // SQLite has no unsigned integers: a value above 9223372036854775807 is stored as the negative
    // number with the same bits, the largest one as -1.
    return sqlite3_bind_int64(stmt, index, static_cast<sqlite3_int64>(value.toULongLong()));
  case QMetaType::Float:
  case QMetaType::Double:
    return sqlite3_bind_double(stmt, index, value.toDouble());
  case QMetaType::QDate:
    return sqlite3_bind_double(stmt, index, DateTime::FromDate(value.toDate()));
  case QMetaType::QDateTime:
    return sqlite3_bind_double(stmt, index, DateTime::FromQDateTime(value.toDateTime()));
  case QMetaType::QString:
    return BindWideText(stmt, index, value.toString());
  case QMetaType::QByteArray: {
    const QByteArray b = value.toByteArray();
    return sqlite3_bind_blob(stmt, index, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
  }
  default:
    // Reached only by types without a case above, so a null QString is still bound as an empty
    // text.
    if (value.isNull())
      return sqlite3_bind_null(stmt, index);
    return SQLITE_MISMATCH;
  }
}

int BindValues(sqlite3_stmt* stmt, const QVariantList& values)
{
  // SQLite counts parameters from 1, the list from 0. When one value fails, those before it stay
  // bound.
  for (int i = 0; i < values.size(); ++i) {
    int rc = BindVariant(stmt, i + 1, values[i]);
    if (rc != SQLITE_OK)
      return rc;
  }
  return SQLITE_OK;
}

namespace {

// Rounds to 15 significant digits: digits without trailing zeros and the exponent E
// such that the value is 0.d1d2... x 10^E.
void SignificantDigits(double value, QString& digits, int& exponent)
{
  char buf[64];
  // 1234.5 prints as 1.23450000000000e+03, which leaves the digits "12345" and the exponent 4,
  // since 0.12345 x 10^4 is the value.
  std::snprintf(buf, sizeof buf, "%.14e", value); // d.dddddddddddddde[+-]xx
  QString s = QString::fromLatin1(buf);
  const int ePos = s.indexOf(QLatin1Char('e'));
  QString mantissa = s.left(ePos);
  exponent = s.mid(ePos + 1).toInt() + 1;
  mantissa.remove(QLatin1Char('.'));
  // One digit must stay, as the callers' exponent form takes the first digit on its own.
  while (mantissa.size() > 1 && mantissa.endsWith(QLatin1Char('0')))
    mantissa.chop(1);
  digits = mantissa;
}

// Shortest round-trip digits in SQLite's fixed or exponent form; whole numbers
// keep ".0" only in SQL text, where it keeps the value a REAL.
QString FormatFloat(double value, bool realSuffix)
{
  if (std::isnan(value))
    return QStringLiteral("NAN");
  if (std::isinf(value))
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
  // Negative zero equals 0.0 and so loses its sign here.
  if (value == 0.0)
    return realSuffix ? QStringLiteral("0.0") : QStringLiteral("0");
  QString sign;
  // The sign is set aside so that the digit string starts with a digit.
  if (value < 0) {
    sign = QStringLiteral("-");
    value = -value;
  }
  QString d;
  int e = 0;
  SignificantDigits(value, d, e);
  QString out;
  // The point falls inside or after the digits: "12345" with e = 4 gives 1234.5, and "15" with e =
  // 4 is padded to 1500. From e = 16 on, as for 1E15, the padding would pass the 15 digits that
  // are known.
  if (e >= 1 && e <= 15) {
    QString whole = d.left(e);
    while (whole.size() < e)
      whole += QLatin1Char('0');
    QString rest = d.mid(e);
    if (rest.isEmpty())
      out = realSuffix ? whole + QStringLiteral(".0") : whole;
    else
      out = whole + QLatin1Char('.') + rest;
  } else if (e >= -3 && e <= 0) {
    // Up to three zeros follow the point: 0.00012 has the digits "12" and e = -3, giving "0." +
    // "000" + "12".
    out = QStringLiteral("0.") + QString(-e, QLatin1Char('0')) + d;
  } else {
    // The exponent is one less than e because one digit now stands before the point: 0.00001 has e
    // = -4 and gives 1E-5.
    out = d.left(1);
    if (d.size() > 1)
      out += QLatin1Char('.') + d.mid(1);
    out += QLatin1Char('E') + QString::number(e - 1);
  }
  return sign + out;
}

} // namespace

QString FloatToSQLText(double value) { return FormatFloat(value, true); }

QString FloatToGeneralText(double value) { return FormatFloat(value, false); }

double SQLTextToFloat(const QString& text, double defaultValue)
{
  int i = 0, n = text.size();
  while (i < n && text[i].unicode() <= ' ')
    ++i;
  while (n > i && text[n - 1].unicode() <= ' ')
    --n;
  const QString t = text.mid(i, n - i);
  int p = 0;
  const int len = t.size();
  auto isDigit = [&](int k) { return k < len && t[k] >= QLatin1Char('0') && t[k] <= QLatin1Char('9'); };
  if (p < len && (t[p] == QLatin1Char('+') || t[p] == QLatin1Char('-')))
    ++p;
  // A digit must come first, so ".5" gives the default.
  if (!isDigit(p))
    return defaultValue;
  while (isDigit(p))
    ++p;
  if (p < len && t[p] == QLatin1Char('.')) {
    ++p;
    while (isDigit(p))
      ++p;
  }
  // mantissaEnd marks what will be converted, p what has been accepted. They part only for an
  // exponent without digits: "1E+" has mantissaEnd 1 and p 3, and reads as 1.
  int mantissaEnd = p;
  if (p < len && (t[p] == QLatin1Char('E') || t[p] == QLatin1Char('e'))) {
    int q = p + 1;
    if (q < len && (t[q] == QLatin1Char('+') || t[q] == QLatin1Char('-')))
      ++q;
    if (isDigit(q)) {
      while (isDigit(q))
        ++q;
      mantissaEnd = q;
      p = q;
    } else {
      // An exponent without digits is ignored, its letter and sign included.
      p = q;
    }
  }
  // Text left over spoils the whole number: "12abc" gives the default, not 12.
  if (p != len)
    return defaultValue;
  bool ok = false;
  double v = t.left(mantissaEnd).toDouble(&ok);
  return ok ? v : defaultValue;
}

QString QuoteIdentifier(const QString& name, QChar quote)
{
  QString inner = name;
  // Doubling the quote keeps it inside the name: a"b becomes "a""b".
  inner.replace(quote, QString(2, quote));
  return quote + inner + quote;
}

int SchemaKind(const QString& name)
{
  // Answers 0 for main or no name, 1 for temp and 2 for any other schema. One pair of double
  // quotes is taken off first, so "main" in quotes is also 0.
  QString n = name;
  if (n.size() > 2 && n.startsWith(QLatin1Char('"')) && n.endsWith(QLatin1Char('"')))
    n = n.mid(1, n.size() - 2);
  if (n.isEmpty() || n.compare(QLatin1String("main"), Qt::CaseInsensitive) == 0)
    return 0;
  if (n.compare(QLatin1String("temp"), Qt::CaseInsensitive) == 0)
    return 1;
  return 2;
}

QString PragmaPrefix(const QString& schema)
{
  QString s = QStringLiteral("PRAGMA ");
  if (SchemaKind(schema) != 0)
    s += QuoteIdentifier(schema) + QLatin1Char('.');
  return s;
}

bool IsMemoryName(const QString& name) { return name == QLatin1String(":memory:"); }

int DeclaredTypeAffinity(const QString& declaredType)
{
  // Answers 0 for integer, 1 for text, 2 for blob, 3 for real and 4 for the rest. The order of the
  // tests decides: "FLOATING POINT" holds "INT" and so answers 0, not 3.
  if (declaredType.size() < 3)
    return 4;
  const QString t = declaredType.toUpper();
  if (t.contains(QLatin1String("INT")))
    return 0;
  if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) || t.contains(QLatin1String("TEXT")))
    return 1;
  if (t.contains(QLatin1String("BLOB")))
    return 2;
  if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB")))
    return 3;
  return 4;
}

int ExecFirstStatement(sqlite3* handle, const QString& sql)
{
  if (!handle)
    return SQLITE_MISUSE;
  const QByteArray utf8 = sql.toUtf8();
  sqlite3_stmt* stmt = nullptr;
  // No tail pointer is asked for, so whatever follows the first statement is ignored.
  int rc = sqlite3_prepare_v2(handle, utf8.constData(), static_cast<int>(utf8.size() + 1), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return rc;
  }
  // Empty or comment-only SQL prepares to no statement and counts as done. Otherwise one step is
  // made, so a query stops at its first row.
  int step = stmt ? sqlite3_step(stmt) : SQLITE_DONE;
  int fin = sqlite3_finalize(stmt);
  if (fin != SQLITE_OK)
    return fin;
  if (step == SQLITE_ROW || step == SQLITE_DONE)
    return SQLITE_OK;
  return step;
}

int GetPragmaText(sqlite3* handle, const QString& pragma, const QString& schema, QByteArray& text)
{
  // Cleared first, so a failed read never leaves the caller an old text.
  text.clear();
  if (!handle)
    return SQLITE_NOTFOUND;
  const QByteArray utf8 = (PragmaPrefix(schema) + pragma + QLatin1Char(';')).toUtf8();
  sqlite3_stmt* stmt = nullptr;
  int result = SQLITE_NOTFOUND;
  if (sqlite3_prepare_v2(handle, utf8.constData(), -1, &stmt, nullptr) == SQLITE_OK && stmt) {
    if (sqlite3_step(stmt) == SQLITE_ROW) {
      const unsigned char* p = sqlite3_column_text(stmt, 0);
      // The bytes belong to the statement and must be copied before it is finalized. A NULL value
      // gives an empty text but still SQLITE_OK.
      text = QByteArray(reinterpret_cast<const char*>(p), sqlite3_column_bytes(stmt, 0));
      result = SQLITE_OK;
    }
  }
  sqlite3_finalize(stmt);
  return result;
}


namespace {

// A collator per thread: the web server's threads sort too, and a collator is
// not meant to be shared between threads.
const QCollator& ChineseCollator()
{
  thread_local QCollator collator = [] {
    QCollator c{QLocale(QLocale::Chinese, QLocale::China)};
    c.setCaseSensitivity(Qt::CaseSensitive);
    return c;
  }();
  return collator;
}

int Compare(int length1, const void* text1, int length2, const void* text2)
{
  // SQLite passes lengths and no terminator, so the lengths must be used.
  const QString a = QString::fromUtf8(static_cast<const char*>(text1), length1);
  const QString b = QString::fromUtf8(static_cast<const char*>(text2), length2);
  int r = ChineseCollator().compare(a, b);
  // The collator may rank two different texts as equal; comparing their code units then settles
  // it, and 0 is left for identical texts.
  if (r == 0 && a != b)
    r = a < b ? -1 : 1; // a total order keeps indexes consistent
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

} // namespace

int CompareChineseAsc(void*, int length1, const void* text1, int length2, const void* text2)
{
  return Compare(length1, text1, length2, text2);
}

int CompareChineseDesc(void*, int length1, const void* text1, int length2, const void* text2)
{
  // Swapping the arguments mirrors the ascending order exactly, ties between different texts
  // included.
  return Compare(length2, text2, length1, text1);
}
