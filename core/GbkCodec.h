#pragma once
// GBK at the program's edges. Text is UTF-8/UTF-16 inside the program; GBK bytes
// exist only where they leave it (web answers) or where a rule counts or looks
// up GBK bytes (field lengths, pinyin). glibc's iconv does the conversion;
// which characters GBK holds comes from a table made once, so a text full of
// characters it cannot hold costs no more than one it can.
#include <QByteArray>
#include <QString>

namespace Gbk {

// Whether GBK has a form for the character (ASCII always; a surrogate never).
bool Holds(char32_t ch);
// Whether GBK holds every UTF-16 unit of the text (a surrogate never).
bool HoldsAll(QStringView text);
// The GBK bytes of the character: 1 or 2; one GBK cannot hold counts as its "?".
qsizetype CharLength(char32_t ch);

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
