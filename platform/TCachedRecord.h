#pragma once
// One row of a cached dataset with its place in the change log.
#include "TPackedValues.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

// A row's state against the database.
enum TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };

// NULL as the cache holds it (an invalid QVariant) or as a caller may pass it
// (a QVariant of std::nullptr_t).
inline bool IsNullValue(const QVariant& v) { return !v.isValid() || v.typeId() == QMetaType::Nullptr; }

struct TCachedRecord {
  // Packed: every row read holds its values in one block; only a changed row
  // keeps its former values as well, unpacked, in OldValues.
  TPackedValues Values;
  // Bit i: the stored row has a value in secret field i (the value itself is
  // never read into the cache).
  quint64 SecretSet = 0;
  TUpdateStatus Status = usUnmodified;
  // The values as read from the database, kept from the first change on
  // (modified and deleted rows).
  std::unique_ptr<TRecordValues> OldValues;
  // The row's place: rows stand in the order of these numbers, and cancelling
  // the change log puts deleted rows back in their places by them.
  quint64 Seq = 0;
  // SQLite's message (or the row-count reason) of the last apply that rejected this change.
  QString Error;
};
