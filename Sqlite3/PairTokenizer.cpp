#include "PairTokenizer.h"

#include "ESQLite3.h"

#include <sqlite3.h>

namespace {

// One character of the text: its code point and where its bytes are.
struct TCharacter {
  quint32 code = 0;
  int start = 0;
  int end = 0;
};

// The lead byte's own bits, by the length its high bits announce: what
// SQLite's LIKE starts a character from before adding the bits of every
// continuation byte that follows (however many follow).
quint32 LeadBits(unsigned char lead)
{
  if (lead < 0xE0)
    return lead & 0x1Fu;
  if (lead < 0xF0)
    return lead & 0x0Fu;
  if (lead < 0xF8)
    return lead & 0x07u;
  if (lead < 0xFC)
    return lead & 0x03u;
  if (lead < 0xFE)
    return lead & 0x01u;
  return 0;
}

// The characters of the bytes as LIKE reads them: a byte below 0xC0 (a stray
// continuation byte too) is a character of its own value; a lead byte takes
// every continuation byte after it, and a form that is too long, a surrogate
// or a non-character reads as U+FFFD.
std::vector<TCharacter> Characters(const unsigned char* text, int size)
{
  std::vector<TCharacter> characters;
  characters.reserve(size_t(size));
  int i = 0;
  while (i < size) {
    TCharacter c;
    c.start = i;
    const unsigned char lead = text[i++];
    c.code = lead;
    if (lead >= 0xC0) {
      c.code = LeadBits(lead);
      while (i < size && (text[i] & 0xC0) == 0x80)
        c.code = (c.code << 6) + (text[i++] & 0x3Fu);
      if (c.code < 0x80 || (c.code & 0xFFFFF800u) == 0xD800 || (c.code & 0xFFFFFFFEu) == 0xFFFE)
        c.code = 0xFFFD;
    }
    c.end = i;
    characters.push_back(c);
  }
  return characters;
}

// The character as a token: ASCII letters in lower case, as LIKE compares
// them; any other character as its UTF-8 form. A code point past Unicode's
// range equals no typed character, so all of them share U+FFFD's token.
void Append(QByteArray& token, quint32 code)
{
  if (code >= 'A' && code <= 'Z')
    code += 'a' - 'A';
  if (code > 0x10FFFF)
    code = 0xFFFD;
  if (code < 0x80) {
    token += char(code);
  } else if (code < 0x800) {
    token += char(0xC0 | (code >> 6));
    token += char(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    token += char(0xE0 | (code >> 12));
    token += char(0x80 | ((code >> 6) & 0x3F));
    token += char(0x80 | (code & 0x3F));
  } else {
    token += char(0xF0 | (code >> 18));
    token += char(0x80 | ((code >> 12) & 0x3F));
    token += char(0x80 | ((code >> 6) & 0x3F));
    token += char(0x80 | (code & 0x3F));
  }
}

// Calls give(token, colocated, start, end) for each token of the text; stops
// at the first answer that is not SQLITE_OK and returns it.
template <typename Give>
int Split(const unsigned char* text, int size, bool query, Give give)
{
  const std::vector<TCharacter> characters = Characters(text, size);
  QByteArray token;
  const auto one = [&](size_t i, size_t count) {
    // resize keeps the buffer, where clear would free it for every token.
    token.resize(0);
    for (size_t k = i; k < i + count; ++k)
      Append(token, characters[k].code);
  };
  const size_t n = characters.size();
  for (size_t i = 0; i < n; ++i) {
    const bool last = i + 1 == n;
    // A query phrase of two characters or more is the run of its pairs.
    if (!query || n == 1) {
      one(i, 1);
      if (const int rc = give(token, false, characters[i].start, characters[i].end); rc != SQLITE_OK)
        return rc;
    }
    if (!last) {
      one(i, 2);
      if (const int rc = give(token, !query, characters[i].start, characters[i + 1].end); rc != SQLITE_OK)
        return rc;
    }
  }
  return SQLITE_OK;
}

// The tokenizer keeps no state: every instance is this one object.
struct TNoState {
  char unused = 0;
} NoState;

int Create(void*, const char**, int argumentCount, Fts5Tokenizer** tokenizer)
{
  if (argumentCount != 0)
    return SQLITE_ERROR;
  *tokenizer = reinterpret_cast<Fts5Tokenizer*>(&NoState);
  return SQLITE_OK;
}

void Delete(Fts5Tokenizer*) {}

int Tokenize(Fts5Tokenizer*, void* context, int flags, const char* text, int size,
             int (*token)(void*, int, const char*, int, int, int))
{
  if (!text || size <= 0)
    return SQLITE_OK;
  const bool query = (flags & FTS5_TOKENIZE_QUERY) != 0;
  return Split(reinterpret_cast<const unsigned char*>(text), size, query,
               [&](const QByteArray& t, bool colocated, int start, int end) {
                 return token(context, colocated ? FTS5_TOKEN_COLOCATED : 0, t.constData(), int(t.size()), start, end);
               });
}

fts5_api* FullTextApi(sqlite3* handle)
{
  // The module hands out its interface only through a pointer bound to
  // this one statement.
  fts5_api* api = nullptr;
  sqlite3_stmt* statement = nullptr;
  int rc = sqlite3_prepare_v2(handle, "select fts5(?1)", -1, &statement, nullptr);
  if (rc == SQLITE_OK)
    rc = sqlite3_bind_pointer(statement, 1, &api, "fts5_api_ptr", nullptr);
  if (rc == SQLITE_OK)
    rc = sqlite3_step(statement) == SQLITE_ROW ? SQLITE_OK : sqlite3_errcode(handle);
  sqlite3_finalize(statement);
  if (rc != SQLITE_OK || !api)
    throw ESQLite3(rc == SQLITE_OK ? SQLITE_ERROR : rc, QStringLiteral("The full-text module is missing"));
  return api;
}

} // namespace

void RegisterPairTokenizer(sqlite3* handle)
{
  static fts5_tokenizer methods{Create, Delete, Tokenize};
  fts5_api* api = FullTextApi(handle);
  const int rc = api->xCreateTokenizer(api, PairTokenizerName, nullptr, &methods, nullptr);
  if (rc != SQLITE_OK)
    throw ESQLite3(rc, QString::fromUtf8(sqlite3_errmsg(handle)));
}

std::vector<TPairToken> PairTokens(const QByteArray& bytes, bool query)
{
  std::vector<TPairToken> tokens;
  Split(reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size()), query,
        [&](const QByteArray& t, bool colocated, int, int) {
          tokens.push_back({t, colocated});
          return SQLITE_OK;
        });
  return tokens;
}
