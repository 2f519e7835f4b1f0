// The keyed digest of a file: the published HMAC-SHA-256 vectors, a file
// longer than one read, and a file that is not there.
#include "CaseName.h"
#include "FileMac.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <openssl/evp.h>

namespace {

struct MacCase {
  const char* name;
  QByteArray key;
  QByteArray data;
  QByteArray expectedHex;
};

using CasePrinter::PrintTo; // gtest prints a case as its name

class FileMacTest : public ::testing::TestWithParam<MacCase> {
protected:
  QString Write(const QByteArray& data)
  {
    const QString name = dir_.filePath(QStringLiteral("data"));
    QFile file(name);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    return name;
  }
  QTemporaryDir dir_;
};

TEST_P(FileMacTest, IsTheHmacOfTheFilesBytes)
{
  const MacCase& c = GetParam();
  EXPECT_EQ(FileMac(Write(c.data), c.key).toHex(), c.expectedHex);
}

// RFC 4231, test cases 1, 2 and 6 (a key longer than the hash's block).
const MacCase macCases[] = {
    {"ShortKey", QByteArray(20, '\x0b'), "Hi There",
     "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
    {"WordKey", "Jefe", "what do ya want for nothing?",
     "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
    {"LongKey", QByteArray(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
     "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
    {"EmptyFile", "Jefe", "", "923598ca6d64af2a5dba79dcd021a8a0fe5c5f557519adaaf0ad532d4506dd30"},
};

INSTANTIATE_TEST_SUITE_P(Vectors, FileMacTest, ::testing::ValuesIn(macCases), CaseName());

// Read in parts, the digest is still that of the whole file at once.
TEST(FileMacParts, AFileLongerThanOneReadHasTheWholeFilesDigest)
{
  QTemporaryDir dir;
  QByteArray data;
  for (int i = 0; i < 200'000; ++i)
    data.append(char(i * 7 + i / 251));
  const QString name = dir.filePath(QStringLiteral("long"));
  QFile file(name);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(data);
  file.close();
  const QByteArray key = QByteArray::fromHex("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
  unsigned char whole[EVP_MAX_MD_SIZE];
  size_t size = 0;
  ASSERT_NE(EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA256", nullptr, key.constData(), size_t(key.size()),
                      reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()), whole,
                      sizeof whole, &size),
            nullptr);
  EXPECT_EQ(FileMac(name, key), QByteArray(reinterpret_cast<const char*>(whole), qsizetype(size)));
}

TEST(FileMacParts, AFileThatIsNotThereHasNone)
{
  QTemporaryDir dir;
  EXPECT_TRUE(FileMac(dir.filePath(QStringLiteral("missing")), "key").isEmpty());
}

} // namespace
