/*
 * Fills placeholders in the body text of a Word document by editing the parsed XML tree of its
 * main part and putting that one part back into the zip package. The constructor checks the whole
 * package, parses the body and finds the namespace prefix that later element lookups depend on.
 * Replace and PlainText both see a paragraph as a row of pieces with running offsets, so text
 * split over several runs reads as one string. Replacements stay in memory until Save, which opens
 * the package again by its name. Failures to open, read or write the package are raised as
 * EWordExport.
 */
#include "DocxDocument.h"

#include <QFile>
#include <cstdlib>
#include <cstring>
#include <pugixml.hpp>
#include <sstream>
#include <vector>
#include <zip.h>

namespace {

const char* const BodyEntry = "word/document.xml";
const char* const WordNamespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// Stands for a tab, a break or a picture in a paragraph's text: a noncharacter,
// so no placeholder ever matches across it.
constexpr char16_t Barrier = 0xFFFF;

// Discarding drops pending changes, so an exception before zip_close leaves the file on disk as it
// was.
struct ZipCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipCloser>;

// A failed zip_open returns no archive to ask for its error, so the text is built from the bare
// code.
QString OpenErrorText(int code)
{
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  // Copied before zip_error_fini, which releases the string that the error owns.
  const QString text = QString::fromUtf8(zip_error_strerror(&error));
  zip_error_fini(&error);
  return text;
}

ZipArchive OpenArchive(const QString& fileName, int flags)
{
  int code = 0;
  zip_t* archive = zip_open(QFile::encodeName(fileName).constData(), flags, &code);
  if (archive == nullptr)
    throw EWordExport(QStringLiteral("文档 \"%1\" 无法打开：%2").arg(fileName, OpenErrorText(code)));
  return ZipArchive(archive);
}

// Reads every part of the package to its end, which makes libzip check each
// part's checksum.
void ReadEveryEntry(zip_t* archive, const QString& fileName)
{
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  std::vector<char> buffer(64 * 1024);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    if (file == nullptr)
      throw EWordExport(
          QStringLiteral("文档 \"%1\" 已损坏：%2").arg(fileName, QString::fromUtf8(zip_strerror(archive))));
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> guard(file, zip_fclose);
    zip_int64_t read = 0;
    // An empty part ends the loop at once with 0; only a negative result, such as a checksum
    // mismatch found at the end, counts as damage.
    while ((read = zip_fread(file, buffer.data(), buffer.size())) > 0) {
    }
    if (read < 0)
      throw EWordExport(
          QStringLiteral("文档 \"%1\" 已损坏：%2").arg(fileName, QString::fromUtf8(zip_file_strerror(file))));
  }
}

// One piece of a paragraph's text: the text of a w:t element, or a barrier.
struct Piece {
  pugi::xml_node node;
  // Offset in the paragraph's joined text, in UTF-16 units; a barrier takes up one unit.
  qsizetype start = 0;
  QString text;
  bool barrier = false;
  QChar shown; // how PlainText shows a barrier
};

// A value as it goes into the document: text, line breaks and tabs.
struct Token {
  enum Kind { Text, Break, Tab } kind;
  QString text;
};

// Splits a value into what a run can hold: "a\r\nb\tc" becomes Text a, Break, Text b, Tab, Text c.
// Characters are dropped here, before TextLength counts, so the count agrees with what is written.
// Dropping U+FFFF also keeps a value from bringing a barrier character into the text.
std::vector<Token> Tokens(const QString& value)
{
  std::vector<Token> tokens;
  QString text;
  auto flush = [&] {
    if (!text.isEmpty())
      tokens.push_back({Token::Text, text});
    text.clear();
  };
  const qsizetype n = value.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = value.at(i);
    if (c == u'\r' || c == u'\n' || c == u'\v') {
      // A CR LF pair is one break, not two; a lone CR, LF or vertical tab is one as well.
      if (c == u'\r' && i + 1 < n && value.at(i + 1) == u'\n')
        ++i;
      flush();
      tokens.push_back({Token::Break, {}});
    } else if (c == u'\t') {
      flush();
      tokens.push_back({Token::Tab, {}});
    } else if (c.isHighSurrogate() && i + 1 < n && value.at(i + 1).isLowSurrogate()) {
      text += c;
      text += value.at(++i);
    } else if (c.category() == QChar::Other_Control || c.isSurrogate() || c == u'\uFFFE' || c == u'\uFFFF') {
      // Not allowed in XML, or meaningless in a printed notice.
    } else {
      text += c;
    }
  }
  flush();
  return tokens;
}

// Counts a break or tab as 1, just as AddBarrier does when the paragraph is collected again;
// Replace relies on this to resume behind the inserted value.
qsizetype TextLength(const std::vector<Token>& tokens)
{
  qsizetype length = 0;
  for (const Token& token : tokens)
    length += token.kind == Token::Text ? token.text.size() : 1;
  return length;
}

QString Text(const pugi::xml_node& node) { return QString::fromUtf8(node.text().get()); }

void SetText(pugi::xml_node node, const QString& text)
{
  // Without it, a reader drops the blanks at either end of the text.
  pugi::xml_attribute space = node.attribute("xml:space");
  if (!space)
    space = node.append_attribute("xml:space");
  space.set_value("preserve");
  node.text().set(text.toUtf8().constData());
}

} // namespace

// The parsed main part and the operations on its paragraphs. The prefix must be set before any
// name is looked up or created.
struct DocxDocument::Body {
  pugi::xml_document xml;
  std::string prefix; // of the word-processing namespace, with its colon

  // The local name of an element of the word-processing namespace, empty for any other node.
  std::string LocalName(const pugi::xml_node& node) const
  {
    if (node.type() != pugi::node_element)
      return {};
    const std::string name = node.name();
    // With the prefix "w:", "w:t" gives "t". When the namespace is the default one the prefix is
    // empty and would match every name, so a name with a further colon is rejected.
    if (name.compare(0, prefix.size(), prefix) != 0 || name.find(':', prefix.size()) != std::string::npos)
      return {};
    return name.substr(prefix.size());
  }

  std::string Name(const char* local) const { return prefix + local; }

  // Walks the whole subtree of the body, so paragraphs in table cells are found too. The handles
  // stay valid during Replace, which only changes texts and adds elements inside runs.
  std::vector<pugi::xml_node> Paragraphs() const
  {
    std::vector<pugi::xml_node> paragraphs;
    pugi::xml_node body = xml.document_element().child(Name("body").c_str());
    struct Walker : pugi::xml_tree_walker {
      const Body* self;
      std::vector<pugi::xml_node>* out;
      bool for_each(pugi::xml_node& node) override
      {
        if (self->LocalName(node) == "p")
          out->push_back(node);
        return true;
      }
    } walker;
    walker.self = this;
    walker.out = &paragraphs;
    body.traverse(walker);
    return paragraphs;
  }

  void AddBarrier(std::vector<Piece>& pieces, qsizetype& length, QChar shown) const
  {
    pieces.push_back({pugi::xml_node(), length, QString(QChar(Barrier)), true, shown});
    ++length;
  }

  // Elements skipped here add no length, so a placeholder is still matched across them, for
  // example over a remembered page break. Any unlisted element of a run becomes a barrier, which
  // stops a match from swallowing it.
  void CollectRun(const pugi::xml_node& run, std::vector<Piece>& pieces, qsizetype& length) const
  {
    for (pugi::xml_node child : run.children()) {
      if (child.type() != pugi::node_element)
        continue;
      const std::string local = LocalName(child);
      if (local == "t") {
        const QString text = Text(child);
        pieces.push_back({child, length, text, false, QChar()});
        length += text.size();
      } else if (local == "rPr" || local == "fldChar" || local == "instrText" || local == "delText" ||
                 local == "lastRenderedPageBreak" || local == "commentReference") {
        // Formatting, field codes and deleted text: nothing a reader sees here.
      } else if (local == "tab" || local == "ptab") {
        AddBarrier(pieces, length, u'\t');
      } else if (local == "br" || local == "cr") {
        AddBarrier(pieces, length, u'\n');
      } else {
        AddBarrier(pieces, length, QChar(0xFFFC));
      }
    }
  }

  // The text pieces of one paragraph, in reading order. Paragraphs nested in
  // it (text boxes) are paragraphs of their own; content in other namespaces
  // (alternative renderings) is never matched, so nothing is replaced twice.
  void Collect(const pugi::xml_node& node, std::vector<Piece>& pieces, qsizetype& length) const
  {
    for (pugi::xml_node child : node.children()) {
      const std::string local = LocalName(child);
      if (local == "r")
        CollectRun(child, pieces, length);
      else if (local == "hyperlink" || local == "smartTag" || local == "sdt" || local == "sdtContent" ||
               local == "ins" || local == "moveTo" || local == "fldSimple" || local == "customXml" || local == "dir" ||
               local == "bdo")
        Collect(child, pieces, length);
    }
  }

  std::vector<Piece> Pieces(const pugi::xml_node& paragraph) const
  {
    std::vector<Piece> pieces;
    qsizetype length = 0;
    Collect(paragraph, pieces, length);
    return pieces;
  }

  // Replaces the paragraph text [start, end) by the tokens, in the run of the
  // piece where the match begins.
  void ReplaceAt(std::vector<Piece>& pieces, qsizetype start, qsizetype end, const std::vector<Token>& tokens)
  {
    // The piece that holds start. Empty pieces are passed over, since start is never below their
    // end; a match holds no barrier, so a text piece is always found.
    size_t first = 0;
    while (pieces[first].barrier || start >= pieces[first].start + pieces[first].text.size())
      ++first;
    // The first piece takes the whole value, and later ones keep only what follows the match. With
    // "Dear {na" at 0 and "me}, hi" at 8, "{name}" spans 5 to 11: the second piece becomes ", hi"
    // and the first "Dear " plus the value.
    for (size_t j = first + 1; j < pieces.size() && pieces[j].start < end; ++j) {
      const Piece& piece = pieces[j];
      if (piece.barrier)
        continue;
      const qsizetype pieceEnd = piece.start + piece.text.size();
      SetText(piece.node, end < pieceEnd ? piece.text.mid(end - piece.start) : QString());
    }
    const Piece& piece = pieces[first];
    const qsizetype offset = start - piece.start;
    // Not empty only when the match ends inside the piece it began in.
    const QString suffix = end < piece.start + piece.text.size() ? piece.text.mid(end - piece.start) : QString();
    pugi::xml_node current = piece.node;
    pugi::xml_node run = current.parent();
    QString text = piece.text.left(offset);
    for (const Token& token : tokens) {
      if (token.kind == Token::Text) {
        text += token.text;
        continue;
      }
      SetText(current, text);
      text.clear();
      // The mark and a new text element go into the same run, so the rest of the value keeps the
      // run's formatting. Replacing {p} in "x{p}y" by "a\nb" leaves "xa", a break and "by".
      pugi::xml_node mark = run.insert_child_after(Name(token.kind == Token::Break ? "br" : "tab").c_str(), current);
      current = run.insert_child_after(Name("t").c_str(), mark);
    }
    // Also runs when there are no tokens, which is how an empty value deletes the match.
    SetText(current, text + suffix);
  }
};

DocxDocument::DocxDocument(const QString& FileName) : fileName_(FileName), body_(std::make_unique<Body>())
{
  // The package is read in full before parsing, so damage in any part is reported here and not
  // after replacements were made.
  ReadEveryEntry(OpenArchive(FileName, ZIP_RDONLY | ZIP_CHECKCONS).get(), FileName);
  const QByteArray data = ReadEntry(FileName, QString::fromLatin1(BodyEntry));
  // Whitespace-only text must be kept, or a run holding a single blank would lose it on saving;
  // the XML declaration is kept so that it is written back.
  const pugi::xml_parse_result parsed = body_->xml.load_buffer(
      data.constData(), static_cast<size_t>(data.size()),
      pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_declaration, pugi::encoding_utf8);
  if (!parsed)
    throw EWordExport(
        QStringLiteral("文档 \"%1\" 的正文无法读取：%2").arg(FileName, QString::fromUtf8(parsed.description())));
  const pugi::xml_node root = body_->xml.document_element();
  bool found = false;
  // The prefix is whatever the root binds to the namespace: "xmlns:w" gives "w:", a plain "xmlns"
  // gives none. The first matching declaration wins.
  for (pugi::xml_attribute attribute : root.attributes()) {
    const std::string name = attribute.name();
    if (std::strcmp(attribute.value(), WordNamespace) != 0)
      continue;
    if (name == "xmlns") {
      body_->prefix.clear();
      found = true;
    } else if (name.rfind("xmlns:", 0) == 0) {
      body_->prefix = name.substr(6) + ":";
      found = true;
    }
    if (found)
      break;
  }
  if (!found || !root.child(body_->Name("body").c_str()))
    throw EWordExport(QStringLiteral("文档 \"%1\" 不是 Word 文档。").arg(FileName));
}

DocxDocument::~DocxDocument() = default;

int DocxDocument::Replace(const QString& FindText, const QString& Value, bool All)
{
  // An empty search text would match at every position, and one with the barrier character could
  // match a tab or picture.
  if (FindText.isEmpty() || FindText.contains(QChar(Barrier)))
    return 0;
  const std::vector<Token> tokens = Tokens(Value);
  const qsizetype valueLength = TextLength(tokens);
  int count = 0;
  for (const pugi::xml_node& paragraph : body_->Paragraphs()) {
    qsizetype from = 0;
    for (;;) {
      // Collected anew for each match, because ReplaceAt changes texts and adds elements, which
      // makes the earlier offsets stale.
      std::vector<Piece> pieces = body_->Pieces(paragraph);
      QString text;
      for (const Piece& piece : pieces)
        text += piece.text;
      const qsizetype found = text.indexOf(FindText, from, Qt::CaseSensitive);
      if (found < 0)
        break;
      body_->ReplaceAt(pieces, found, found + FindText.size(), tokens);
      ++count;
      if (!All)
        return count;
      // Resumes behind the value, so a value containing the search text is not replaced again. A
      // match at 5 replaced by "a\r\nb", of length 3, continues at 8.
      from = found + valueLength;
    }
  }
  return count;
}

// Gives one entry per paragraph, though a break inside a paragraph also shows as a newline.
// Pictures and other objects show as U+FFFC.
QString DocxDocument::PlainText() const
{
  QStringList lines;
  for (const pugi::xml_node& paragraph : body_->Paragraphs()) {
    QString line;
    for (const Piece& piece : body_->Pieces(paragraph))
      line += piece.barrier ? QString(piece.shown) : piece.text;
    lines << line;
  }
  return lines.join(u'\n');
}

void DocxDocument::Save() const
{
  std::ostringstream out;
  // Raw output adds no indentation, which would otherwise become extra whitespace in the document.
  body_->xml.save(out, "", pugi::format_raw, pugi::encoding_utf8);
  const std::string text = out.str();
  WriteEntry(fileName_, QString::fromLatin1(BodyEntry), QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

QByteArray DocxDocument::ReadEntry(const QString& FileName, const QString& EntryName)
{
  ZipArchive archive = OpenArchive(FileName, ZIP_RDONLY);
  const QByteArray name = EntryName.toUtf8();
  zip_stat_t stat;
  zip_stat_init(&stat);
  zip_file_t* file = nullptr;
  if (zip_stat(archive.get(), name.constData(), 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0 ||
      (file = zip_fopen(archive.get(), name.constData(), 0)) == nullptr)
    throw EWordExport(QStringLiteral("文档 \"%1\" 缺少 %2。").arg(FileName, EntryName));
  std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> guard(file, zip_fclose);
  QByteArray data(static_cast<qsizetype>(stat.size), Qt::Uninitialized);
  // The part is read in one call, and fewer bytes than the recorded size count as a failure.
  if (zip_fread(file, data.data(), stat.size) != static_cast<zip_int64_t>(stat.size))
    throw EWordExport(QStringLiteral("文档 \"%1\" 的 %2 无法读取：%3")
                          .arg(FileName, EntryName, QString::fromUtf8(zip_file_strerror(file))));
  return data;
}

void DocxDocument::WriteEntry(const QString& FileName, const QString& EntryName, const QByteArray& Data)
{
  ZipArchive archive = OpenArchive(FileName, 0);
  auto fail = [&](zip_t* za) {
    return EWordExport(QStringLiteral("文档 \"%1\" 无法写入：%2").arg(FileName, QString::fromUtf8(zip_strerror(za))));
  };
  // The archive frees the buffer once it no longer needs it.
  void* buffer = std::malloc(static_cast<size_t>(std::max<qsizetype>(Data.size(), 1)));
  if (buffer == nullptr)
    throw EWordExport(QStringLiteral("文档 \"%1\" 无法写入：内存不足。").arg(FileName));
  std::memcpy(buffer, Data.constData(), static_cast<size_t>(Data.size()));
  // The final 1 hands the buffer to the source; if no source is created, the buffer is still ours
  // to free.
  zip_source_t* source = zip_source_buffer(archive.get(), buffer, static_cast<zip_uint64_t>(Data.size()), 1);
  if (source == nullptr) {
    std::free(buffer);
    throw fail(archive.get());
  }
  const zip_int64_t index =
      zip_file_add(archive.get(), EntryName.toUtf8().constData(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    // The archive takes over the source only when adding succeeds; freeing it here frees the
    // buffer with it.
    zip_source_free(source);
    throw fail(archive.get());
  }
  zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0);
  // The file is written only now. After a failure the archive still exists, so its error can be
  // read and ZipCloser discards it.
  if (zip_close(archive.get()) != 0)
    throw fail(archive.get());
  // A successful zip_close has already freed the archive, so the owner must let go or it would be
  // freed twice.
  archive.release();
}
