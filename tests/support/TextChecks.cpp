/*
 * Tests a text by a trial conversion to GBK, and strips SQL literals by switching state at each
 * single quote.
 */
#include "TextChecks.h"

#include <QByteArray>
#include <iconv.h>

bool EncodesInGbk(const QString& text)
{
  iconv_t cd = iconv_open("GBK", "UTF-8");
  if (cd == iconv_t(-1))
    return false;
  QByteArray in = text.toUtf8();
  // GBK takes at most two bytes a character, so conversion cannot fail for lack of room.
  QByteArray out(in.size() * 2 + 16, '\0');
  char* inp = in.data();
  size_t inLeft = in.size();
  char* outp = out.data();
  size_t outLeft = out.size();
  const size_t rc = iconv(cd, &inp, &inLeft, &outp, &outLeft);
  iconv_close(cd);
  return rc != size_t(-1) && inLeft == 0;
}

QString OutsideLiterals(const QString& sql, bool* closed)
{
  QString out;
  bool inside = false;
  // For example, a='it''s' or b becomes a= or b.
  for (const QChar c : sql) {
    if (c == u'\'')
      inside = !inside; // a doubled quote leaves and re-enters at once
    else if (!inside)
      out += c;
  }
  if (closed)
    *closed = !inside;
  return out;
}
