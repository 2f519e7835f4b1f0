#pragma once
// A full-text tokenizer for searches of one or two characters, which the
// trigram tokenizer cannot serve. A document gives every character (ASCII
// letters folded to lower case, as LIKE folds them) and, at the same place,
// the pair it starts; a query phrase of one character looks up that
// character, a longer one the run of its pairs. A table made with it thus
// finds every row whose text LIKE '%phrase%' finds, and a few more that the
// LIKE then refuses.
//
// Characters are read from the bytes exactly as SQLite's LIKE reads them, so
// that a stored text of invalid UTF-8 yields the characters LIKE would compare.
#include <QByteArray>
#include <vector>

struct sqlite3;

// The name a table gives in tokenize='...'.
inline constexpr const char* PairTokenizerName = "pairs";

// Makes the tokenizer known to the connection's full-text module; every
// connection that reads or writes a table made with it needs it. Throws
// ESQLite3 when the module is missing or refuses it.
void RegisterPairTokenizer(sqlite3* handle);

// The tokens the tokenizer gives for the bytes, in order, each with whether
// it shares the place of the one before it (for checking the split).
struct TPairToken {
  QByteArray text;
  bool colocated = false;
  friend bool operator==(const TPairToken&, const TPairToken&) = default;
};
std::vector<TPairToken> PairTokens(const QByteArray& bytes, bool query);
