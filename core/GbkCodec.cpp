#include "GbkCodec.h"

#include <algorithm>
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

} // namespace

namespace Gbk {

QByteArray Encode(const QString& text)
{
  if (text.isEmpty())
    return {};
  Converter c("GBK", "UTF-8");
  return c.Run(text.toUtf8(), "?", Utf8Span);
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
    const QByteArray one = EncodeChar(ch);
    const qsizetype size = one.isEmpty() ? 1 : one.size();
    if (bytes + size > maxBytes)
      break;
    bytes += size;
    i += units;
  }
  return text.left(i);
}

} // namespace Gbk
