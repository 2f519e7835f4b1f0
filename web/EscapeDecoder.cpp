#include "EscapeDecoder.h"

#include "GbkCodec.h"
#include "Global.h"

#include <algorithm>

namespace {

int HexValue(char c)
{
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// The value of count hex digits at text[from], -1 when any is missing or not hex.
int HexNumber(QByteArrayView text, qsizetype from, int count)
{
  if (from + count > text.size())
    return -1;
  int value = 0;
  for (int i = 0; i < count; ++i) {
    const int digit = HexValue(text[from + i]);
    if (digit < 0)
      return -1;
    value = value * 16 + digit;
  }
  return value;
}

} // namespace

QString EscapeDecoder::Decode(QByteArrayView escaped)
{
  // Never more characters than bytes: written in place, cut to length after.
  QString out(escaped.size(), Qt::Uninitialized);
  QChar* next = out.data();
  for (qsizetype i = 0; i < escaped.size(); ++i) {
    const char c = escaped[i];
    if (c == '%') {
      if (i + 1 < escaped.size() && (escaped[i + 1] == 'u' || escaped[i + 1] == 'U')) {
        const int unit = HexNumber(escaped, i + 2, 4);
        if (unit >= 0) {
          // UTF-16 units one by one: a pair of escapes makes one character,
          // a lone surrogate stays one and has no GBK form.
          *next++ = QChar(char16_t(unit));
          i += 5;
          continue;
        }
      } else {
        const int byte = HexNumber(escaped, i + 1, 2);
        if (byte >= 0) {
          *next++ = QChar(char16_t(byte));
          i += 2;
          continue;
        }
      }
    }
    // Bytes outside ASCII are not what escape() writes; each reads as U+00XX
    // like its "%XX" form would.
    *next++ = QChar(char16_t(static_cast<unsigned char>(c)));
  }
  out.truncate(next - out.data());
  return out;
}

bool EscapeDecoder::HasGbkForm(const QString& text)
{
  // Character by character from the table of what GBK holds: a converter
  // asked for a text full of characters outside GBK takes time growing with
  // the square of its length.
  return Gbk::HoldsAll(text);
}

bool EscapeDecoder::IsControlCharacter(QChar c)
{
  const char16_t u = c.unicode();
  return u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0);
}

bool EscapeDecoder::HasControlCharacter(const QString& text)
{
  return std::any_of(text.cbegin(), text.cend(), IsControlCharacter);
}

void TRequestParams::AddEncoded(QByteArrayView text)
{
  qsizetype start = 0;
  while (start <= text.size()) {
    qsizetype end = text.indexOf('&', start);
    if (end < 0)
      end = text.size();
    const QByteArrayView pair = text.sliced(start, end - start);
    if (!pair.isEmpty()) {
      const qsizetype eq = pair.indexOf('=');
      const QString name = EscapeDecoder::Decode(eq < 0 ? pair : pair.first(eq));
      const QString value = eq < 0 ? QString() : EscapeDecoder::Decode(pair.sliced(eq + 1));
      Add(name, value);
    }
    start = end + 1;
  }
}

void TRequestParams::Add(const QString& name, const QString& value)
{
  items_.push_back({name, value, EscapeDecoder::HasGbkForm(value)});
}

const TRequestParams::TParam* TRequestParams::Find(const QString& name) const
{
  for (const TParam& p : items_)
    if (p.Name.compare(name, Qt::CaseInsensitive) == 0)
      return &p;
  return nullptr;
}

QString TRequestParams::Value(const QString& name) const
{
  const TParam* p = Find(name);
  return p ? p->Value : QString();
}

bool TRequestParams::IsLegal(const QString& name) const
{
  const TParam* p = Find(name);
  return !p || p->Legal;
}

int TRequestParams::IntValue(const QString& name, int fallback) const
{
  const TParam* p = Find(name);
  if (!p)
    return fallback;
  bool ok = false;
  const int value = TrimBlanks(p->Value).toInt(&ok);
  return ok ? value : fallback;
}
