#pragma once
// Pinyin keywords: Latin letters for Chinese names, so that a record can be
// found by typing a few letters (sxtyq for 书写投影器).
#include <QString>

// Bits of GetPinyin's Flags.
enum PinyinFlag : int {
  PinyinFull = 1,        // the whole syllable of each character, not only its first letter
  PinyinMarkUnknown = 2, // "?" for a Chinese character without syllable
  PinyinKeepOthers = 4,  // keep blanks, punctuation and full-width signs
};

// The pinyin of a text, read character by character as GBK: initials (or whole
// syllables with PinyinFull) of Chinese characters, ASCII letters and digits,
// other signs only with PinyinKeepOthers. At most maxLength characters, lower
// case, ASCII only. A negative flags value gives an empty text.
QString GetPinyin(const QString& Text, int Flags, int MaxLength);

// Keyword of a catalogue instrument: the initials of its name with every
// parenthesised addition left out, e.g. 铁架台(带铁夹、铁圈) gives tjt. Both the
// ASCII and the full-width parentheses open an addition; one left open runs to
// the end of the name.
QString InstrumentKeyword(const QString& name, int maxLength = 20);

// The syllable number that the character index holds for a GBK byte pair, 0 when
// it holds none or the pair lies outside the index.
int PinyinIndexEntry(unsigned char lead, unsigned char trail);
