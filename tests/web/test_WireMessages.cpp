// The answers as they leave the server, byte for byte, over real sockets: the
// pages, the kept pages of a logged-in browser, static files from memory and
// from disk, their revalidation, the not-found page, redirects and the
// component's own answers, one request per connection and kept alive. The
// expected heads and bodies are those the server sent before its answers were
// made faster, so a faster path that changes a byte fails here. Every answer
// also carries the headers that keep a browser from guessing a type and other
// sites from framing the site.
#include "CaseName.h"
#include "WebFixture.h"
#include "WireMessages.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <QThread>

#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Two table-driven suites check the server's answers. The first starts a whole server on a seeded
// folder and sends raw requests over TCP. Split turns the received bytes into heads and bodies,
// and the heads are compared as text and the bodies by hash and length. The second calls
// Wire::AnswerOf without a server and compares each answer of a sequence with the same answer
// given on a fresh thread. Both need files with fixed modification times, because tags and dates
// derived from those times are part of the bytes. The tables are built during static
// initialisation in order of definition, so the constants and helpers they use must stand above
// them.
const QByteArray FrameGuards[] = {"X-Content-Type-Options", "X-Frame-Options", "Content-Security-Policy"};

// One row of the first table. Both the quick and the slow test use it, so the expected values may
// not depend on how the bytes were cut up on the way.
struct TAnswerCase {
  const char* name;
  QByteArray request; // raw bytes; "COOKIE" stands for a logged-in session's cookie
  // Split's form rather than the wire's: each line ends in a bare newline, an empty line closes
  // each head, and a new session's id reads "*". When a request yields several answers, their
  // heads follow one another in this one string.
  QByteArray head;    // status line and headers of every answer, the guards left out
  QByteArray bodySha; // SHA-256 of the bodies, in hexadecimal
  // The lengths are summed over the answers of one request: two home pages of 6904 bytes give
  // 13808. It is 0 for HEAD, 304 and empty redirects, which therefore all share the hash of no
  // bytes.
  qsizetype bodySize; // their length together
};
// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of the type. Without it a failing case would be printed as a dump of the object's raw bytes.
void PrintTo(const TAnswerCase& c, std::ostream* os) { CasePrinter::PrintTo(c, os); }

// The answers' bytes split into heads and bodies, with what differs from run
// to run (a new session's id) made constant and the guard headers taken out.
struct TSplit {
  QByteArray head, body;
  // Compared with `answers` at the end of a test. An answer adds to it when exactly three of its
  // header lines bear a guard name.
  int guarded = 0; // answers that carried all three guards
  int answers = 0;
};

// Walks through the bytes one answer at a time: find the empty line, read the head, then take as
// many body bytes as Content-Length says. `head` tells that the request was a HEAD, and it holds
// for all answers in `raw`, so a case can't mix HEAD with GET. Surplus bytes after a body are
// taken for the next head and so show up as a difference.
TSplit Split(QByteArray raw, bool head)
{
  TSplit out;
  while (!raw.isEmpty()) {
    const qsizetype end = raw.indexOf("\r\n\r\n");
    if (end < 0) {
      // Whatever has no end of head is put into the result instead of being dropped. A cut-off
      // answer, or a marker such as "<no socket>", then appears in the failure message.
      out.head += "<unterminated>" + raw;
      break;
    }
    const QList<QByteArray> lines = raw.left(end).split('\n');
    raw = raw.mid(end + 4);
    ++out.answers;
    // Stays 0 when there is no Content-Length line, so such an answer counts as having no body.
    qsizetype length = 0;
    int guards = 0;
    bool headOnly = false;
    for (QByteArray line : lines) {
      // The split was made at '\n' alone, so each line but the last still ends in '\r'. Trimming
      // removes it, and the expected heads can be written with plain newlines.
      line = line.trimmed();
      const QByteArray name = line.left(line.indexOf(':'));
      bool guard = false;
      for (const QByteArray& g : FrameGuards)
        if (name.compare(g, Qt::CaseInsensitive) == 0)
          guard = true;
      if (guard) {
        ++guards;
        continue;
      }
      if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
        length = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
      // A 304 has no body whatever its Content-Length says, so none may be taken from the bytes
      // that follow.
      if (line.startsWith("HTTP/1.1 304") || line.startsWith("HTTP/1.0 304"))
        headOnly = true;
      out.head += QString::fromLatin1(line)
                      .replace(QRegularExpression("IDHTTPSESSIONID=[0-9A-F]{32}"), "IDHTTPSESSIONID=*")
                      .toLatin1() +
                  '\n';
    }
    out.head += '\n';
    if (guards == 3)
      ++out.guarded;
    // The answer to a HEAD states the length the GET would have, 6904 for the home page, but sends
    // no body. Cutting off that many bytes here would swallow the next answer.
    if (headOnly || head)
      continue;
    // With fewer bytes left than announced, both calls take what there is and the loop ends. The
    // shortfall then shows in the body's size and hash.
    out.body += raw.left(length);
    raw = raw.mid(length);
  }
  return out;
}

// Part of nearly every request in the table. It ends its own line, so the next header or the
// closing empty line can follow directly.
const QByteArray Host = "Host: 127.0.0.1\r\n";

// The kept file asked for again and again on one connection, the last time
// with the connection's end.
QByteArray MiddleFileTimes(int times)
{
  QByteArray request;
  // For 30 times, requests 1 to 29 end in a bare empty line and keep the connection, and number 30
  // asks for its end. That last one lets the client read until the server closes instead of
  // waiting for a timeout.
  for (int i = 1; i <= times; ++i)
    request += "GET /mid.bin HTTP/1.1\r\n" + Host + (i == times ? "Connection: close\r\n\r\n" : "\r\n");
  return request;
}
// The tag is the file's size and its modification time in milliseconds since 1970, both in
// hexadecimal: 30d40 is 200000 and 1a05fd83500 is 1788314400000, which is 2 September 2026, 02:00
// UTC. Changing the size or the time of the test file changes this text.
const QByteArray MiddleFileKeptHead =
    "HTTP/1.1 200 OK\nServer: T.M.V Veltrano Server\nContent-Disposition: inline\nCache-Control: no-cache\nLast-Modified: "
    "Wed, 02 Sep 2026 02:00:00 GMT\nETag: \"30d40-1a05fd83500\"\nContent-Type: application/octet-stream\nContent-Length: "
    "200000\n\n";
// Differs from the head above only by the Connection line, which stands between Cache-Control and
// Last-Modified. The order of the lines counts, since heads are compared as whole strings.
const QByteArray MiddleFileLastHead =
    "HTTP/1.1 200 OK\nServer: T.M.V Veltrano Server\nContent-Disposition: inline\nCache-Control: no-cache\nConnection: "
    "close\nLast-Modified: Wed, 02 Sep 2026 02:00:00 GMT\nETag: \"30d40-1a05fd83500\"\nContent-Type: "
    "application/octet-stream\nContent-Length: 200000\n\n";

// The tags follow from the files that SetUp writes: 16 is the stylesheet's 22 bytes, 25e the
// picture's 606, 493e0 the big file's 300000. Pages for a logged-in session expect no-store where
// the same page without one expects no-cache, while the picture keeps max-age=300 in both cases.
// Each request must lead to the end of the connection, by its own Connection line, by HTTP/1.0 or
// by an answer that closes, because the slow reader otherwise waits out its timeout.
const TAnswerCase AnswerCases[] = {
    {"HomePage", "GET / HTTP/1.1\r\n" + Host + "Connection: close\r\n\r\n",
     "HTTP/1.1 200 OK\nServer: T.M.V Veltrano Server\nCache-Control: no-cache\nConnection: close\nContent-Type: "
     "text/html;charset=GB2312\nContent-Length: 6904\n\n",
     "8b1cd885729895e0fc7ec5bc975dcc566f3b7a94c4e8b236a6944320faba9826", 6904},
    {"HomePageKeptAliveTwice",
     "GET /Default.htm HTTP/1.1\r\n" + Host + "\r\nGET /HOME.HTML HTTP/1.1\r\n" + Host + "Connection: close\r\n\r\n",
     "HTTP/1.1 200 OK\nServer: T.M.V Veltrano Server\nCache-Control: no-cache\nContent-Type: "
     "text/html;charset=GB2312\nContent-Length: 6904\n\nHTTP/1.1 200 OK\nServer: T.M.V Veltrano Server\nCache-Control: "
     "no-cache\nConnection: close\nContent-Type: text/html;charset=GB2312\nContent-Length: 6904\n\n",
     "238a71cebf57d8eb671c500f2fe0389d7344144b2ba58535ed1e0fd8c416a9f6", 13808},
    {"HomePageHttp10", "GET / HTTP/1.0\r\n\r\n",
     "HTTP/1.0 200 OK\nServer: T.M.V Veltrano Server\nCache-Control: no-cache\nContent-Type: "
     "text/html;charset=GB2312\nContent-Length: 6904\n\n",
     "8b1cd885729895e0fc7ec5bc975dcc566f3b7a94c4e8b236a6944320faba9826", 6904},
    {"HomePageLoggedIn", "GET / HTTP/1.1\r\n" + Host + "Cookie: COOKIE\r\nConnection: close\r\n\r\n",
     "HTTP/1.1 200 OK\nServer: T.M.V Veltrano Server\nCache-Control: no-store\nConnection: close\nContent-Type: "
     "text/html;charset=GB2312\nContent-Length: 6715\n\n",
     "5da06d7f1ce9eb76c2fa837be469af94f73d74eae78fb6986ca2a9d9497b88e0", 6715},
    {"HomePageHead", "HEAD / HTTP/1.1\r\n" + Host + "Connection: close\r\n\r\n",
     "HTTP/1.1 200 OK\nServer: T.M.V Veltrano Server\nCache-Control: no-cache\nConnection: close\nContent-Type: "
     "text/html;charset=GB2312\nContent-Length: 6904\n\n",
     "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", 0},
    {"LoginPage", "GET /Login.htm HTTP/1.1\r\n" + Host + "Connection: close\r\n\r\n",
     "HTTP/1.1 200 OK\nServer: T.M.V Veltrano Server\nCache-Control: no-cache\nConnection: close\nContent-Type: "
     "text/html;charset=GB2312\nContent-Length: 3819\n\n",
     "85efd0dd5a986d6d42c6d1725523e9becca3e75e8e7641780dfaad3e32eb8c84", 3819},
    {"CataloguePage", "GET /InstrumentInOut.htm HTTP/1.1\r\n" + Host + "Connection: close\r\n\r\n",
     "HTTP/1.1 200 OK\nServer: T.M.V Veltrano Server\nCache-Control: no-cache\nConnection: close\nContent-Type: "
     "text/html;charset=GB2312\nContent-Length: 2809\n\n",
     "ba02aac302544f16f6252041e95cdb826485cafad8692490a520e0995f99a3d1", 2809},
    {"AboutPageLoggedIn", "GET /About.htm HTTP/1.1\r\n" + Host + "Cookie: a=b; COOKIE\r\nConnection: close\r\n\r\n",
     "HTTP/1.1 200 OK\nServer: T.M.V Veltrano Server\nCache-Control: no-store\nConnection: close\nContent-Type: "
     "text/html;charset=GB2312\nContent-Length: 3898\n\n",
     "23cdfc8691609e9f77a60ba48a98474d4ac98a8bad2ac56685649cbb91d4b253", 3898},
    {"ApplicationPageRedirects", "GET /ApplyExperiment.htm HTTP/1.1\r\n" + Host + "Connection: close\r\n\r\n",
     "HTTP/1.1 302 Found\nSet-Cookie: IDHTTPSESSIONID=*; Path=/; HttpOnly; SameSite=Lax\nServer: T.M.V Veltrano "
     "Server\nLocation: Login.htm\nCache-Control: no-store\nConnection: close\nContent-Type: "
     "text/html;charset=GB2312\nContent-Length: 0\n\n",
     "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", 0},
    {"ApplicationPageLoggedIn",
     "GET /ApplyExperiment.htm HTTP/1.1\r\n" + Host + "Cookie: COOKIE\r\n\r\nGET /ApplyExperiment.htm HTTP/1.1\r\n" +
         Host + "Cookie: COOKIE\r\nConnection: close\r\n\r\n",
     "HTTP/1.1 200 OK\nServer: T.M.V Veltrano Server\nCache-Control: no-store\nContent-Type: "
     "text/html;charset=GB2312\nContent-Length: 7721\n\nHTTP/1.1 200 OK\nServer: T.M.V Veltrano Server\nCache-Control: "
     "no-store\nConnection: close\nContent-Type: text/html;charset=GB2312\nContent-Length: 7721\n\n",
     "7cf11214edf63dce91db5f74f8b0250e98eb6fd496f198179f19f8ee3e00dc50", 15442},
    {"CatalogueList", "GET /Get_InstrumentInOut?Grade=2 HTTP/1.1\r\n" + Host + "Connection: close\r\n\r\n",
     "HTTP/1.1 200 OK\nServer: T.M.V Veltrano Server\nCache-Control: no-cache\nConnection: close\nContent-Type: "
     "text/html;charset=GB2312\nContent-Length: 2544\n\n",
     "f18f4101ea5375e99b89ad3ad22ead9e3181f6d645713e2dbf0bb81e45bfbc2f", 2544},
    {"StylesheetKeptAliveTwice",
     "GET /style.css HTTP/1.1\r\n" + Host + "\r\nGET /STYLE.CSS HTTP/1.1\r\n" + Host + "Connection: close\r\n\r\n",
     "HTTP/1.1 200 OK\nServer: T.M.V Veltrano Server\nContent-Disposition: inline\nCache-Control: "
     "max-age=300\nLast-Modified: Wed, 02 Sep 2026 02:00:00 GMT\nETag: \"16-1a05fd83500\"\nContent-Type: "
     "text/css\nContent-Length: 22\n\nHTTP/1.1 200 OK\nServer: T.M.V Veltrano Server\nContent-Disposition: "
     "inline\nCache-Control: max-age=300\nConnection: close\nLast-Modified: Wed, 02 Sep 2026 02:00:00 GMT\nETag: "
     "\"16-1a05fd83500\"\nContent-Type: text/css\nContent-Length: 22\n\n",
     "4e417c14b1ea6815165b8d0fa3a6d9dd46a02bd7e71181baeeaed259336449ac", 44},
    {"StylesheetHead", "HEAD /style.css HTTP/1.1\r\n" + Host + "Connection: close\r\n\r\n",
     "HTTP/1.1 200 OK\nServer: T.M.V Veltrano Server\nContent-Disposition: inline\nCache-Control: "
     "max-age=300\nConnection: close\nLast-Modified: Wed, 02 Sep 2026 02:00:00 GMT\nETag: "
     "\"16-1a05fd83500\"\nContent-Type: text/css\nContent-Length: 22\n\n",
     "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", 0},
    {"PictureOfTheWebFolder", "GET /pic.gif HTTP/1.1\r\n" + Host + "Connection: close\r\n\r\n",
     "HTTP/1.1 200 OK\nServer: T.M.V Veltrano Server\nContent-Disposition: inline\nCache-Control: "
     "max-age=300\nConnection: close\nLast-Modified: Wed, 02 Sep 2026 02:00:00 GMT\nETag: "
     "\"25e-1a05fd83500\"\nContent-Type: image/gif\nContent-Length: 606\n\n",
     "6770308cd9a4660bd08534f71c14af1f976cc3ac2ae74718eafa614ab771e636", 606},
    {"PictureLoggedIn", "GET /pic.gif HTTP/1.1\r\n" + Host + "Cookie: COOKIE\r\nConnection: close\r\n\r\n",
     "HTTP/1.1 200 OK\nServer: T.M.V Veltrano Server\nContent-Disposition: inline\nCache-Control: "
     "max-age=300\nConnection: close\nLast-Modified: Wed, 02 Sep 2026 02:00:00 GMT\nETag: "
     "\"25e-1a05fd83500\"\nContent-Type: image/gif\nContent-Length: 606\n\n",
     "6770308cd9a4660bd08534f71c14af1f976cc3ac2ae74718eafa614ab771e636", 606},
    {"StylesheetStillTheSameByTag",
     "GET /style.css HTTP/1.1\r\n" + Host + "If-None-Match: ETAG\r\nConnection: close\r\n\r\n",
     "HTTP/1.1 304 Not Modified\nServer: T.M.V Veltrano Server\nContent-Disposition: inline\nCache-Control: "
     "max-age=300\nConnection: close\nLast-Modified: Wed, 02 Sep 2026 02:00:00 GMT\nETag: "
     "\"16-1a05fd83500\"\nContent-Length: 0\n\n",
     "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", 0},
    {"StylesheetStillTheSameByDate",
     "GET /style.css HTTP/1.1\r\n" + Host +
         "If-Modified-Since: Wed, 02 Sep 2026 02:00:00 GMT\r\nConnection: close\r\n\r\n",
     "HTTP/1.1 304 Not Modified\nServer: T.M.V Veltrano Server\nContent-Disposition: inline\nCache-Control: "
     "max-age=300\nConnection: close\nLast-Modified: Wed, 02 Sep 2026 02:00:00 GMT\nETag: "
     "\"16-1a05fd83500\"\nContent-Length: 0\n\n",
     "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", 0},
    {"StylesheetChangedSinceTheDate",
     "GET /style.css HTTP/1.1\r\n" + Host +
         "If-Modified-Since: Tue, 01 Sep 2026 02:00:00 GMT\r\nConnection: close\r\n\r\n",
     "HTTP/1.1 200 OK\nServer: T.M.V Veltrano Server\nContent-Disposition: inline\nCache-Control: "
     "max-age=300\nConnection: close\nLast-Modified: Wed, 02 Sep 2026 02:00:00 GMT\nETag: "
     "\"16-1a05fd83500\"\nContent-Type: text/css\nContent-Length: 22\n\n",
     "b697f4074f38744ea0cd8d77e20c9f98cd2c5841a87582bcaf59e0ba8ba6f097", 22},
    {"BigFileFromDisk", "GET /big.bin HTTP/1.1\r\n" + Host + "Connection: close\r\n\r\n",
     "HTTP/1.1 200 OK\nServer: T.M.V Veltrano Server\nContent-Disposition: inline\nCache-Control: "
     "no-cache\nConnection: close\nLast-Modified: Wed, 02 Sep 2026 02:00:00 GMT\nETag: "
     "\"493e0-1a05fd83500\"\nContent-Type: application/octet-stream\nContent-Length: 300000\n\n",
     "4bd69805a3b5a521c77aa44b279ef1a1cdbb896a6820ed46e0400f7c79462762", 300000},
    {"MiddleFileFromMemory", "GET /mid.bin HTTP/1.1\r\n" + Host + "Connection: close\r\n\r\n",
     "HTTP/1.1 200 OK\nServer: T.M.V Veltrano Server\nContent-Disposition: inline\nCache-Control: "
     "no-cache\nConnection: close\nLast-Modified: Wed, 02 Sep 2026 02:00:00 GMT\nETag: "
     "\"30d40-1a05fd83500\"\nContent-Type: application/octet-stream\nContent-Length: 200000\n\n",
     "215fd793b3307b85788c29cd609b538beebaf5fb352bdf7c549fb6951ce0314d", 200000},
    // More than the server's socket takes at once: the answers go out in
    // pieces as the client reads.
    {"MiddleFileThirtyTimesInOneGo", MiddleFileTimes(30), MiddleFileKeptHead.repeated(29) + MiddleFileLastHead,
     "81d8d6081fa178fdf0e487c51d21c6c59962db5581134afb014e495605f7141b", 6000000},
    {"ScriptFile", "GET /Template/Default/inc HTTP/1.1\r\n" + Host + "Connection: close\r\n\r\n",
     "HTTP/1.1 200 OK\nServer: T.M.V Veltrano Server\nContent-Disposition: inline\nCache-Control: "
     "no-cache\nConnection: close\nLast-Modified: Wed, 02 Sep 2026 02:00:00 GMT\nETag: "
     "\"47c6-1a05fd83500\"\nContent-Type: application/javascript; charset=GB2312\nContent-Length: 18374\n\n",
     "3c3c2c83fc15b0a6af350775489ecda3ff8fd7b3e630378a6f8135b4ab984557", 18374},
    {"NotFound", "GET /nothing.htm?x=1 HTTP/1.1\r\n" + Host + "Connection: close\r\n\r\n",
     "HTTP/1.1 200 OK\nServer: T.M.V Veltrano Server\nCache-Control: no-cache\nConnection: close\nContent-Type: "
     "text/html;charset=GB2312\nContent-Length: 1283\n\n",
     "ad37ba808542d57ad106b97addf81faaca1cabe1999bd930fddbfcf6400bd07f", 1283},
    {"NotFoundLoggedIn", "GET /a/%3Cb%3E.htm HTTP/1.1\r\n" + Host + "Cookie: COOKIE\r\nConnection: close\r\n\r\n",
     "HTTP/1.1 200 OK\nServer: T.M.V Veltrano Server\nCache-Control: no-store\nConnection: close\nContent-Type: "
     "text/html;charset=GB2312\nContent-Length: 1287\n\n",
     "10e39818bcd8c1fe08f5e4f4c4a3d727b0f916eaebec5ee46fc9215d34a9a968", 1287},
    {"OutsideTheWebFolder", "GET /../Database/Misc.db HTTP/1.1\r\n" + Host + "Connection: close\r\n\r\n",
     "HTTP/1.1 200 OK\nServer: T.M.V Veltrano Server\nCache-Control: no-cache\nConnection: close\nContent-Type: "
     "text/html;charset=GB2312\nContent-Length: 1291\n\n",
     "76f20c1b2f8e4ac88ce1e4669aaab2f6be33ca59ad9496ecfb03f71fc75c989e", 1291},
    {"Logout", "GET /Logout HTTP/1.1\r\n" + Host + "Connection: close\r\n\r\n",
     "HTTP/1.1 302 Found\nServer: T.M.V Veltrano Server\nLocation: Default.htm\nCache-Control: no-store\nConnection: "
     "close\nContent-Type: text/html;charset=GB2312\nContent-Length: 0\n\n",
     "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", 0},
    {"PostOnlyByGet", "GET /AuthorizeUser HTTP/1.1\r\n" + Host + "Connection: close\r\n\r\n",
     "HTTP/1.1 405 Method Not Allowed\nServer: T.M.V Veltrano Server\nAllow: POST\nCache-Control: "
     "no-store\nConnection: close\nContent-Type: text/html;charset=GB2312\nContent-Length: 3\n\n",
     "a73b320dc0d3a57c03f897eb28ca91e623c5ee635db59476ba3178c90b94019f", 3},
    {"PostFromAnotherSite",
     "POST /AuthorizeUser HTTP/1.1\r\n" + Host +
         "Origin: http://elsewhere.example\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
     "HTTP/1.1 403 Forbidden\nServer: T.M.V Veltrano Server\nCache-Control: no-store\nConnection: close\nContent-Type: "
     "text/html;charset=GB2312\nContent-Length: 3\n\n",
     "d26eae87829adde551bf4b852f9da6b8c3c2db9b65b8b68870632a2db5f53e00", 3},
    {"MethodNotAllowed", "PUT / HTTP/1.1\r\n" + Host + "Content-Length: 0\r\n\r\n",
     "HTTP/1.1 405 Method Not Allowed\nServer: T.M.V Veltrano Server\nContent-Type: text/html\nConnection: "
     "close\nContent-Length: 103\nAllow: GET, POST, HEAD\n\n",
     "0f6e4924e8852d2e20cf75be6b902412516b436e84b0005058ed828b7d226d0b", 103},
    {"BadRequest", "GET / HTTP/1.1\r\nHost 127.0.0.1\r\n\r\n",
     "HTTP/1.1 400 Bad Request\nServer: T.M.V Veltrano Server\nContent-Type: text/html\nConnection: "
     "close\nContent-Length: 89\n\n",
     "cd28bc8335111a9a1ebfaede703d6b027b5253f3251cbc998dcc2735dda40e83", 89},
};

class AnswerBytesTest : public WebTest, public ::testing::WithParamInterface<TAnswerCase> {
protected:
  // The order matters: rows and files first, then the server, then the times of what the start
  // wrote, and last the session, which needs the running server. It runs for every case, so no
  // case sees what another one left in the server.
  void SetUp() override
  {
    WebTest::SetUp();
    web_seed::WeekRows(*main);
    web_seed::Catalogue(*standard, *main);
    // Fixed in UTC, so that the expected Last-Modified and ETag values don't depend on the
    // machine's time zone or on when the test runs.
    const QDateTime stamp(web_seed::Today, QTime(2, 0), Qt::UTC);
    // The time is set after the bytes are written, as writing would renew it. A failed ASSERT in
    // here leaves only the lambda, and SetUp goes on.
    const auto place = [&](const QString& relative, const QByteArray& bytes) {
      WriteFile(relative, bytes);
      QFile file(folder.File(relative));
      ASSERT_TRUE(file.open(QIODevice::ReadWrite));
      ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    };
    // Lies in the template folder but is asked for as /style.css, so these cases also cover the
    // lookup there. The picture further down lies directly in the web folder.
    place("Web/Template/Default/style.css", "body { color: navy; }\n");
    QByteArray gif = "GIF89a";
    // Together with the six signature bytes this makes 606. The cast keeps the low byte of i * 7,
    // so values beyond the ASCII range and zero bytes occur too, and a path that treated the body
    // as text would change them.
    for (int i = 0; i < 600; ++i)
      gif += char(i * 7);
    place("Web/pic.gif", gif);
    QByteArray big;
    for (int i = 0; i < 300000; ++i)
      big += char('a' + i % 26);
    place("Web/big.bin", big);
    // Kept in memory, and more than a socket takes at once.
    place("Web/mid.bin", big.left(200000));
    // A fatal failure inside StartServer only returns from that function. The macro makes SetUp
    // stop as well, before it uses a server that didn't start.
    ASSERT_NO_FATAL_FAILURE(StartServer());
    // The script file the start wrote, and the folders as a site that has
    // been in place for a while: what the server may keep of them holds.
    QFile script(folder.File("Web/Template/Default/inc"));
    ASSERT_TRUE(script.open(QIODevice::ReadWrite));
    ASSERT_TRUE(script.setFileTime(stamp, QFileDevice::FileModificationTime));
    // The folders come last, because creating a file in a folder renews the folder's own
    // modification time. Setting the time of a file that exists doesn't do so.
    for (const char* dir : {"Web", "Web/Template", "Web/Template/Default"}) {
      // The first entry is the access time and the second the modification time, both in whole
      // seconds. The call works by path, so it needs no file opened for writing, which a folder
      // wouldn't allow.
      const timespec times[2] = {{stamp.toSecsSinceEpoch(), 0}, {stamp.toSecsSinceEpoch(), 0}};
      ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(folder.File(dir)).constData(), times, 0), 0) << dir;
    }
    auto session = server->Sessions().Create();
    session->Locked([](QMap<QString, QString>& values) {
      values.insert("Status", "Online");
      // Non-ASCII text together with angle brackets: where a page shows the name, a change in its
      // encoding or escaping alters the expected hash and length.
      values.insert("StaffName", QStringLiteral("教师<1>"));
      values.insert("StaffID", "1");
    });
    cookie = "IDHTTPSESSIONID=" + session->ID().toLatin1();
  }

  // The case's request with this run's cookie and stylesheet tag in it.
  QByteArray RequestOf(const TAnswerCase& c) const
  {
    QByteArray request = c.request;
    // The search is case-sensitive, so the header name "Cookie:" stays and only the placeholder
    // goes. "Cookie: a=b; COOKIE" keeps its first cookie and gets the session's after it.
    request.replace("COOKIE", cookie);
    // The tag is fetched from the server only for cases that name it. In those cases the
    // stylesheet has been served once before the request under test; for the others the tested
    // request is the first one sent from here.
    if (request.contains("ETAG"))
      request.replace("ETAG", probe.Get("/style.css").Header("ETag"));
    return request;
  }

  QByteArray cookie;
};

TEST_P(AnswerBytesTest, SameBytesAsBeforeAndTheGuardsOnEveryAnswer)
{
  const TAnswerCase& c = GetParam();
  const QByteArray request = RequestOf(c);
  const TSplit answer = Split(probe.Raw(request), request.startsWith("HEAD"));
  const QByteArray sha = QCryptographicHash::hash(answer.body, QCryptographicHash::Sha256).toHex();
  // On a difference the message shows the received head with its newlines written out, the hash
  // and the size, in the order of a table row.
  EXPECT_EQ(answer.head, c.head) << "got: {\"" << c.name << "\", ..., \""
                                 << QByteArray(answer.head).replace("\n", "\\n").constData() << "\", \""
                                 << sha.constData() << "\", " << answer.body.size() << "},";
  EXPECT_EQ(sha, c.bodySha);
  EXPECT_EQ(answer.body.size(), c.bodySize);
  // Without this, no answer at all would satisfy the next check, as 0 equals 0.
  EXPECT_GT(answer.answers, 0);
  EXPECT_EQ(answer.guarded, answer.answers);
}

// The request a few bytes at a time, each piece its own segment, and the
// answer into a small receive window, read with pauses: the head is parsed
// as it comes, and an answer is written in as many pieces as the client
// takes.
QByteArray InPiecesReadSlowly(int port, const QByteArray& request)
{
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0)
    return "<no socket>";
  // The receive buffer is set before connecting, since the window scale is agreed on in the
  // handshake. TCP_NODELAY keeps the kernel from holding small pieces back and joining them into
  // one segment.
  const int window = 4096, on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(std::uint16_t(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  QByteArray received;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
    // Five bytes at a time cuts through header names, values and line ends alike, so the server
    // has to continue from any point of the head.
    for (qsizetype at = 0; at < request.size(); at += 5) {
      const QByteArray piece = request.mid(at, 5);
      // The server may answer and close before the whole request is sent, as it can for a
      // malformed one. MSG_NOSIGNAL turns the broken pipe into an error return instead of a signal
      // that would end the test program, and what has arrived is still read below.
      if (::send(fd, piece.constData(), size_t(piece.size()), MSG_NOSIGNAL) != piece.size())
        break;
      QThread::msleep(1);
    }
    char chunk[1024];
    for (int reads = 0;; ++reads) {
      pollfd ready{fd, POLLIN, 0};
      // Five seconds of silence end the reading with what has come so far, so a server that hangs
      // gives a failed comparison and not a test that never ends.
      if (::poll(&ready, 1, 5000) <= 0)
        break;
      const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0)
        break;
      received.append(chunk, qsizetype(n));
      // Pauses after reads 0, 16, 32 and so on. The 6000000 bytes of the thirty files need at
      // least 5860 reads, thus some 366 pauses of 2 ms: enough for the server's socket to fill up,
      // yet under a second of sleep.
      if (reads % 16 == 0)
        QThread::msleep(2);
    }
  }
  ::close(fd);
  return received;
}

TEST_P(AnswerBytesTest, SameBytesWithTheRequestInPiecesAndTheAnswerReadSlowly)
{
  const TAnswerCase& c = GetParam();
  const QByteArray request = RequestOf(c);
  const TSplit answer = Split(InPiecesReadSlowly(probe.Port, request), request.startsWith("HEAD"));
  const QByteArray sha = QCryptographicHash::hash(answer.body, QCryptographicHash::Sha256).toHex();
  EXPECT_EQ(answer.head, c.head);
  EXPECT_EQ(sha, c.bodySha);
  EXPECT_EQ(answer.body.size(), c.bodySize);
  EXPECT_EQ(answer.guarded, answer.answers);
}

INSTANTIATE_TEST_SUITE_P(Requests, AnswerBytesTest, ::testing::ValuesIn(AnswerCases), CaseName());

// ---- the kept heads: an answer like an earlier one takes the head bytes kept
// for it. Each step of a case is answered after the steps before it on one
// thread, where the heads they left are kept, and alone on a fresh thread,
// where the head is built from the fields: the two must be the same bytes.

struct TKeptStep {
  // The defaults describe the plainest request, a GET over HTTP/1.1 on a kept connection answered
  // with 200, so each step of a case names only what differs from it.
  const char* method = "GET";
  // Beast's way of writing it: 11 is HTTP/1.1 and 10 is HTTP/1.0.
  unsigned version = 11;
  bool keepAlive = true;
  QByteArray ifNoneMatch;     // "ETAG": the file's own tag
  QByteArray ifModifiedSince; // "DATE": the file's own date
  const char* file = nullptr; // a file of the folder, or a page of `page`
  QByteArray page;
  int status = 200;
  // Sent in this order, and a head kept for one order must not serve another. Cases also change
  // entries by index.
  std::vector<std::pair<QByteArray, QByteArray>> headers;
  QByteArray contentType;
  bool newSession = false;
  // The file is written anew before this step: other bytes, a later time.
  QByteArray rewrite;
};

struct TKeptCase {
  const char* name;
  std::vector<TKeptStep> steps;
};
void PrintTo(const TKeptCase& c, std::ostream* os) { CasePrinter::PrintTo(c, os); }

// The positions matter: one case changes the value at index 2, the cache rule, and another swaps 1
// and 2. A header put in before them would silently change what these cases test.
const std::vector<std::pair<QByteArray, QByteArray>> FileHeaders = {
    {"Server", "T.M.V Veltrano Server"}, {"Content-Disposition", "inline"}, {"Cache-Control", "max-age=300"}};

TKeptStep FileStep(const char* file)
{
  TKeptStep step;
  step.file = file;
  step.headers = FileHeaders;
  return step;
}
TKeptStep PageStep(const QByteArray& page)
{
  TKeptStep step;
  step.page = page;
  step.headers = {{"Server", "T.M.V Veltrano Server"}, {"Cache-Control", "no-cache"}};
  return step;
}
// Takes the step by value, applies the change to that copy and returns it, so a table row can
// state its one difference in place.
template <class Change>
TKeptStep With(TKeptStep step, Change change)
{
  change(step);
  return step;
}

// Neighbouring steps differ in one respect that a kept head could miss. The two pictures and the
// "a picture!" rewrite are all 17 bytes long, so size alone can't tell them apart; "one" and "two"
// give pages of 10 bytes each, "three" one of 12. Several cases come back to the first form, to
// show that the step between left nothing behind.
const TKeptCase KeptCases[] = {
    {"FileAskedAgain", {FileStep("a.gif"), FileStep("a.gif"), FileStep("a.gif")}},
    {"FileChangedOnDisk",
     {FileStep("a.gif"), With(FileStep("a.gif"), [](TKeptStep& s) { s.rewrite = "GIF89a other bytes"; }),
      FileStep("a.gif")}},
    {"FileSameSizeChangedOnDisk",
     {FileStep("a.gif"), With(FileStep("a.gif"), [](TKeptStep& s) { s.rewrite = "GIF89a a picture!"; })}},
    {"HeadThenGet", {With(FileStep("a.gif"), [](TKeptStep& s) { s.method = "HEAD"; }), FileStep("a.gif")}},
    {"GetThenHead", {FileStep("a.gif"), With(FileStep("a.gif"), [](TKeptStep& s) { s.method = "HEAD"; })}},
    {"ByTagThenPlain",
     {With(FileStep("a.gif"), [](TKeptStep& s) { s.ifNoneMatch = "ETAG"; }), FileStep("a.gif"),
      With(FileStep("a.gif"), [](TKeptStep& s) { s.ifNoneMatch = "ETAG"; })}},
    {"ByDateThenChanged",
     {With(FileStep("a.gif"), [](TKeptStep& s) { s.ifModifiedSince = "DATE"; }),
      With(FileStep("a.gif"),
           [](TKeptStep& s) {
             // Looked up when the step is answered, which is after its rewrite. The step therefore
             // sends the date of the new file, not the one the step before it used.
             s.ifModifiedSince = "DATE";
             s.rewrite = "GIF89a changed";
           })}},
    {"HeadByTagThenHead",
     {With(FileStep("a.gif"),
           [](TKeptStep& s) {
             s.method = "HEAD";
             s.ifNoneMatch = "ETAG";
           }),
      With(FileStep("a.gif"), [](TKeptStep& s) { s.method = "HEAD"; })}},
    {"OtherTagThenOwnTag",
     {With(FileStep("a.gif"), [](TKeptStep& s) { s.ifNoneMatch = "\"other\""; }),
      With(FileStep("a.gif"), [](TKeptStep& s) { s.ifNoneMatch = "ETAG"; })}},
    {"KeptAliveThenClose", {FileStep("a.gif"), With(FileStep("a.gif"), [](TKeptStep& s) { s.keepAlive = false; })}},
    {"Http11ThenHttp10",
     {FileStep("a.gif"), With(FileStep("a.gif"),
                              [](TKeptStep& s) {
                                s.version = 10;
                                s.keepAlive = false;
                              }),
      With(FileStep("a.gif"), [](TKeptStep& s) { s.version = 10; })}},
    {"TwoFilesOfOneSize", {FileStep("a.gif"), FileStep("b.gif")}},
    {"FileThenStylesheet", {FileStep("a.gif"), FileStep("style.css")}},
    {"TypeGivenForAFile",
     {FileStep("a.gif"), With(FileStep("a.gif"), [](TKeptStep& s) { s.contentType = "application/javascript"; })}},
    {"OtherHeaderValue",
     {FileStep("a.gif"),
      With(FileStep("a.gif"), [](TKeptStep& s) { s.headers[2].second = "no-store"; })}},
    {"HeadersInOtherOrder",
     {FileStep("a.gif"), With(FileStep("a.gif"), [](TKeptStep& s) { std::swap(s.headers[1], s.headers[2]); })}},
    {"MissingFile", {FileStep("a.gif"), FileStep("none.gif"), FileStep("a.gif")}},
    {"PageAskedAgain", {PageStep("<p>one</p>"), PageStep("<p>two</p>")}},
    {"PagesOfTwoLengths", {PageStep("<p>one</p>"), PageStep("<p>three</p>")}},
    {"PageHeadThenGet", {With(PageStep("<p>one</p>"), [](TKeptStep& s) { s.method = "HEAD"; }), PageStep("<p>one</p>")}},
    {"PageOfOtherType",
     {PageStep("<p>one</p>"), With(PageStep("<p>one</p>"), [](TKeptStep& s) { s.contentType = "text/plain"; })}},
    {"PageThenRedirect",
     {PageStep(""), With(PageStep(""),
                         [](TKeptStep& s) {
                           // Both steps have an empty body, so only the status and the added
                           // Location tell the two answers apart.
                           s.status = 302;
                           s.headers.push_back({"Location", "Login.htm"});
                         })}},
    {"PageWithANewSession",
     {PageStep("<p>one</p>"), With(PageStep("<p>one</p>"), [](TKeptStep& s) { s.newSession = true; }),
      With(PageStep("<p>one</p>"), [](TKeptStep& s) { s.newSession = true; })}},
};

// The bytes an answer writes, through its own writing path onto one end of a
// local socket pair.
QByteArray WrittenBytes(Wire::TOutgoing& out)
{
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
    return "<no socket pair>";
  Wire::asio::io_context io;
  Wire::tcp::socket socket(io);
  // The asio socket owns this end from here on and closes it when it goes out of scope; the other
  // end is closed by hand. It is a local socket under a TCP type, which works because only plain
  // stream writes are made on it.
  socket.assign(Wire::tcp::v4(), ends[0]);
  // A blocking write of an answer larger than the socket's buffer would wait for a reader that is
  // this same thread.
  socket.non_blocking(true);
  QByteArray bytes;
  char buffer[4096];
  for (bool done = false; !done;) {
    Wire::beast::error_code ec;
    done = out.WriteNow(socket, ec);
    if (ec)
      return "<write failed>";
    // Runs after the final write too, so the last bytes are collected before the loop ends.
    // MSG_DONTWAIT makes an empty socket end the inner loop instead of blocking.
    for (ssize_t n; (n = ::recv(ends[1], buffer, sizeof buffer, MSG_DONTWAIT)) > 0;)
      bytes.append(buffer, qsizetype(n));
  }
  ::close(ends[1]);
  return bytes;
}

class KeptHeadsTest : public ::testing::TestWithParam<TKeptCase> {
protected:
  // Also called from the test body to put the three files back to their first bytes and time, so
  // it has to work on a folder that is already filled.
  void SetUp() override
  {
    QDir().mkpath(folder.File("Web"));
    Place("a.gif", "GIF89a a picture.", 0);
    Place("b.gif", "GIF89a b picture.", 0);
    Place("style.css", "body { color: navy; }", 0);
  }

  // The file with these bytes, modified `later` seconds after a fixed time.
  void Place(const char* name, const QByteArray& bytes, int later)
  {
    QFile file(folder.File(QStringLiteral("Web/") + name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    // Closed before the time is set, since flushing the buffered bytes afterwards would renew it.
    file.close();
    const qint64 at = QDateTime(QDate(2026, 9, 2), QTime(2, 0), Qt::UTC).toSecsSinceEpoch() + later;
    const timespec times[2] = {{at, 0}, {at, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file.fileName()).constData(), times, 0), 0);
  }

  // The answer's head and body, or what kind of answer it is when its bytes
  // are not in memory.
  QByteArray Answer(const TKeptStep& step, StaticFileStore& files)
  {
    // The target plays no part in finding the file: the response built below names it by path.
    Wire::TWireRequest wire{Wire::http::string_to_verb(step.method), "/x", step.version};
    wire.set(Wire::http::field::host, "127.0.0.1");
    const QString path = step.file ? folder.File(QStringLiteral("Web/") + step.file) : QString();
    const auto validator = [&](const QByteArray& given, Wire::http::field field) {
      QByteArray value = given;
      if (value == "ETAG" || value == "DATE") {
        const StaticFileStore::TFile file = files.Open(path);
        value = value == "ETAG" ? file.ETag : file.LastModified;
      }
      if (!value.isEmpty())
        wire.set(field, Wire::beast::string_view(value.constData(), size_t(value.size())));
    };
    validator(step.ifNoneMatch, Wire::http::field::if_none_match);
    validator(step.ifModifiedSince, Wire::http::field::if_modified_since);
    // Beast derives the Connection field from the version: HTTP/1.1 needs "close" to end, HTTP/1.0
    // needs "keep-alive" to stay. The version must therefore already be set, as it is by the
    // constructor above.
    wire.keep_alive(step.keepAlive);
    const THttpRequest request = Wire::RequestOf(wire, "127.0.0.1");
    THttpResponse response;
    response.Status = step.status;
    response.Headers = step.headers;
    response.ContentType = step.contentType;
    response.FileName = path;
    response.Body = step.page;
    if (step.newSession)
      response.NewSession = sessions.Create();
    const std::unique_ptr<Wire::TOutgoing> out = Wire::AnswerOf(request, response, wire, files);
    const auto* bytes = dynamic_cast<const Wire::TOutgoingBytes*>(out.get());
    // Added to the result so that the decision to keep or close the connection is compared along
    // with the bytes.
    const QByteArray alive = out->KeepAlive ? "[kept alive]" : "[closed]";
    if (!bytes)
      return "<not from memory>" + alive;
    QByteArray written = WrittenBytes(*out);
    // A new session's id is new each time: its own stands as "*", and any
    // other (an earlier answer's) shows.
    if (response.NewSession)
      written.replace(response.NewSession->ID().toLatin1(), "*");
    return written + alive;
  }

  // Each step after the ones before it, on one thread; the answers.
  std::vector<QByteArray> InTurn(const std::vector<TKeptStep>& steps, size_t upTo)
  {
    std::vector<QByteArray> answers;
    std::thread([&] {
      StaticFileStore files;
      // Grows with each rewrite, giving every new version of a file its own second. A rewrite of
      // equal length then still differs in its time.
      int later = 0;
      for (size_t i = 0; i <= upTo; ++i) {
        if (!steps[i].rewrite.isEmpty())
          Place(steps[i].file, steps[i].rewrite, ++later);
        answers.push_back(Answer(steps[i], files));
      }
    }).join();
    return answers;
  }

  // The step alone, on a thread that has answered nothing: the head is built
  // from the fields.
  QByteArray Alone(const TKeptStep& step)
  {
    QByteArray answer;
    std::thread([&] {
      StaticFileStore files;
      answer = Answer(step, files);
    }).join();
    return answer;
  }

  TempProgramFolder folder;
  // Shared by all the threads of a test, which is sound because each is joined before the next one
  // starts.
  SessionStore sessions;
};

TEST_P(KeptHeadsTest, EachAnswerAsIfItWereTheFirst)
{
  const std::vector<TKeptStep>& steps = GetParam().steps;
  // Takes for granted that a case has at least one step: with none, the subtraction would wrap
  // round.
  const std::vector<QByteArray> answers = InTurn(steps, steps.size() - 1);
  // Set up again as the steps before left the files: each step alone sees
  // the file as it was at its turn.
  for (size_t i = 0; i < steps.size(); ++i) {
    // For the changed file's case at step 0, the run above has left 18 bytes dated a second later.
    // The reset brings back the 17 bytes that step 0 was answered with, and InTurn then repeats
    // the rewrites up to step i.
    SetUp();
    const std::vector<QByteArray> upTo = InTurn(steps, i);
    // The earlier steps again, then this one from a thread of its own.
    EXPECT_EQ(upTo.back(), answers[i]) << "step " << i;
    EXPECT_EQ(Alone(steps[i]), answers[i]) << "step " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, KeptHeadsTest, ::testing::ValuesIn(KeptCases), CaseName());

} // namespace
