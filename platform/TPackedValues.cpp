/*
 * Packs a row of variants into one heap block and makes variants from it again. The block holds a
 * 16-bit header, one tag byte per value, one end offset per value and then the payload bytes.
 * Assign lays it out, and Set goes through Unpack and Assign again, while At, IsNull and BlockSize
 * work straight from the header, tags and ends. The header's top bit decides whether an end takes
 * two or four bytes, so a reader has to look at it before it touches the ends. An empty row
 * assigned has no block at all.
 */
#include "TPackedValues.h"

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QString>
#include <cstring>

namespace {

// What a value holds. A type the cache never makes itself (a caller's own
// variant) is kept through the data stream, so it reads back as written.
enum Tag : unsigned char { tNull, tBool, tInt, tInt64, tDouble, tText, tBytes, tStreamed };

// The block opens with the count of values; its top bit says the ends are
// 32-bit (a row whose bytes pass 64 KB, such as one holding a picture).
constexpr quint16 WideEnds = 0x8000;
constexpr size_t HeaderSize = sizeof(quint16);

Tag TagOf(const QVariant& v)
{
  if (!v.isValid())
    return tNull;
  // Only exact type ids match, so an unsigned int or a QDate goes to the default branch and is
  // streamed rather than converted to a near type.
  switch (v.typeId()) {
  case QMetaType::Nullptr:
    return tNull;
  case QMetaType::Bool:
    return tBool;
  case QMetaType::Int:
    return tInt;
  case QMetaType::LongLong:
    return tInt64;
  case QMetaType::Double:
    return tDouble;
  case QMetaType::QString:
    return tText;
  case QMetaType::QByteArray:
    return tBytes;
  default:
    return tStreamed;
  }
}

// The stream writes the variant's type id along with its value, which is how At gets the same type
// back.
QByteArray Streamed(const QVariant& v)
{
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  out << v;
  return bytes;
}

// Has to return for each tag exactly the number of bytes Assign then writes, because the block is
// sized from the sum. A streamed value's size is known only after serialising it, so those bytes
// are handed back for Assign to reuse.
size_t PayloadSize(Tag tag, const QVariant& v, QByteArray* streamed)
{
  switch (tag) {
  case tNull:
    return 0;
  case tBool:
    return 1;
  case tInt:
    return sizeof(int);
  case tInt64:
    return sizeof(qint64);
  case tDouble:
    return sizeof(double);
  case tText:
    // QString counts UTF-16 units, so "abc" takes 6 bytes.
    return size_t(static_cast<const QString*>(v.constData())->size()) * sizeof(char16_t);
  case tBytes:
    return size_t(static_cast<const QByteArray*>(v.constData())->size());
  case tStreamed:
    *streamed = Streamed(v);
    return size_t(streamed->size());
  }
  return 0;
}

template <typename T>
void Put(unsigned char* at, T value)
{
  // The offsets are not aligned: with three values the ends start at 2 + 3 = 5. Copying bytes
  // avoids reading or writing a number through a misaligned pointer.
  std::memcpy(at, &value, sizeof(T));
}

template <typename T>
T Get(const unsigned char* at)
{
  T value;
  std::memcpy(&value, at, sizeof(T));
  return value;
}

} // namespace

TPackedValues::TPackedValues(const TPackedValues& other)
{
  if (other.block_) {
    // The block holds no pointers, so copying its bytes is a full copy of the row.
    const size_t bytes = other.BlockSize();
    block_ = std::make_unique_for_overwrite<unsigned char[]>(bytes);
    std::memcpy(block_.get(), other.block_.get(), bytes);
  }
}

TPackedValues& TPackedValues::operator=(const TPackedValues& other)
{
  if (this != &other) {
    // The copy is made first, so if the allocation throws this row keeps its old values.
    TPackedValues copy(other);
    block_ = std::move(copy.block_);
  }
  return *this;
}

// The count shares the header with the flag, so it has 15 bits and a row can hold at most 32767
// values. A header of 0x8003 means three values with wide ends.
size_t TPackedValues::size() const { return block_ ? size_t(Get<quint16>(block_.get()) & ~WideEnds) : 0; }

// The last end equals the payload size, so the length is worked out and not stored. A row of an
// int and "ab" takes 2 + 2 tags + 2 * 2 ends + 8 bytes of payload = 16.
size_t TPackedValues::BlockSize() const
{
  const size_t n = size();
  if (n == 0)
    return block_ ? HeaderSize : 0;
  const bool wide = (Get<quint16>(block_.get()) & WideEnds) != 0;
  const unsigned char* ends = block_.get() + HeaderSize + n;
  const size_t last = wide ? Get<quint32>(ends + (n - 1) * 4) : Get<quint16>(ends + (n - 1) * 2);
  return HeaderSize + n + n * (wide ? 4 : 2) + last;
}

void TPackedValues::Assign(const TRecordValues& values)
{
  const size_t n = values.size();
  if (n == 0) {
    block_.reset();
    return;
  }
  // Two passes, the first only to size the block: a row is packed with one
  // allocation and no scratch of its own.
  std::vector<QByteArray> streamed;
  size_t payload = 0;
  for (const QVariant& v : values) {
    const Tag tag = TagOf(v);
    QByteArray bytes;
    payload += PayloadSize(tag, v, &bytes);
    // Only streamed values go in here, in row order; the second pass takes them in the same order
    // through nextStreamed.
    if (tag == tStreamed)
      streamed.push_back(std::move(bytes));
  }
  // No end can exceed the payload size, so a payload of 65535 still fits 16-bit ends and 65536 is
  // the first to need wide ones.
  const bool wide = payload > 0xFFFF;
  const size_t endSize = wide ? 4 : 2;
  const size_t start = HeaderSize + n + n * endSize;
  auto block = std::make_unique_for_overwrite<unsigned char[]>(start + payload);
  Put<quint16>(block.get(), quint16(n | (wide ? WideEnds : 0)));
  unsigned char* ends = block.get() + HeaderSize + n;
  unsigned char* data = block.get() + start;
  // Running end of the bytes written so far; the next value starts where the last one stopped.
  size_t end = 0;
  size_t nextStreamed = 0;
  for (size_t i = 0; i < n; ++i) {
    const QVariant& v = values[i];
    const Tag tag = TagOf(v);
    block[HeaderSize + i] = tag;
    unsigned char* at = data + end;
    switch (tag) {
    case tNull:
      break;
    // The tag is the variant's own type, so its value is read as it is
    // held, without the variant's conversions.
    case tBool:
      *at = *static_cast<const bool*>(v.constData()) ? 1 : 0;
      end += 1;
      break;
    case tInt:
      Put<int>(at, *static_cast<const int*>(v.constData()));
      end += sizeof(int);
      break;
    case tInt64:
      Put<qint64>(at, *static_cast<const qint64*>(v.constData()));
      end += sizeof(qint64);
      break;
    case tDouble:
      Put<double>(at, *static_cast<const double*>(v.constData()));
      end += sizeof(double);
      break;
    case tText: {
      const QString& text = *static_cast<const QString*>(v.constData());
      const size_t bytes = size_t(text.size()) * sizeof(char16_t);
      std::memcpy(at, text.constData(), bytes);
      end += bytes;
      break;
    }
    case tBytes: {
      const QByteArray& bytes = *static_cast<const QByteArray*>(v.constData());
      std::memcpy(at, bytes.constData(), size_t(bytes.size()));
      end += size_t(bytes.size());
      break;
    }
    case tStreamed: {
      const QByteArray& bytes = streamed[nextStreamed++];
      std::memcpy(at, bytes.constData(), size_t(bytes.size()));
      end += size_t(bytes.size());
      break;
    }
    }
    // An end is written for NULL too, repeating the one before it, because the next value takes
    // its start from it. An int, a NULL and an int give the ends 4, 4, 8.
    if (wide)
      Put<quint32>(ends + i * 4, quint32(end));
    else
      Put<quint16>(ends + i * 2, quint16(end));
  }
  // The old block is replaced only once the new one is complete, so an exception above leaves the
  // row as it was.
  block_ = std::move(block);
}

QVariant TPackedValues::At(size_t i) const
{
  const size_t n = size();
  if (i >= n)
    return {};
  const unsigned char* base = block_.get();
  const Tag tag = Tag(base[HeaderSize + i]);
  if (tag == tNull)
    return {};
  const bool wide = (Get<quint16>(base) & WideEnds) != 0;
  const unsigned char* ends = base + HeaderSize + n;
  auto endOf = [&](size_t k) { return wide ? size_t(Get<quint32>(ends + k * 4)) : size_t(Get<quint16>(ends + k * 2)); };
  // Only ends are stored: a value starts at the end of the one before, and the first at 0.
  const size_t from = i == 0 ? 0 : endOf(i - 1);
  const size_t bytes = endOf(i) - from;
  const unsigned char* at = base + HeaderSize + n + n * (wide ? 4 : 2) + from;
  switch (tag) {
  case tBool:
    return *at != 0;
  case tInt:
    return Get<int>(at);
  case tInt64:
    return Get<qint64>(at);
  case tDouble:
    return Get<double>(at);
  case tText: {
    QString text(qsizetype(bytes / sizeof(char16_t)), Qt::Uninitialized);
    std::memcpy(text.data(), at, bytes);
    return text;
  }
  case tBytes:
    // This constructor copies the bytes, so the result does not depend on the block's lifetime.
    return QByteArray(reinterpret_cast<const char*>(at), qsizetype(bytes));
  case tStreamed: {
    // Wraps the block's bytes without copying them. That holds because the wrapper does not leave
    // this scope and the block does not change while it is read.
    const QByteArray stored = QByteArray::fromRawData(reinterpret_cast<const char*>(at), qsizetype(bytes));
    QDataStream in(stored);
    QVariant v;
    in >> v;
    return v;
  }
  case tNull:
    break;
  }
  return {};
}

// The range test has to come first, since an empty row may have no block to index.
bool TPackedValues::IsNull(size_t i) const { return i >= size() || block_[HeaderSize + i] == tNull; }

TRecordValues TPackedValues::Unpack() const
{
  const size_t n = size();
  TRecordValues values(n);
  for (size_t i = 0; i < n; ++i)
    values[i] = At(i);
  return values;
}

void TPackedValues::Set(size_t i, const QVariant& value)
{
  TRecordValues values = Unpack();
  // Writing past the end lengthens the row, and the gap fills with invalid variants, that is
  // NULLs. Setting index 4 in a row of two gives five values, with 2 and 3 NULL.
  if (i >= values.size())
    values.resize(i + 1);
  values[i] = value;
  Assign(values);
}
