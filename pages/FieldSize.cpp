/*
 * Builds the message naming a field and its byte limit.
 */
#include "FieldSize.h"

QString FieldSizeText(const QString& field, int size)
{
  return QStringLiteral("“%1”最多可存%2个字节（一个汉字占两个字节）").arg(field).arg(size);
}
