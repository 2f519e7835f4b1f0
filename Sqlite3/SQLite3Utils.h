#pragma once
// Value, binding, quoting and date routines shared by the SQLite classes.
#include "DateTime.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

// One result cell. Kinds 1..5 are SQLite's storage classes; 0 means no value yet.
struct TSQLite3Value {
  enum Kind : unsigned char { vkNone = 0, vkInteger = 1, vkFloat = 2, vkText = 3, vkBlob = 4, vkNull = 5 };
  Kind kind = vkNone;
  qint64 integer = 0;
  double real = 0.0;
  QByteArray bytes; // UTF-8 text or blob bytes

  void FreeValue() { *this = TSQLite3Value(); }
  void ClearValue() { *this = TSQLite3Value(); }
};

QString ValueAsText(const TSQLite3Value& v);
QString ValueAsWideText(const TSQLite3Value& v);
double ValueAsFloat(const TSQLite3Value& v);
qint32 ValueAsInteger(const TSQLite3Value& v);
qint64 ValueAsInt64(const TSQLite3Value& v);
TDateTime ValueAsDateTime(const TSQLite3Value& v);
TDateTime ValueAsDate(const TSQLite3Value& v);
TDateTime ValueAsTime(const TSQLite3Value& v);

// Binding: each answers SQLite's result code.
int BindAnsiText(sqlite3_stmt* stmt, int index, const QString& text);
int BindWideText(sqlite3_stmt* stmt, int index, const QString& text);
// An invalid (empty) variant binds nothing and answers SQLITE_MISMATCH (20);
// a variant holding nullptr binds NULL. Booleans bind -1 and 0, dates their day count.
int BindVariant(sqlite3_stmt* stmt, int index, const QVariant& value);
// Binds values to the positional parameters 1, 2, ... in order; the first non-zero code is answered.
int BindValues(sqlite3_stmt* stmt, const QVariantList& values);

// The SQL NULL as a bound value.
inline QVariant SqlNull() { return QVariant::fromValue(nullptr); }

// "." is the decimal point whatever the locale.
QString FloatToSQLText(double value);
double SQLTextToFloat(const QString& text, double defaultValue = 0.0);
// The general float format of result texts: 15 significant digits, no trailing zeros.
QString FloatToGeneralText(double value);

QString QuoteIdentifier(const QString& name, QChar quote = QLatin1Char('"'));
int SchemaKind(const QString& name);
QString PragmaPrefix(const QString& schema);
bool IsMemoryName(const QString& name);
int DeclaredTypeAffinity(const QString& declaredType);

int ExecFirstStatement(sqlite3* handle, const QString& sql);
// Answers 0 and the text when a row was read, else 12 (SQLITE_NOTFOUND).
int GetPragmaText(sqlite3* handle, const QString& pragma, const QString& schema, QByteArray& text);

// The collations "chinese_asc" and "chinese_desc": the Chinese locale's ordinary
// string comparison, answering -1, 0 or 1.
int CompareChineseAsc(void* user, int length1, const void* text1, int length2, const void* text2);
int CompareChineseDesc(void* user, int length1, const void* text1, int length2, const void* text2);
