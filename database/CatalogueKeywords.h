#pragma once
// The search keywords of the built-in catalogue, made with the program's pinyin
// function and the flags the record pages use for new rows (blanks and ASCII
// signs kept), so that a catalogue row and a row typed in by the user are found
// the same way.
#include <QList>
#include <QString>
#include <QStringList>

namespace CatalogueKeywords {

// A word whose characters read otherwise than each alone (长颈漏斗 is chang
// jing lou dou, while 长 alone reads zhang): keywords take the initials of the
// word's reading, the catalogue's and those the record pages give new rows alike.
struct TWordReading {
  QString Word;
  QStringList Syllables; // one per character
  QString Initials;
};

// The words of a table file (lines "word<TAB>syllables", "#" comments), the
// longest first; lines whose syllables do not match the word's characters are
// left out.
QList<TWordReading> ReadWordReadings(const QString& path);
// The committed table of the catalogue's words ("keyword_words.tsv").
const QList<TWordReading>& WordReadings();
// The text with every table word replaced by its initials, for GetPinyin.
QString WithWordReadings(const QString& text);

// The pinyin flags of every catalogue keyword.
constexpr int KeyWordFlags = 4;

// Instrument or chemical: initials of the name, a parenthesised addition such as
// "(带铁夹、铁圈)" left out, at most 20 characters ("铁架台(带铁夹、铁圈)" -> "tjt").
QString InstrumentKeyWord(const QString& name);

// Topic: the section number (letters lower-cased), a blank and the initials of
// the title ("1.1 物质的变化和性质" -> "1.1 wzdbhhxz", "A1 课题研究" -> "a1 ktyj"),
// at most 50 characters; empty when the name does not begin with an ASCII
// section number followed by a blank ("实验活动3 燃烧的条件").
QString TopicKeyWord(const QString& name);

// Chemistry experiment: the whole title with its bracketed experiment number
// kept ("[实验1-1-1] 水的沸腾" -> "[sy1-1-1] sdft").
QString ChemistryExperimentKeyWord(const QString& title);

// Biology and physics experiment: the initials of the title alone.
QString ExperimentKeyWord(const QString& title);

// A row the user makes (staff, stock, experiment, topic): the initials of the
// text read with the word table, blanks and ASCII signs kept, at most maxLength
// characters ("长颈漏斗测试" -> "cjldcs").
QString RowKeyWord(const QString& text, int maxLength);

} // namespace CatalogueKeywords
