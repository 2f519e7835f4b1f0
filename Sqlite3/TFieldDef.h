#pragma once
// The description of one dataset field before the field is made: the query
// fills one per result column and its owner may retype and resize it in
// OnInitFieldDef (an integer key as 32-bit, a Julian column as a date field).
#include <QString>

// The data types a field can have. The query dataset reads all but ftSmallint,
// which it refuses with "Unsupported DataType".
enum TFieldType {
  ftUnknown,
  ftString,     // text cut to Size bytes (GBK) on read and on write
  ftSmallint,   // 16-bit integer: not supported by the query dataset
  ftInteger,    // 32-bit integer
  ftWord,       // unsigned 16-bit integer
  ftBoolean,    // stored integer not 0
  ftFloat,      // double
  ftCurrency,   // double
  ftDate,       // a stored Julian day number read as a date
  ftTime,       // a stored Julian fraction read as a time of day
  ftDateTime,   // a stored Julian date-time
  ftTimeStamp,  // as ftDateTime
  ftAutoInc,    // the INTEGER PRIMARY KEY: never written by an apply
  ftLargeint,   // 64-bit integer
  ftBlob,       // bytes, read through a blob stream
  ftMemo,       // long text, read through a blob stream
  ftGraphic,    // bytes
  ftFmtMemo,    // long text
  ftWideString, // text
};

// True for the types whose value is a text (string, wide string and the memos).
bool IsTextFieldType(TFieldType type);
// True for the types read and bound as Julian day numbers.
bool IsDateFieldType(TFieldType type);
// True for the types whose value is bytes (blob, graphic).
bool IsBlobFieldType(TFieldType type);

struct TFieldDef {
  QString Name; // unique within the dataset (Name, Name_1, Name_2 for duplicates)
  TFieldType DataType = ftUnknown;
  int Size = 0;          // for strings: the most GBK bytes a value keeps; 0 for other types
  bool Required = false; // the column is declared NOT NULL
  int FieldNo = 0;       // 1-based number of the result column behind the field
};
