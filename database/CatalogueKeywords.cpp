/*
 * Makes search keywords in two steps: WithWordReadings replaces table words with the initials of
 * their reading, then the pinyin functions work on the mixed text. The replacement must come
 * first, as the pinyin step no longer sees which characters formed a word.
 */
#include "CatalogueKeywords.h"

#include "DBData.h"
#include "IMCode.h"

#include <QFile>
#include <algorithm>

namespace CatalogueKeywords {

QList<TWordReading> ReadWordReadings(const QString& path)
{
  QList<TWordReading> words;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return words;
  for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
    if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
      continue;
    const QStringList parts = line.split(QLatin1Char('\t'));
    if (parts.size() != 2)
      continue;
    TWordReading word{parts[0].trimmed(), parts[1].split(QLatin1Char(' '), Qt::SkipEmptyParts), QString()};
    // 长颈漏斗 with "chang jing lou dou" gives "cjld", four letters for four characters; a syllable
    // too few or too many fails the size check below.
    for (const QString& syllable : word.Syllables)
      word.Initials += syllable.left(1);
    if (!word.Word.isEmpty() && word.Initials.size() == word.Word.size())
      words << word;
  }
  // The longest word first, so that 长弹簧 wins over 弹簧.
  std::stable_sort(words.begin(), words.end(),
                   [](const TWordReading& a, const TWordReading& b) { return a.Word.size() > b.Word.size(); });
  return words;
}

const QList<TWordReading>& WordReadings()
{
  // Read once, at the first call. A missing file leaves the list empty, and texts then pass
  // through WithWordReadings unchanged.
  static const QList<TWordReading> words = ReadWordReadings(DBData::DataFilePath(QStringLiteral("keyword_words.tsv")));
  return words;
}

QString WithWordReadings(const QString& text)
{
  const QList<TWordReading>& words = WordReadings();
  QString out;
  for (qsizetype i = 0; i < text.size();) {
    // The first match is the longest because the list is sorted by length. 长颈漏斗测试 becomes
    // "cjld测试": a matched word is skipped whole, so no search starts inside it.
    const auto word = std::find_if(words.begin(), words.end(),
                                   [&](const TWordReading& w) { return QStringView(text).mid(i).startsWith(w.Word); });
    if (word == words.end()) {
      out += text[i++];
    } else {
      out += word->Initials;
      i += word->Word.size();
    }
  }
  return out;
}

QString InstrumentKeyWord(const QString& name) { return InstrumentKeyword(WithWordReadings(name), 20); }

QString TopicKeyWord(const QString& name)
{
  const qsizetype blank = name.indexOf(QLatin1Char(' '));
  // No blank, or one at the very start, means there is no section number.
  if (blank <= 0)
    return QString();
  for (qsizetype i = 0; i < blank; ++i)
    if (name[i].unicode() <= 0x20 || name[i].unicode() >= 0x7f)
      return QString();
  // The number is ASCII and the blank is kept, so the pinyin of the whole name
  // is the number, the blank and the title's initials.
  return GetPinyin(WithWordReadings(name), KeyWordFlags, 50);
}

QString ChemistryExperimentKeyWord(const QString& title)
{
  return GetPinyin(WithWordReadings(title), KeyWordFlags, 50);
}

QString ExperimentKeyWord(const QString& title) { return GetPinyin(WithWordReadings(title), KeyWordFlags, 50); }

QString RowKeyWord(const QString& text, int maxLength)
{
  return GetPinyin(WithWordReadings(text), KeyWordFlags, maxLength);
}

} // namespace CatalogueKeywords
