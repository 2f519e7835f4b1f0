#include "Global.h"

#include "GbkCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <cmath>
#include <limits>

namespace {

// The program's date and time formats (Qt notation), as the conversions read
// them. Fixed from the start; SetDateFormats sets them again.
struct DateFormatSettings {
  QString ShortDateFormat = QStringLiteral("yyyy-MM-dd");
  QString LongTimeFormat = QStringLiteral("HH:mm:ss");
};

DateFormatSettings& Formats()
{
  static DateFormatSettings formats;
  return formats;
}

bool IsLineBreak(QChar c) { return c == u'\r' || c == u'\n'; }

QString AsciiUpper(const QString& text)
{
  QString result = text;
  for (QChar& c : result)
    if (c >= u'a' && c <= u'z')
      c = QChar(c.unicode() - 'a' + 'A');
  return result;
}

} // namespace

int HexDigit(QChar c)
{
  if (c >= u'0' && c <= u'9')
    return c.unicode() - '0';
  if (c >= u'a' && c <= u'f')
    return c.unicode() - 'a' + 10;
  if (c >= u'A' && c <= u'F')
    return c.unicode() - 'A' + 10;
  return -1;
}

// Matched as substrings of the lower-cased text.
const char* const SqlFilterWords[42] = {
    "~",      "!",      "@",     "#",   "$",   "%",      "^",        "&",    "*",      "(",      ")",
    "_",      "+",      "=",     "-",   "`",   ";",      ":",        "|",    "/",      "\\",     "?",
    ".",      ">",      ",",     "<",   "\"",  "'",      "and",      "or",   "exec",   "insert", "select",
    "delete", "update", "count", "chr", "mid", "master", "truncate", "char", "declare"};

namespace {

// Making whole: nearest integer, halves to the even neighbour (the default
// rounding mode), keeping the low eight bits.
int ChannelByte(double value) { return static_cast<int>(static_cast<long long>(std::nearbyint(255.0 * value)) & 0xFF); }

double HueChannel(double m1, double m2, double x)
{
  if (x < 0)
    x += 1;
  else if (x > 1)
    x -= 1;
  if (6 * x < 1)
    return m1 + (m2 - m1) * 6 * x;
  if (2 * x < 1)
    return m2;
  if (3 * x < 2)
    return m1 + (m2 - m1) * (2.0 / 3.0 - x) * 6;
  return m1;
}

// Sunday on or before the day before TermStart: TermStart minus its weekday
// counted Monday 1 to Sunday 7.
QDate FirstSunday(const QDate& termStart) { return termStart.addDays(-termStart.dayOfWeek()); }

} // namespace

bool IsInteger(const QString& Text)
{
  const qsizetype n = Text.size();
  qsizetype i = 0;
  while (i < n && Text.at(i) == u' ')
    ++i;
  bool negative = false;
  if (i < n && (Text.at(i) == u'+' || Text.at(i) == u'-')) {
    negative = Text.at(i) == u'-';
    ++i;
  }
  bool hex = false;
  if (i < n && (Text.at(i) == u'$' || Text.at(i) == u'x' || Text.at(i) == u'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < n && Text.at(i) == u'0' && (Text.at(i + 1) == u'x' || Text.at(i + 1) == u'X')) {
    hex = true;
    i += 2;
  }
  if (i >= n)
    return false;
  // Decimal values stay within the signed range; hexadecimal ones may use all
  // 64 bits (they wrap into the negative numbers, as the run-time's reading does).
  const quint64 limit = hex ? std::numeric_limits<quint64>::max()
                            : static_cast<quint64>(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
  const quint64 base = hex ? 16 : 10;
  quint64 value = 0;
  for (; i < n; ++i) {
    const int digit =
        hex ? HexDigit(Text.at(i)) : (Text.at(i) >= u'0' && Text.at(i) <= u'9' ? Text.at(i).unicode() - '0' : -1);
    if (digit < 0)
      return false;
    if (value > (limit - static_cast<quint64>(digit)) / base)
      return false;
    value = value * base + static_cast<quint64>(digit);
  }
  return true;
}

int ExtractFields(QStringView Separators, QStringView WhiteSpace, const QString& Content, QStringList* Strings)
{
  if (Strings == nullptr || TrimBlanks(Content).isEmpty())
    return 0;
  // Text is UTF-16 here, so a Chinese character is one unit and can never be
  // taken for a separator or a quote.
  int count = 0;
  const qsizetype n = Content.size();
  qsizetype tail = 0;
  QChar quote;
  bool endedBySeparatorAtEnd = false;
  for (;;) {
    while (tail < n && (WhiteSpace.contains(Content.at(tail)) || IsLineBreak(Content.at(tail))))
      ++tail;
    const qsizetype head = tail;
    while (tail < n) {
      const QChar c = Content.at(tail);
      if (!quote.isNull()) {
        if (c == quote)
          quote = QChar();
      } else if (c == u'\'' || c == u'"') {
        quote = c;
      } else if (Separators.contains(c) || IsLineBreak(c)) {
        break;
      }
      ++tail;
    }
    const bool atEnd = tail >= n;
    if (!(atEnd && head == tail)) {
      Strings->append(Content.mid(head, tail - head));
      ++count;
    }
    if (atEnd)
      break;
    endedBySeparatorAtEnd = tail == n - 1 && Separators.contains(Content.at(tail));
    ++tail;
  }
  // A separator always divides two fields, so a final one opens an empty field.
  // A separator inside a quoted stretch at the end is part of the field and opens none.
  if (endedBySeparatorAtEnd) {
    Strings->append(QString());
    ++count;
  }
  return count;
}

QStringList SplitString(const QString& Text, QChar Separator)
{
  QStringList fields;
  const QChar separators[1] = {Separator};
  ExtractFields(QStringView(separators, 1), QStringView(), Text, &fields);
  return fields;
}

void StringReplaceAll(QString& Text, const QString& FindText, const QString& ReplaceText)
{
  if (FindText.isEmpty())
    return;
  Text.replace(FindText, ReplaceText, Qt::CaseSensitive);
}

void SplitFirst(QString& Text, const QString& Delimiter, bool Remove, bool CaseSensitive, QString& Head)
{
  const qsizetype p = Delimiter.isEmpty() ? -1
                      : CaseSensitive     ? Text.indexOf(Delimiter, 0, Qt::CaseSensitive)
                                          : AsciiUpper(Text).indexOf(AsciiUpper(Delimiter), 0, Qt::CaseSensitive);
  if (p >= 0) {
    Head = Text.left(p);
    if (Remove)
      Text = Text.mid(p + Delimiter.size());
  } else {
    Head = Text;
    if (Remove)
      Text.clear();
  }
}

bool IsSafeSqlText(const QString& Text)
{
  // Byte by byte over the GBK form, as the screen has always worked: a trail
  // byte that equals a sign of the list counts too, which errs on the safe side.
  QByteArray bytes = Gbk::Encode(Text);
  for (char& c : bytes)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  for (const char* word : SqlFilterWords)
    if (bytes.contains(word))
      return false;
  return true;
}

QString QuoteDoubleQuotes(const QString& Text)
{
  QString result = Text;
  result.replace(u'"', QStringLiteral("\"\""));
  return result;
}

QString TrimBlanks(const QString& Text)
{
  qsizetype first = 0;
  qsizetype last = Text.size();
  while (first < last && Text.at(first).unicode() <= 0x20)
    ++first;
  while (last > first && Text.at(last - 1).unicode() <= 0x20)
    --last;
  return Text.mid(first, last - first);
}

void DeleteFiles(const QString& Folder, const QString& Mask)
{
  if (Folder.isEmpty() || Mask.isEmpty())
    return;
  const QDir dir(Folder);
  QStringList names = dir.entryList({Mask}, QDir::Files | QDir::Hidden | QDir::System);
  // A record's file without extension belongs to it too ("12.*" takes "12").
  if (Mask.endsWith(QStringLiteral(".*"))) {
    const QString stem = Mask.chopped(2);
    if (!stem.contains(u'*') && !stem.contains(u'?') && QFileInfo(dir.filePath(stem)).isFile())
      names.append(stem);
  }
  for (const QString& name : names)
    QFile::remove(dir.filePath(name));
}

void SetDateFormats()
{
  Formats() = DateFormatSettings();
  QLocale chinese(QLocale::Chinese, QLocale::China);
  chinese.setNumberOptions(QLocale::OmitGroupSeparator);
  QLocale::setDefault(chinese);
}

QString DateToStr(const QDate& date) { return date.toString(Formats().ShortDateFormat); }

QTime StrToTime(const QString& text)
{
  QTime time = QTime::fromString(text, Formats().LongTimeFormat);
  if (!time.isValid())
    time = QTime::fromString(text, QStringLiteral("H:m:s"));
  if (!time.isValid())
    time = QTime::fromString(text, QStringLiteral("H:m"));
  return time;
}

QColor HLSToRGB(int H, int S, int L)
{
  const double h = H / 239.0;
  const double s = S / 240.0;
  const double l = L / 240.0;
  if (s == 0) {
    const int grey = ChannelByte(l);
    return QColor(grey, grey, grey);
  }
  const double m2 = l <= 0.5 ? l * (1 + s) : l + s - l * s;
  const double m1 = 2 * l - m2;
  return QColor(ChannelByte(HueChannel(m1, m2, h + 1.0 / 3.0)), ChannelByte(HueChannel(m1, m2, h)),
                ChannelByte(HueChannel(m1, m2, h - 1.0 / 3.0)));
}

int WeekOfTerm(const QDate& Date, const QDate& TermStart)
{
  // C++ division truncates toward zero: the six days before week 1 still give 1.
  return static_cast<int>(FirstSunday(TermStart).daysTo(Date) / 7) + 1;
}

int WeekOfTerm(TDateTime Date, TDateTime TermStart)
{
  return WeekOfTerm(DateTime::ToDate(Date), DateTime::ToDate(TermStart));
}

QDate WeekStartDate(int Week, const QDate& TermStart)
{
  return FirstSunday(TermStart).addDays(static_cast<qint64>(Week - 1) * 7);
}

TDateTime WeekStartDate(int Week, TDateTime TermStart)
{
  const QDate start = DateTime::ToDate(TermStart);
  return TermStart - start.dayOfWeek() + static_cast<double>(Week - 1) * 7;
}
