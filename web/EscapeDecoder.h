#pragma once
// Request parameters as the site's script sends them: names and values
// encoded with the browser's escape(), joined by "&" in the query string and
// in a form-encoded body. escape() writes "%XX" for a character up to U+00FF
// and "%uXXXX" for any other, and leaves "+" as it is, so "+" is a plus sign
// here, not a blank. A value is legal only when every character has a GBK
// form, since the program's texts leave it as GBK.
#include <QByteArrayView>
#include <QString>
#include <vector>

namespace EscapeDecoder {

// The text of one escaped piece. A "%" that does not start a complete escape
// stays as it is.
QString Decode(QByteArrayView escaped);

// True when every character of the text has a GBK form (a lone surrogate or a
// character outside GBK has none).
bool HasGbkForm(const QString& text);

// True for a C0 or C1 control character or DEL.
bool IsControlCharacter(QChar c);
// True when the text holds a C0 or C1 control character or DEL.
bool HasControlCharacter(const QString& text);

} // namespace EscapeDecoder

// The parameters of one request, in the order they came; names compare
// without regard to letter case, and the first of a repeated name counts.
class TRequestParams {
public:
  struct TParam {
    QString Name;
    QString Value;
    bool Legal = true; // the value has a GBK form
  };

  // Appends the pairs of an escaped "a=1&b=2" text; a pair without "=" has an
  // empty value, an empty pair is skipped.
  void AddEncoded(QByteArrayView text);
  void Add(const QString& name, const QString& value);

  bool Has(const QString& name) const { return Find(name) != nullptr; }
  // Empty when the parameter is missing.
  QString Value(const QString& name) const;
  // False only for a parameter that is there and has no GBK form.
  bool IsLegal(const QString& name) const;
  // The value as a whole number; fallback when missing or not a number.
  int IntValue(const QString& name, int fallback = 0) const;
  const std::vector<TParam>& Items() const { return items_; }

private:
  const TParam* Find(const QString& name) const;
  std::vector<TParam> items_;
};
