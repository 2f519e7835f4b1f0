#pragma once
// Free-standing helpers the whole program shares: field splitting, replacing,
// the search-text screen, file deletion by mask, the program's date formats,
// the progress gradient's colour conversion and the term weeks. None keeps
// state except the date formats, which are set once at start.
#include "DateTime.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>

// True when the whole text is a 64-bit integer: leading blanks, an optional
// sign, then decimal digits or hexadecimal ones after "$", "x" or "0x".
bool IsInteger(const QString& Text);

// Splits Content into fields at the characters of Separators (and at line
// breaks), skipping the characters of WhiteSpace before each field. Quotes (' or
// ") hold separators inside a field and stay in it. Empty fields count: with
// "," the text a,,b gives a, "" and b, and a, gives a and "". Answers the
// number of fields appended to Strings; nothing for a blank Content or no list.
int ExtractFields(QStringView Separators, QStringView WhiteSpace, const QString& Content, QStringList* Strings);

// The fields of Text at Separator (no white space skipped); none for a blank text.
QStringList SplitString(const QString& Text, QChar Separator);

// Replaces every occurrence, left to right, never searching the replacement
// again; an empty FindText changes nothing.
void StringReplaceAll(QString& Text, const QString& FindText, const QString& ReplaceText);

// Head := Text up to the first Delimiter (all of it when there is none); with
// Remove, Text := what follows the delimiter (empty when there is none).
// CaseSensitive false compares ASCII letters regardless of case.
void SplitFirst(QString& Text, const QString& Delimiter, bool Remove, bool CaseSensitive, QString& Head);

// The signs and words the search-text screen refuses, in the order it tries them.
extern const char* const SqlFilterWords[42];

// False when the text holds one of SqlFilterWords ("-", "'", "or", "select",
// ...), even inside other words (Motor holds "or"). Compared byte by byte over
// the GBK form with ASCII letters lower-cased, so a trail byte that equals a
// sign counts too.
bool IsSafeSqlText(const QString& Text);

// Every double quote doubled, for a double-quoted SQL literal.
QString QuoteDoubleQuotes(const QString& Text);

// The value of one hexadecimal digit (either case), -1 for any other character.
int HexDigit(QChar c);

// Text without the blanks and control characters (U+0000..U+0020) at both ends.
QString TrimBlanks(const QString& Text);

// Deletes every file in Folder whose name matches Mask ("*" and "?"); "12.*"
// also takes a file named 12 without extension. Failures are ignored.
void DeleteFiles(const QString& Folder, const QString& Mask);

// Sets the program's own formats and makes Chinese (China) the application's
// default locale, numbers without group separators. The system's settings are
// left alone. Call on the user-interface thread before other threads start.
void SetDateFormats();

// Conversions in the program's formats: "2024-09-01", "08:05:00". A text that
// does not read gives an invalid value.
QString DateToStr(const QDate& date);
// A time of day: hours and minutes, seconds optional ("8:05", "08:05:30").
QTime StrToTime(const QString& text);

// Hue 0..239, saturation and lightness 0..240, as the progress gradient uses them.
QColor HLSToRGB(int H, int S, int L);

// Week of a date in a term: weeks run Sunday to Saturday and week 1 opens on
// the last Sunday strictly before TermStart (so a term starting on a Sunday
// begins in week 2). Computed on calendar dates; days before week 1 give 1 or
// less (the quotient is truncated toward zero).
int WeekOfTerm(const QDate& Date, const QDate& TermStart);
int WeekOfTerm(TDateTime Date, TDateTime TermStart);

// The Sunday that opens a week of the term; TermStart's time of day carries over.
QDate WeekStartDate(int Week, const QDate& TermStart);
TDateTime WeekStartDate(int Week, TDateTime TermStart);
