#include "CatalogueKeywords.h"

#include <QRegularExpression>

#if __has_include(<IMCode.h>)
#include <IMCode.h>
#define VELTRANO_HAS_PINYIN 1
#endif

namespace {

// Flags of the pinyin function: bit 4 keeps single-byte characters other than
// letters and digits (the brackets, hyphens and blank of a chemistry title).
constexpr int InitialsOnly = 0;
constexpr int KeepOtherCharacters = 4;

QString Initials(const QString& text, int flags, int maxLength)
{
#ifdef VELTRANO_HAS_PINYIN
  return GetPinyin(text, flags, maxLength);
#else
  Q_UNUSED(text);
  Q_UNUSED(flags);
  Q_UNUSED(maxLength);
  return QString();
#endif
}

} // namespace

namespace CatalogueKeywords {

bool Available()
{
#ifdef VELTRANO_HAS_PINYIN
  return true;
#else
  return false;
#endif
}

QString InstrumentKeyWord(const QString& name)
{
  // Both the ASCII and the full-width brackets occur in catalogue names.
  static const QRegularExpression addition(QStringLiteral("\\([^()]*\\)|（[^（）]*）"));
  QString base = name;
  base.remove(addition);
  return Initials(base, InitialsOnly, 20);
}

QString TopicKeyWord(const QString& name)
{
  const int blank = name.indexOf(QLatin1Char(' '));
  if (blank <= 0)
    return QString();
  const QString number = name.left(blank);
  for (const QChar c : number)
    if (c.unicode() <= 0x20 || c.unicode() >= 0x7f)
      return QString();
  return (number.toLower() + QLatin1Char(' ') + Initials(name.mid(blank + 1), InitialsOnly, 50)).left(50);
}

QString ChemistryExperimentKeyWord(const QString& title) { return Initials(title, KeepOtherCharacters, 50); }

QString ExperimentKeyWord(const QString& title) { return Initials(title, InitialsOnly, 50); }

} // namespace CatalogueKeywords
