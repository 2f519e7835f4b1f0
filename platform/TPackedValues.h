#pragma once
// The values of one cached row packed into a single block: a tag per value
// saying what it holds, the end of each value's bytes, then the bytes (texts
// as UTF-16, numbers as they are in memory). A page over a hundred thousand
// rows holds a hundred thousand of these, where a vector of variants would
// cost a variant per field and an allocation per text. Reading a value makes
// the variant anew, so a value read is the value stored, type and all.
#include <QVariant>

#include <cstddef>
#include <memory>
#include <vector>

// An invalid QVariant is NULL. Date fields hold Julian day numbers (double),
// 32-bit integer fields int, 64-bit qint64, floats double, texts QString,
// blobs QByteArray, booleans bool.
using TRecordValues = std::vector<QVariant>;

class TPackedValues {
public:
  TPackedValues() = default;
  explicit TPackedValues(const TRecordValues& values) { Assign(values); }
  TPackedValues(const TPackedValues& other);
  TPackedValues& operator=(const TPackedValues& other);
  TPackedValues(TPackedValues&&) noexcept = default;
  TPackedValues& operator=(TPackedValues&&) noexcept = default;
  ~TPackedValues() = default;

  size_t size() const;
  bool empty() const { return size() == 0; }
  // The value at i (invalid for NULL and past the end).
  QVariant operator[](size_t i) const { return At(i); }
  QVariant At(size_t i) const;
  bool IsNull(size_t i) const;

  void Assign(const TRecordValues& values);
  TRecordValues Unpack() const;
  // Writes one value (the row is packed anew; a row changes rarely).
  void Set(size_t i, const QVariant& value);
  // The bytes the block takes, for the cache's accounting and its tests.
  size_t BlockSize() const;

private:
  std::unique_ptr<unsigned char[]> block_;
};
