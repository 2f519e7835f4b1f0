#pragma once
// How a page and the item picker tell the user that a text does not fit its
// field: fields hold a number of GBK bytes, and nothing is ever cut to fit.
#include <QString>

// "“仪器用品”最多可存1000个字节（一个汉字占两个字节）"
QString FieldSizeText(const QString& field, int size);
