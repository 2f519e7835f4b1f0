#pragma once
// The parts of a posted "multipart/form-data" body: each part's headers, its
// file name (the "filename" parameter of its Content-Disposition) and its
// bytes. The boundary is compared without regard to letter case. A body whose
// closing delimiter never comes is not complete, and its parts count for
// nothing: a cut-off upload must not leave half a file.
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
  bool Complete = false; // the closing delimiter was found
};

namespace MultipartDecoder {

// A parameter of a header value such as `form-data; name="a"; filename="b"`
// (its name compared without regard to case, quotes removed); found tells
// whether it is there at all.
QByteArray HeaderParam(const QByteArray& Value, const QByteArray& Name, bool* Found = nullptr);
// The "boundary" parameter of a Content-Type value; empty when there is none.
QByteArray BoundaryOf(const QByteArray& ContentType);
TMultipartBody Decode(const QByteArray& Body, const QByteArray& Boundary);

} // namespace MultipartDecoder
