#pragma once
// GBK at the program's edges. Text is UTF-8/UTF-16 inside the program; GBK bytes
// exist only where they leave it (web answers) or where a rule counts or looks
// up GBK bytes (field lengths, pinyin). glibc's iconv does the conversion.
#include <QByteArray>
#include <QString>

namespace Gbk {

// The GBK bytes of a text; a character GBK cannot hold becomes "?".
QByteArray Encode(const QString& text);

// The text of GBK bytes; a byte sequence that is not GBK becomes U+FFFD, so the
// result is always well-formed.
QString Decode(const QByteArray& bytes);

// The GBK bytes of one character: one byte (ASCII), two bytes, or empty when
// GBK has no such character.
QByteArray EncodeChar(char32_t ch);

// The length of a text in GBK bytes (a character GBK cannot hold counts as its "?").
qsizetype Length(const QString& text);

// The longest start of the text that fits into maxBytes GBK bytes; a character
// is never cut in half.
QString Left(const QString& text, qsizetype maxBytes);

} // namespace Gbk
