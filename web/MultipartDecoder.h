#pragma once
// The parts of a posted "multipart/form-data" body: each part's headers, its
// file name (the "filename" parameter of its Content-Disposition) and its
// bytes. The boundary is compared without regard to letter case. A body whose
// closing delimiter never comes is not complete, and its parts count for
// nothing: a cut-off upload must not leave half a file.
//
// Our own reader rather than a MIME library's: the boundary is compared
// without regard to letter case, as browsers of the school's machines may
// send it, and a body without its closing delimiter must be told apart from a
// whole one; a mail parser offers neither.
#include <QByteArray>
#include <vector>

struct TMultipartPart {
  QByteArray Headers; // the header lines as sent
  bool HasFileName = false;
  QByteArray FileName; // as sent, folders included; "" for a file input left empty
  QByteArray Body;
};

struct TMultipartBody {
  std::vector<TMultipartPart> Parts;
  bool Complete = false;     // the closing delimiter was found
  bool TooManyParts = false; // more parts than asked for: decoding stopped there, no parts
};

namespace MultipartDecoder {

// The longest boundary there is (RFC 2046); a longer one decodes to nothing
// and the upload is refused as a bad request.
constexpr qsizetype MaxBoundary = 70;

// A parameter of a header value such as `form-data; name="a"; filename="b"`
// (its name compared without regard to case, quotes removed); found tells
// whether it is there at all.
QByteArray HeaderParam(const QByteArray& Value, const QByteArray& Name, bool* Found = nullptr);
// The "boundary" parameter of a Content-Type value; empty when there is none.
QByteArray BoundaryOf(const QByteArray& ContentType);
// In time growing with the body's length. With MaxParts above 0 a body of
// more parts stops at the first one too many.
TMultipartBody Decode(const QByteArray& Body, const QByteArray& Boundary, int MaxParts = 0);

} // namespace MultipartDecoder
