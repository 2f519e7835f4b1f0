#pragma once
// The search keywords of the built-in catalogue, made with the program's pinyin
// function exactly as the record pages make them for new rows, so that a
// catalogue row and a row typed in by the user are found the same way.
#include <QString>

namespace CatalogueKeywords {

// False while the pinyin function is not part of the build: every keyword is then empty.
bool Available();

// Instrument or chemical: initials of the name, a parenthesised addition such as
// "(带铁夹、铁圈)" left out, at most 20 characters ("铁架台(带铁夹、铁圈)" -> "tjt").
QString InstrumentKeyWord(const QString& name);

// Topic: the section number (letters lower-cased), a blank and the initials of
// the title ("1.1 物质的变化和性质" -> "1.1 wzdbhhxz", "A1 课题研究" -> "a1 ktyj");
// empty when the name does not begin with an ASCII section number.
QString TopicKeyWord(const QString& name);

// Chemistry experiment: the whole title with its bracketed experiment number
// kept ("[实验1-1-1] 水的沸腾" -> "[sy1-1-1] sdft").
QString ChemistryExperimentKeyWord(const QString& title);

// Biology and physics experiment: the initials of the title alone.
QString ExperimentKeyWord(const QString& title);

} // namespace CatalogueKeywords
