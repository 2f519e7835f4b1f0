#include "MultipartDecoder.h"

#include <QList>

#include <algorithm>
#include <functional>

namespace MultipartDecoder {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The index after the line end at from, skipping blanks before it (transport
// padding); -1 when something else comes first.
qsizetype AfterLineEnd(const QByteArray& text, qsizetype from)
{
  while (from < text.size() && IsBlank(text[from]))
    ++from;
  if (text.mid(from, 2) == "\r\n")
    return from + 2;
  if (from < text.size() && text[from] == '\n')
    return from + 1;
  return -1;
}

// The Content-Disposition value among the header lines; empty when none.
QByteArray Disposition(const QByteArray& headers)
{
  for (const QByteArray& line : headers.split('\n')) {
    const QByteArray l = line.trimmed();
    const qsizetype colon = l.indexOf(':');
    if (colon > 0 && l.left(colon).trimmed().toLower() == "content-disposition")
      return l.mid(colon + 1).trimmed();
  }
  return {};
}

} // namespace

QByteArray HeaderParam(const QByteArray& Value, const QByteArray& Name, bool* Found)
{
  if (Found)
    *Found = false;
  const QByteArray wanted = Name.toLower();
  qsizetype i = Value.indexOf(';');
  while (i >= 0 && i < Value.size()) {
    ++i; // past ';'
    while (i < Value.size() && IsBlank(Value[i]))
      ++i;
    const qsizetype eq = Value.indexOf('=', i);
    if (eq < 0)
      return {};
    const QByteArray name = Value.mid(i, eq - i).trimmed().toLower();
    qsizetype v = eq + 1;
    while (v < Value.size() && IsBlank(Value[v]))
      ++v;
    QByteArray value;
    qsizetype next;
    if (v < Value.size() && Value[v] == '"') {
      // Browsers write a quote inside a file name as %22 and keep the
      // backslashes of a Windows path as they are: no escapes inside quotes.
      const qsizetype close = Value.indexOf('"', v + 1);
      const qsizetype end = close < 0 ? Value.size() : close;
      value = Value.mid(v + 1, end - v - 1);
      next = close < 0 ? -1 : Value.indexOf(';', close);
    } else {
      next = Value.indexOf(';', v);
      value = Value.mid(v, (next < 0 ? Value.size() : next) - v).trimmed();
    }
    if (name == wanted) {
      if (Found)
        *Found = true;
      return value;
    }
    i = next;
  }
  return {};
}

QByteArray BoundaryOf(const QByteArray& ContentType)
{
  if (!ContentType.trimmed().toLower().startsWith("multipart/"))
    return {};
  return HeaderParam(ContentType, "boundary");
}

TMultipartBody Decode(const QByteArray& Body, const QByteArray& Boundary, int MaxParts)
{
  TMultipartBody result;
  if (Boundary.isEmpty() || Boundary.size() > MaxBoundary)
    return result;
  // Letter case is ignored by searching a lower-cased copy: ASCII lower-casing
  // keeps every byte where it was.
  const QByteArray lower = Body.toLower();
  const QByteArray delimiter = "--" + Boundary.toLower();

  // A delimiter starts a line and ends in "--" (the last) or in blanks and a
  // line end; anything else is content that happens to begin like one.
  const auto endsDelimiter = [&](qsizetype after) {
    return lower.mid(after, 2) == "--" || AfterLineEnd(lower, after) >= 0;
  };
  // The next delimiter line at or after from: the index of its "--". With
  // the boundary at most 70 characters the search stays linear in the body.
  const std::boyer_moore_horspool_searcher searcher(delimiter.cbegin(), delimiter.cend());
  const auto find = [&](qsizetype from) {
    const auto hit = std::search(lower.cbegin() + from, lower.cend(), searcher);
    return hit == lower.cend() ? qsizetype(-1) : qsizetype(hit - lower.cbegin());
  };
  const auto findDelimiter = [&](qsizetype from) {
    for (qsizetype at = find(from); at >= 0; at = find(at + 1))
      if ((at == 0 || lower[at - 1] == '\n') && endsDelimiter(at + delimiter.size()))
        return at;
    return qsizetype(-1);
  };

  qsizetype at = findDelimiter(0); // what comes before is a preamble
  while (at >= 0) {
    const qsizetype after = at + delimiter.size();
    if (lower.mid(after, 2) == "--") {
      result.Complete = true;
      break;
    }
    const qsizetype start = AfterLineEnd(lower, after);
    const qsizetype next = findDelimiter(start);
    if (next < 0)
      break; // cut off inside a part
    // The part runs up to the line end before the next delimiter: headers up
    // to an empty line, then the content.
    qsizetype end = next - 1; // the '\n'
    if (end > start && Body[end - 1] == '\r')
      --end;
    TMultipartPart part;
    qsizetype content = -1;
    if (Body.mid(start, 2) == "\r\n")
      content = start + 2;
    else if (Body.mid(start, 1) == "\n")
      content = start + 1;
    else {
      // The empty line is looked for inside this part only: a search on to
      // the end of the body for each part would take time growing with the
      // square of the body.
      const QByteArrayView own = QByteArrayView(Body).sliced(start, next - start);
      const qsizetype crlf = own.indexOf("\r\n\r\n");
      const qsizetype lf = own.indexOf("\n\n");
      const bool useLf = lf >= 0 && (crlf < 0 || lf < crlf);
      const qsizetype blank = useLf ? lf : crlf;
      if (blank >= 0) {
        part.Headers = Body.mid(start, blank);
        content = start + blank + (useLf ? 2 : 4);
      }
    }
    if (content < 0)
      break; // headers without their end: not a part
    part.Body = content < end ? Body.mid(content, end - content) : QByteArray();
    part.FileName = HeaderParam(Disposition(part.Headers), "filename", &part.HasFileName);
    if (MaxParts > 0 && qsizetype(result.Parts.size()) >= MaxParts) {
      result.TooManyParts = true;
      break;
    }
    result.Parts.push_back(std::move(part));
    at = next;
  }
  if (!result.Complete || result.TooManyParts) {
    result.Complete = false;
    result.Parts.clear();
  }
  return result;
}

} // namespace MultipartDecoder
