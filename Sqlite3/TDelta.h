#pragma once
// One change handed to a query's update statements: each field with its value
// before the change and, when the change gave it one, its new value.
#include "TFieldDef.h"

#include <QString>
#include <QVariant>
#include <vector>

// The kinds of change in the order of the query's update texts.
enum TUpdateKind { ukModify = 0, ukInsert = 1, ukDelete = 2 };

struct TDeltaField {
  QString Name;
  TFieldType DataType = ftUnknown;
  QVariant OldValue;        // invalid or holding nullptr: NULL
  QVariant NewValue;        // meaningful when HasNewValue
  bool HasNewValue = false; // false: the change left the field alone (old value stands)
};

using TDelta = std::vector<TDeltaField>;
