#pragma once
// A field made from its definition, with the flags a provider and a cached
// dataset look at when reading, editing and applying changes.
#include "TFieldDef.h"

#include <QString>

// Which statements a provider may put the field into.
struct TProviderFlags {
  bool InUpdate = true; // written by INSERT and UPDATE (false for the auto-increment key)
  bool InWhere = true;  // may locate a row (unused under key-only location)
  bool InKey = false;   // marked as a key field by its owner; overrides the unique columns
};

struct TField {
  QString FieldName;
  TFieldType DataType = ftUnknown;
  int Size = 0;          // string fields: the most GBK bytes a value keeps (0: no limit)
  bool Required = false; // declared NOT NULL; the database enforces it when changes are applied
  bool ReadOnly = false; // a write raises "Field '<name>' cannot be modified"
  int FieldNo = 0;       // 1-based result column
  TProviderFlags ProviderFlags;
  // The value never enters a cache: a cached dataset reads it as empty and keeps
  // only whether the stored row has one (a password column).
  bool Secret = false;

  bool IsDate() const { return IsDateFieldType(DataType); }
};

// The field made by default from a definition.
TField MakeField(const TFieldDef& def);

// A text cut to a field size counted in GBK bytes (no cut for a size of 0 or
// less); a character is never cut in half.
QString CutToFieldSize(const QString& text, int size);
