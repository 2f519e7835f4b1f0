#include "CatalogueKeywords.h"

#include "IMCode.h"

namespace CatalogueKeywords {

QString InstrumentKeyWord(const QString& name) { return InstrumentKeyword(name, 20); }

QString TopicKeyWord(const QString& name)
{
  const qsizetype blank = name.indexOf(QLatin1Char(' '));
  if (blank <= 0)
    return QString();
  for (qsizetype i = 0; i < blank; ++i)
    if (name[i].unicode() <= 0x20 || name[i].unicode() >= 0x7f)
      return QString();
  // The number is ASCII and the blank is kept, so the pinyin of the whole name
  // is the number, the blank and the title's initials.
  return GetPinyin(name, KeyWordFlags, 50);
}

QString ChemistryExperimentKeyWord(const QString& title) { return GetPinyin(title, KeyWordFlags, 50); }

QString ExperimentKeyWord(const QString& title) { return GetPinyin(title, KeyWordFlags, 50); }

} // namespace CatalogueKeywords
