// The upload decoder over one large body of many small parts: 20 MiB in
// 40,000 parts, the best of five runs.
//   build/bench/bench_multipart
#include "MultipartDecoder.h"

#include <QElapsedTimer>
#include <cstdio>

int main()
{
  const QByteArray boundary = "----WebKitFormBoundaryq1W2e3R4t5Y6u7I8";
  constexpr int Parts = 40000;
  constexpr qsizetype Total = 20 * 1024 * 1024;
  QByteArray body;
  body.reserve(Total + 4096);
  const QByteArray head = "Content-Disposition: form-data; name=\"file\"; filename=\"part.bin\"\r\n"
                          "Content-Type: application/octet-stream\r\n\r\n";
  // Each part costs 38 bytes of boundary, 6 of dashes and line ends and 108 of head, so its
  // content gets (20971520 - 40000 * 152) / 40000 = 372 bytes. Rounding down keeps the body within
  // the reserve.
  const qsizetype perPart = (Total - Parts * (boundary.size() + 6 + head.size())) / Parts;
  QByteArray content(perPart, 'x');
  // The odd step takes the content through all 256 byte values, carriage returns that start no
  // boundary included (i = 2 gives 13).
  for (qsizetype i = 0; i < content.size(); ++i)
    content[i] = char((i * 131 + 7) & 0xFF);
  for (int i = 0; i < Parts; ++i)
    body += "--" + boundary + "\r\n" + head + content + "\r\n";
  body += "--" + boundary + "--\r\n";

  qint64 best = -1;
  size_t parts = 0;
  for (int run = 0; run < 5; ++run) {
    QElapsedTimer timer;
    timer.start();
    const TMultipartBody decoded = MultipartDecoder::Decode(body, boundary);
    const qint64 ms = timer.elapsed();
    // An incomplete decode counts as 0 parts, which fails the exit test however fast it was.
    parts = decoded.Complete ? decoded.Parts.size() : 0;
    if (best < 0 || ms < best)
      best = ms;
  }
  std::printf("multipart: %.1f MiB in %zu parts decoded in %lld ms (best of 5; goal under 1000 ms)\n",
              double(body.size()) / (1024 * 1024), parts, static_cast<long long>(best));
  return parts == size_t(Parts) && best < 1000 ? 0 : 1;
}
