#include "GbkCodec.h"

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace {

// One conversion descriptor per use: iconv_t keeps shift state and must not be
// shared between threads, and opening one is cheap once glibc has loaded GBK.
class Converter {
public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from))
  {
    if (cd_ == reinterpret_cast<iconv_t>(-1))
      throw std::runtime_error("iconv offers no GBK conversion");
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts in; an input sequence that cannot be converted is skipped (skip
  // tells how many bytes it spans) and replaced by `replacement`.
  QByteArray Run(const QByteArray& in, const QByteArray& replacement, qsizetype (*skip)(const char*, size_t))
  {
    // The whole answer in one buffer: glibc converts through an inner step,
    // and a small output buffer makes it convert the rest of the input again
    // on every refill. Three bytes per input byte hold any GBK/UTF-8 result
    // and the replacements; E2BIG still grows it.
    QByteArray out(in.size() * 3 + 8, Qt::Uninitialized);
    qsizetype used = 0;
    char* inPtr = const_cast<char*>(in.constData());
    size_t inLeft = static_cast<size_t>(in.size());
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    while (inLeft > 0) {
      char* outPtr = out.data() + used;
      size_t outLeft = static_cast<size_t>(out.size() - used);
      const size_t r = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
      used = outPtr - out.data();
      if (r != static_cast<size_t>(-1))
        continue;
      if (errno == E2BIG) {
        out.resize(out.size() * 2);
        continue;
      }
      // EILSEQ or EINVAL (a sequence cut off at the end): replace it and go on.
      const qsizetype n = std::max<qsizetype>(1, std::min<qsizetype>(skip(inPtr, inLeft), inLeft));
      inPtr += n;
      inLeft -= static_cast<size_t>(n);
      if (out.size() - used < replacement.size())
        out.resize(out.size() * 2 + replacement.size());
      std::copy(replacement.begin(), replacement.end(), out.data() + used);
      used += replacement.size();
    }
    out.truncate(used);
    return out;
  }

private:
  iconv_t cd_;
};

// Length of the UTF-8 sequence at p (the input is well-formed UTF-8 from QString).
qsizetype Utf8Span(const char* p, size_t left)
{
  const auto b = static_cast<unsigned char>(*p);
  qsizetype n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  return std::min<qsizetype>(n, static_cast<qsizetype>(left));
}

// A byte GBK cannot read is dropped alone; the decoder resynchronises on the next.
qsizetype OneByte(const char*, size_t) { return 1; }

// The characters of the Basic Multilingual Plane that GBK holds, found once
// by converting each alone. glibc's iconv converts the whole rest of its input
// through an inner step before it reports a character it cannot hold, so a
// text of such characters, converted as one, costs time growing with the
// square of its length; with the table a conversion never meets one.
class HeldTable {
public:
  HeldTable()
  {
    const iconv_t cd = iconv_open("GBK", "UTF-32LE");
    if (cd == reinterpret_cast<iconv_t>(-1))
      throw std::runtime_error("iconv offers no GBK conversion");
    for (char32_t ch = 0x80; ch < 0x10000; ++ch) {
      if (ch >= 0xD800 && ch < 0xE000)
        continue;
      const unsigned char in[4] = {static_cast<unsigned char>(ch), static_cast<unsigned char>(ch >> 8), 0, 0};
      char out[8];
      char* inPtr = reinterpret_cast<char*>(const_cast<unsigned char*>(in));
      size_t inLeft = sizeof in;
      char* outPtr = out;
      size_t outLeft = sizeof out;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) && inLeft == 0) {
        held_.set(ch);
        if (outPtr - out == 1) // the euro sign, written as 0x80
          single_.set(ch);
      }
    }
    iconv_close(cd);
    for (char32_t ch = 0; ch < 0x80; ++ch) {
      held_.set(ch);
      single_.set(ch);
    }
  }
  bool Holds(char32_t ch) const { return ch < 0x10000 && held_.test(ch); }
  qsizetype Length(char32_t ch) const { return !Holds(ch) || single_.test(ch) ? 1 : 2; }

private:
  std::bitset<0x10000> held_;
  std::bitset<0x10000> single_; // held in one byte
};

const HeldTable& Held()
{
  static const HeldTable table;
  return table;
}

} // namespace

namespace Gbk {

bool Holds(char32_t ch) { return Held().Holds(ch); }

qsizetype CharLength(char32_t ch) { return Held().Length(ch); }

bool HoldsAll(QStringView text)
{
  const HeldTable& held = Held();
  return std::all_of(text.begin(), text.end(), [&](QChar c) { return held.Holds(c.unicode()); });
}

QByteArray Encode(const QString& text)
{
  if (text.isEmpty())
    return {};
  // Every character GBK cannot hold becomes its "?" before the conversion, a
  // pair of surrogates one "?" as one character, a lone surrogate its own.
  const HeldTable& held = Held();
  QString own;
  bool replaced = false;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text.at(i);
    const bool kept = held.Holds(c.unicode());
    if (kept && !replaced)
      continue;
    if (!replaced) {
      own = text.left(i);
      own.reserve(n);
      replaced = true;
    }
    if (kept) {
      own += c;
      continue;
    }
    own += QLatin1Char('?');
    if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate())
      ++i;
  }
  Converter c("GBK", "UTF-8");
  return c.Run((replaced ? own : text).toUtf8(), "?", Utf8Span);
}

QString Decode(const QByteArray& bytes)
{
  if (bytes.isEmpty())
    return {};
  Converter c("UTF-8", "GBK");
  return QString::fromUtf8(c.Run(bytes, "\xEF\xBF\xBD", OneByte));
}

QByteArray EncodeChar(char32_t ch)
{
  if (ch < 0x80)
    return QByteArray(1, static_cast<char>(ch));
  if (!Holds(ch))
    return {};
  const QByteArray utf8 = QString::fromUcs4(&ch, 1).toUtf8();
  Converter c("GBK", "UTF-8");
  const QByteArray out = c.Run(utf8, QByteArray(), Utf8Span);
  return out;
}

qsizetype Length(const QString& text) { return Encode(text).size(); }

QString Left(const QString& text, qsizetype maxBytes)
{
  if (maxBytes <= 0)
    return {};
  qsizetype bytes = 0;
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n) {
    const bool pair = text.at(i).isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate();
    const qsizetype units = pair ? 2 : 1;
    const char32_t ch = pair ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1)) : text.at(i).unicode();
    const qsizetype size = CharLength(ch);
    if (bytes + size > maxBytes)
      break;
    bytes += size;
    i += units;
  }
  return text.left(i);
}

} // namespace Gbk
