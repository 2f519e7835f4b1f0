#pragma once
// Checks on texts that leave the program: GBK for what goes to a browser or
// into a pinyin keyword, and the single-quoted literals of built-in SQL.
#include <QString>
#include <string>

// True when every character of the text has a GBK code. Asks glibc's iconv
// directly, so the check does not lean on the program's own codec.
bool EncodesInGbk(const QString& text);

// The statement with its single-quoted literals taken out: what is left is SQL
// of the program's own, in which a double quote would be a string literal that
// SQLite only guesses at. closed, when given, tells whether every literal ends.
QString OutsideLiterals(const QString& sql, bool* closed = nullptr);

// A text as GoogleTest shows it in a failure: its UTF-8 bytes.
inline std::string Str(const QString& s) { return s.toStdString(); }
