// Uploads over real sockets: only from a logged-in session, into "Upload/"
// under the program folder, under the last part of the sent name, never
// replacing a file, nothing from a cut-off, oversized or many-part body, an
// answer that names the stored file relative to the program folder, escaped,
// a failed write answered as such, and nothing under the name when the
// program dies in the middle (a server in a child process, killed).
#include "CaseName.h"
#include "UploadFolder.h"
#include "WebFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <thread>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QByteArray Boundary = "----WebKitFormBoundaryq1W2e3R4t5Y6u7I8";

struct TPart {
  QByteArray disposition; // the Content-Disposition value
  QByteArray body;
};

QByteArray Multipart(const std::vector<TPart>& parts, bool closed = true)
{
  QByteArray body = "preamble a client may send\r\n";
  for (const TPart& p : parts)
    body += "--" + Boundary + "\r\nContent-Disposition: " + p.disposition +
            "\r\nContent-Type: application/octet-stream\r\n\r\n" + p.body + "\r\n";
  if (closed)
    body += "--" + Boundary + "--\r\n";
  return body;
}

TPart File(const QByteArray& name, const QByteArray& bytes)
{
  return {"form-data; name=\"file\"; filename=\"" + name + "\"", bytes};
}

class UploadTest : public WebTest {
protected:
  void SetUp() override
  {
    WebTest::SetUp();
    server = std::make_unique<THttpServerLabs>(true);
    Restart();
    auto session = server->Sessions().Create();
    session->SetValue("StaffID", "1");
    session->SetValue("Status", "Online");
    cookie = "IDHTTPSESSIONID=" + session->ID().toLatin1();
  }

  // The server on a new loopback port; its sessions stay.
  void Restart()
  {
    server->Stop();
    server->SetBinding("127.0.0.1", 0, 60000);
    ASSERT_TRUE(server->Start());
    probe.Port = server->ActiveBindings().value(0).section(':', -1).toInt();
  }

  THttpAnswer Upload(const QByteArray& body, const QByteArray& withCookie)
  {
    QList<std::pair<QByteArray, QByteArray>> headers{{"Content-Type", "multipart/form-data; boundary=" + Boundary}};
    if (!withCookie.isEmpty())
      headers.append({"Cookie", withCookie});
    return probe.Send("POST", "/Upload", body, headers);
  }
  // The answer's sentence naming the stored file.
  QString Stored(const THttpAnswer& a)
  {
    const QString text = Text(a.Body);
    const qsizetype from = text.indexOf(QStringLiteral("文件 "));
    const qsizetype to = text.indexOf(QStringLiteral(" 上传完成"));
    return from < 0 || to < 0 ? QStringLiteral("<no answer>") : text.mid(from + 3, to - from - 3);
  }
  QStringList UploadFiles() const
  {
    return QDir(folder.File("Upload")).entryList(QDir::Files | QDir::Hidden | QDir::System);
  }

  QByteArray cookie;
};

TEST_F(UploadTest, StoresTheLastPartOfTheNameAndAnswersItRelativeToTheProgramFolder)
{
  const THttpAnswer a =
      Upload(Multipart({File("C:\\Users\\teacher\\Desktop\\plan.txt", "lesson plan\r\n\r\n--x")}), cookie);
  EXPECT_EQ(a.Status, 200);
  EXPECT_EQ(a.Header("Content-Type"), "text/html;charset=GB2312");
  EXPECT_EQ(Stored(a), QStringLiteral("Upload/plan.txt"));
  EXPECT_FALSE(Text(a.Body).contains(folder.Path())) << "never the server's own path";
  EXPECT_EQ(ReadFile("Upload/plan.txt"), "lesson plan\r\n\r\n--x");
  // Owner, group and others; the "user" bits repeat whichever applies to us.
  const auto modes = QFile::permissions(folder.File("Upload/plan.txt")).toInt() & 0x7077;
  EXPECT_EQ(modes, (QFileDevice::ReadOwner | QFileDevice::WriteOwner).toInt()) << "an upload is its owner's alone";

  EXPECT_EQ(Stored(Upload(Multipart({File("../../Web/Template/Default/page.htm", "<script>")}), cookie)),
            QStringLiteral("Upload/page.htm"));
  EXPECT_FALSE(QFile::exists(folder.File("Web/Template/Default/page.htm")));
  EXPECT_EQ(UploadFiles(), (QStringList{"page.htm", "plan.txt"}));
}

TEST_F(UploadTest, AnExistingNameKeepsItsFileAndTwoPartsStoreBothNamingTheLast)
{
  WriteFile("Upload/a.txt", "first");
  const THttpAnswer again = Upload(Multipart({File("a.txt", "second")}), cookie);
  EXPECT_EQ(Stored(again), QString()) << "nothing stored";
  EXPECT_EQ(ReadFile("Upload/a.txt"), "first");

  const THttpAnswer two = Upload(Multipart({File("b.txt", "b"),
                                            {"form-data; name=\"note\"", "not a file"},
                                            File("a.txt", "third"),
                                            File("c.bin", QByteArray("\0\1\2", 3))}),
                                 cookie);
  EXPECT_EQ(Stored(two), QStringLiteral("Upload/c.bin"));
  EXPECT_EQ(ReadFile("Upload/a.txt"), "first");
  EXPECT_EQ(ReadFile("Upload/b.txt"), "b");
  EXPECT_EQ(ReadFile("Upload/c.bin"), QByteArray("\0\1\2", 3));
  EXPECT_EQ(UploadFiles(), (QStringList{"a.txt", "b.txt", "c.bin"}));
}

TEST_F(UploadTest, TwoUploadsOfOneNameAtOnceStoreOneOfThemWhole)
{
  const QByteArray one(256 * 1024, 'a');
  const QByteArray other(256 * 1024, 'b');
  QString answers[2];
  std::thread a([&] { answers[0] = Stored(Upload(Multipart({File("same.dat", one)}), cookie)); });
  std::thread b([&] { answers[1] = Stored(Upload(Multipart({File("same.dat", other)}), cookie)); });
  a.join();
  b.join();
  const QStringList names{answers[0], answers[1]};
  EXPECT_EQ(names.count(QStringLiteral("Upload/same.dat")), 1);
  EXPECT_EQ(names.count(QString()), 1) << names.join(QLatin1Char('|')).toStdString();
  const QByteArray stored = ReadFile("Upload/same.dat");
  EXPECT_TRUE(stored == (answers[0].isEmpty() ? other : one)) << "the winner's bytes, whole";
}

TEST_F(UploadTest, TheAnswerEscapesTheName)
{
  const THttpAnswer a = Upload(Multipart({File("<img src=x onerror=alert(1)>&.txt", "x")}), cookie);
  EXPECT_EQ(Stored(a), QStringLiteral("Upload/&lt;img src=x onerror=alert(1)&gt;&amp;.txt"));
  EXPECT_EQ(UploadFiles(), QStringList{"<img src=x onerror=alert(1)>&.txt"});
  EXPECT_EQ(Stored(Upload(Multipart({File("\xe5\xae\x9e\xe9\xaa\x8c.txt", "utf-8 name")}), cookie)),
            QStringLiteral("Upload/实验.txt"));
  EXPECT_EQ(Stored(Upload(Multipart({File("\xca\xb5\xd1\xe9\xb1\xa8\xb8\xe6.txt", "gbk name")}), cookie)),
            QStringLiteral("Upload/实验报告.txt"));
}

struct NameCase {
  std::string name;
  QByteArray sent;
};
std::ostream& operator<<(std::ostream& os, const NameCase& c) { return os << c.name; }

class RefusedNameTest : public UploadTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(RefusedNameTest, StoresNothing)
{
  const THttpAnswer a = Upload(Multipart({File(GetParam().sent, "bytes")}), cookie);
  EXPECT_EQ(a.Status, 200);
  EXPECT_EQ(Stored(a), QString());
  EXPECT_TRUE(UploadFiles().isEmpty()) << UploadFiles().join(',').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Names, RefusedNameTest,
                         ::testing::Values(NameCase{"Empty", ""}, NameCase{"Dot", "."}, NameCase{"DotDot", ".."},
                                           NameCase{"FolderOnly", "C:\\Users\\"}, NameCase{"ParentAtTheEnd", "a/.."},
                                           NameCase{"TabInName", "a\tb.txt"}, NameCase{"EscapeInName", "a\x1b.txt"},
                                           NameCase{"DeleteInName", "a\x7f.txt"},
                                           NameCase{"TemporaryName", ".~upload-1f.part"}, NameCase{"ThreeDots", "..."},
                                           NameCase{"Blanks", "   "}, NameCase{"DotsAfterAFolder", "C:\\Users\\...."},
                                           NameCase{"IdeographicBlank", "\xe3\x80\x80"}),
                         CaseName());

TEST_F(UploadTest, NothingIsStoredWithoutALogin)
{
  const QByteArray body = Multipart({File("a.txt", "x")});
  EXPECT_EQ(Upload(body, {}).Body, "203");
  auto offline = server->Sessions().Create();
  offline->SetValue("Status", "Offline");
  EXPECT_EQ(Upload(body, "IDHTTPSESSIONID=" + offline->ID().toLatin1()).Body, "203");
  EXPECT_FALSE(QFileInfo::exists(folder.File("Upload"))) << "not even the folder";
}

TEST_F(UploadTest, AnUploadFromAnotherSiteOrByGetStoresNothing)
{
  const QByteArray body = Multipart({File("a.txt", "x")});
  const QByteArray type = "multipart/form-data; boundary=" + Boundary;
  EXPECT_EQ(probe
                .Send("POST", "/Upload", body,
                      {{"Content-Type", type}, {"Cookie", cookie}, {"Origin", "http://evil.example"}})
                .Status,
            403);
  EXPECT_EQ(probe
                .Send("POST", "/Upload", body,
                      {{"Content-Type", type}, {"Cookie", cookie}, {"Referer", "http://evil.example/form.htm"}})
                .Status,
            403);
  EXPECT_EQ(probe.Send("PUT", "/Upload", body, {{"Content-Type", type}, {"Cookie", cookie}}).Status, 405);
  EXPECT_FALSE(QFileInfo::exists(folder.File("Upload"))) << "not even the folder";
  EXPECT_EQ(Stored(Upload(body, cookie)), QStringLiteral("Upload/a.txt")) << "the site's own form";
}

TEST_F(UploadTest, ACutOffBodyStoresNothing)
{
  // The multipart body ends inside its second part: not even the whole first part is kept.
  const QByteArray cut = Multipart({File("a.txt", "whole"), File("b.txt", "half")}, false).chopped(4);
  const THttpAnswer a = Upload(cut, cookie);
  EXPECT_EQ(a.Status, 500);
  EXPECT_TRUE(UploadFiles().isEmpty());
  EXPECT_TRUE(folder.LogLines().join('\n').contains(QStringLiteral("closing boundary")));

  // The connection ends before the announced length: the request never reaches the handler.
  server->RequestTimeoutMs = 500;
  Restart();
  const QByteArray body = Multipart({File("c.txt", QByteArray(4096, 'c'))});
  const QByteArray head = "POST /Upload HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " + cookie +
                          "\r\nContent-Type: multipart/form-data; boundary=" + Boundary +
                          "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
  probe.Raw(head + body.left(body.size() / 2));
  EXPECT_TRUE(UploadFiles().isEmpty());

  // Without a boundary there is nothing to decode.
  EXPECT_EQ(probe.Send("POST", "/Upload", body, {{"Content-Type", "multipart/form-data"}, {"Cookie", cookie}}).Status,
            500);
  EXPECT_TRUE(UploadFiles().isEmpty());
  EXPECT_EQ(probe.Get("/About.htm").Status, 200) << "service goes on";
}

// A boundary over RFC 2046's 70 characters is refused as a bad request and
// stores nothing; one of 70 is an upload like any other.
TEST_F(UploadTest, ABoundaryOverSeventyCharactersIsRefused)
{
  const auto post = [&](const QByteArray& boundary, const QByteArray& name) {
    const QByteArray body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + name +
                            "\"\r\n\r\nbytes\r\n--" + boundary + "--\r\n";
    return probe.Send("POST", "/Upload", body,
                      {{"Content-Type", "multipart/form-data; boundary=" + boundary}, {"Cookie", cookie}});
  };
  const THttpAnswer over = post(QByteArray(71, 'b'), "over.txt");
  EXPECT_EQ(over.Status, 400);
  EXPECT_TRUE(Text(over.Body).contains(QStringLiteral("没有保存任何文件"))) << Text(over.Body).toStdString();
  EXPECT_TRUE(UploadFiles().isEmpty());
  EXPECT_EQ(Stored(post(QByteArray(70, 'b'), "seventy.txt")), QStringLiteral("Upload/seventy.txt"));
  EXPECT_EQ(ReadFile("Upload/seventy.txt"), "bytes");
}

TEST_F(UploadTest, ABodyOverTwentyMebibytesIsRefused)
{
  probe.TimeoutMs = 60000; // twenty mebibytes on a busy machine
  const QByteArray empty = Multipart({File("big.bin", {})});
  const qsizetype cap = 20 * 1024 * 1024;
  const QByteArray fits = Multipart({File("big.bin", QByteArray(cap - empty.size(), 'x'))});
  ASSERT_EQ(fits.size(), cap);
  // Refused as soon as the length is announced, before a byte of the body.
  const QByteArray over =
      probe.Raw("POST /Upload HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " + cookie +
                "\r\nContent-Type: multipart/form-data; boundary=" + Boundary +
                "\r\nContent-Length: " + QByteArray::number(cap + 1) + "\r\n\r\n" + Multipart({File("over.bin", "x")}));
  EXPECT_TRUE(over.startsWith("HTTP/1.1 413")) << over.left(40).toStdString();
  EXPECT_FALSE(QFile::exists(folder.File("Upload/over.bin")));
  EXPECT_EQ(Stored(Upload(fits, cookie)), QStringLiteral("Upload/big.bin"));
  EXPECT_EQ(QFileInfo(folder.File("Upload/big.bin")).size(), cap - empty.size());
}

TEST(UploadName, KeepsTheLastPartAfterEitherSlash)
{
  EXPECT_EQ(UploadFolder::StoredName("a/b\\c.txt"), "c.txt");
  EXPECT_EQ(UploadFolder::StoredName("a\\b/c.txt"), "c.txt");
  EXPECT_EQ(UploadFolder::StoredName(".hidden"), ".hidden");
  EXPECT_EQ(UploadFolder::StoredName("..."), QString()) << "dots alone name nothing";
  EXPECT_EQ(UploadFolder::StoredName("   "), QString()) << "blanks alone name nothing";
  EXPECT_EQ(UploadFolder::StoredName(". ."), QString());
  EXPECT_EQ(UploadFolder::StoredName("a..."), "a...");
  EXPECT_EQ(UploadFolder::StoredName(" a "), " a ");
  EXPECT_EQ(UploadFolder::StoredName("a b.txt"), "a b.txt");
  EXPECT_EQ(UploadFolder::StoredName("x/"), QString());
  EXPECT_EQ(UploadFolder::StoredName("a\xc2\x85.txt"), QString()) << "a C1 control character";
}

TEST_F(UploadTest, ABodyOfMoreThanAHundredPartsIsRefusedWhole)
{
  std::vector<TPart> parts;
  for (int i = 0; i < 101; ++i)
    parts.push_back(File("f" + QByteArray::number(i) + ".txt", QByteArray::number(i)));
  const THttpAnswer over = Upload(Multipart(parts), cookie);
  EXPECT_EQ(over.Status, 413);
  EXPECT_TRUE(Text(over.Body).contains(QStringLiteral("100 个部分"))) << Text(over.Body).toStdString();
  EXPECT_TRUE(UploadFiles().isEmpty());

  parts.pop_back();
  EXPECT_EQ(Stored(Upload(Multipart(parts), cookie)), QStringLiteral("Upload/f99.txt"));
  EXPECT_EQ(UploadFiles().size(), 100);
  EXPECT_EQ(ReadFile("Upload/f42.txt"), "42");
}

// The process may write no file beyond Bytes while it lives (a full disk, as
// far as the writes can tell); a write past it fails instead of ending it.
class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t Bytes)
  {
    getrlimit(RLIMIT_FSIZE, &saved_);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = Bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit()
  {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, oldHandler_);
  }

private:
  rlimit saved_{};
  void (*oldHandler_)(int) = nullptr;
};

TEST_F(UploadTest, AWriteThatFailsIsAnsweredAsAFailureAndLeavesNothing)
{
  const QByteArray big(2 * 1024 * 1024, 'b');
  THttpAnswer a;
  {
    const FileSizeLimit full(1024 * 1024);
    a = Upload(Multipart({File("small.txt", "fits"), File("report.bin", big)}), cookie);
  }
  EXPECT_EQ(a.Status, 200);
  const QString text = Text(a.Body);
  EXPECT_TRUE(text.contains(QStringLiteral("文件 Upload/report.bin 上传失败"))) << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("上传完成")));
  EXPECT_FALSE(text.contains(folder.Path())) << "the relative name only";
  EXPECT_EQ(UploadFiles(), QStringList{"small.txt"}) << "no part and no temporary file of the one that failed";
  EXPECT_TRUE(folder.LogLines().join('\n').contains(QStringLiteral("上传文件 Upload/report.bin 写入失败")));

  EXPECT_EQ(Stored(Upload(Multipart({File("report.bin", big)}), cookie)), QStringLiteral("Upload/report.bin"))
      << "with room again it is stored";
  EXPECT_EQ(ReadFile("Upload/report.bin"), big);
}

TEST_F(UploadTest, TheNextStartRemovesWhatUnfinishedUploadsLeftAndNothingElse)
{
  WriteFile("Upload/.~upload-0123abcd.part", "half of a file");
  WriteFile("Upload/kept.txt", "a stored file");
  WriteFile("Upload/.hidden", "a stored file too");
  Restart();
  EXPECT_EQ(UploadFiles(), (QStringList{".hidden", "kept.txt"}));
}

// The server in a child process of its own on the fixture's program folder;
// the parent talks to it and kills it. With FileLimit the child dies (by the
// signal of a file grown too big) in the middle of writing a larger file.
class UploadChildTest : public UploadTest {
protected:
  void TearDown() override
  {
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    UploadTest::TearDown();
  }

  // Starts the child; probe points at it.
  void StartChild(rlim_t FileLimit = 0)
  {
    server->Stop(); // no thread of the parent's server may be copied half-way
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    child_ = fork();
    ASSERT_GE(child_, 0);
    if (child_ == 0) {
      close(pipeFds[0]);
      if (FileLimit > 0) {
        rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        rlimit limit{FileLimit, FileLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, SIG_DFL);
      }
      server->SetBinding("127.0.0.1", 0, 60000);
      const int port = server->Start() ? server->ActiveBindings().value(0).section(':', -1).toInt() : 0;
      [[maybe_unused]] const auto ignored = write(pipeFds[1], &port, sizeof port);
      for (;;)
        pause();
    }
    close(pipeFds[1]);
    int port = 0;
    ASSERT_EQ(read(pipeFds[0], &port, sizeof port), ssize_t(sizeof port));
    close(pipeFds[0]);
    ASSERT_GT(port, 0);
    probe.Port = port;
  }
  // Waits for the child's end; the signal that ended it.
  int ChildEnd()
  {
    int status = 0;
    waitpid(child_, &status, 0);
    child_ = -1;
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }

  pid_t child_ = -1;
};

TEST_F(UploadChildTest, KilledInTheMiddleOfABodyLeavesNoFileUnderItsName)
{
  StartChild();
  const QByteArray body = Multipart({File("plan.bin", QByteArray(4 * 1024 * 1024, 'p'))});
  const QByteArray head = "POST /Upload HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " + cookie +
                          "\r\nContent-Type: multipart/form-data; boundary=" + Boundary +
                          "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
  std::thread sender([&] {
    THttpProbe slow = probe;
    slow.TimeoutMs = 3000;
    slow.Raw(head + body.left(body.size() / 2));
  });
  // The half is on its way: how far the child has read cannot be seen from
  // here, so the kill comes after a time the half takes on a loopback.
  QThread::msleep(500);
  kill(child_, SIGKILL);
  EXPECT_EQ(ChildEnd(), SIGKILL);
  sender.join();
  EXPECT_FALSE(QFileInfo::exists(folder.File("Upload/plan.bin")));
  for (const QString& name : UploadFiles())
    EXPECT_TRUE(UploadFolder::IsTemporaryName(name)) << name.toStdString();
}

TEST_F(UploadChildTest, DyingWhileTheFileIsWrittenLeavesNoFileUnderItsNameAndTheNextStartTidiesUp)
{
  StartChild(1024 * 1024);
  const QByteArray bytes(3 * 1024 * 1024, 'r');
  const THttpAnswer a = Upload(Multipart({File("report.bin", bytes)}), cookie);
  EXPECT_EQ(a.Status, 0) << "no answer from a program that died";
  EXPECT_EQ(ChildEnd(), SIGXFSZ);
  EXPECT_FALSE(QFileInfo::exists(folder.File("Upload/report.bin")));
  const QStringList left = UploadFiles();
  ASSERT_EQ(left.size(), 1) << "the part written so far, under a temporary name";
  EXPECT_TRUE(UploadFolder::IsTemporaryName(left.first())) << left.first().toStdString();

  Restart();
  EXPECT_TRUE(UploadFiles().isEmpty()) << UploadFiles().join(',').toStdString();
  EXPECT_EQ(Stored(Upload(Multipart({File("report.bin", bytes)}), cookie)), QStringLiteral("Upload/report.bin"))
      << "the name is free for the upload again";
  EXPECT_EQ(ReadFile("Upload/report.bin"), bytes);
}

} // namespace
