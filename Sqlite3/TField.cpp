#include "TField.h"

#include "GbkCodec.h"

TField MakeField(const TFieldDef& def)
{
  TField field;
  field.FieldName = def.Name;
  field.DataType = def.DataType;
  field.Size = def.Size;
  field.Required = def.Required;
  field.FieldNo = def.FieldNo;
  // The database gives the key of a new row; no statement may write it.
  field.ProviderFlags.InUpdate = def.DataType != ftAutoInc;
  return field;
}

QString CutToFieldSize(const QString& text, int size)
{
  // GBK needs at most two bytes a UTF-16 unit, and ASCII one: most texts fit
  // without asking the codec.
  if (size <= 0 || text.size() * 2 <= size)
    return text;
  bool ascii = true;
  for (QChar c : text)
    if (c.unicode() >= 0x80) {
      ascii = false;
      break;
    }
  if (ascii)
    return text.size() <= size ? text : text.left(size);
  return Gbk::Left(text, size);
}
