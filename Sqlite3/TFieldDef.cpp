/*
 * Sorts field types into text, date and blob groups that do not overlap; numeric types fall in
 * none.
 */
#include "TFieldDef.h"

bool IsTextFieldType(TFieldType type)
{
  return type == ftString || type == ftWideString || type == ftMemo || type == ftFmtMemo;
}

bool IsDateFieldType(TFieldType type)
{
  return type == ftDate || type == ftTime || type == ftDateTime || type == ftTimeStamp;
}

bool IsBlobFieldType(TFieldType type) { return type == ftBlob || type == ftGraphic; }
