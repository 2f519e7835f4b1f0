// Deciphering hex texts: one text made with the openssl command, the key
// buffer rules and the errors.
#include "AES.h"
#include "CaseName.h"
#include "Global.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

using CasePrinter::PrintTo; // gtest prints a case as its name

// Made with:
//   printf 'Laboratory key 17' | cat - <(head -c 15 /dev/zero) |
//     openssl enc -aes-128-ecb -nopad -K 7365637265742d706173730000000000 | xxd -p
// behind the little-endian length 17.
const QString OpensslText = u"1100000000000000"
                            "7c458b66a2ffc04ead2f155dc0ea8dca288640a7f5187fd89266276cdcddd8aa"_s;
const QByteArray OpensslPlain = QByteArray("Laboratory key 17") + QByteArray(15, '\0');

// AES-256 with a 24-byte pass phrase (filled up with zero bytes to 32):
//   openssl enc -aes-256-ecb -nopad -K 412032342d627974652070617373207068726173652121210000000000000000
const QString Openssl256Text = u"0500000000000000bac451401fb395650345a7899922bb24"_s;

// AES-192 with the UTF-8 bytes of a Chinese pass phrase, and openssl's own
// PKCS#7 padding left on (13 bytes of 0x0D behind "abc"):
//   printf 'abc' | openssl enc -aes-192-ecb -K e5ae9ee9aa8ce5aea4000000000000000000000000000000
const QString Openssl192PaddedText = u"0300000000000000d166fd1870ea1bfece54a67cf7942d4e"_s;

// "plain" under the first 16, 24 and 32 bytes of the pass phrase
// 0123456789abcdefghijklmnopqrstuvwxyz, for example:
//   printf 'plain' | cat - <(head -c 11 /dev/zero) |
//     openssl enc -aes-192-ecb -nopad -K 303132333435363738396162636465666768696a6b6c6d6e
const QString Openssl128PlainText = u"050000000000000025340163443c2c524ccb2669727e8c00"_s;
const QString Openssl192PlainText = u"0500000000000000b44038e6f42026410df7cadba2eeb8db"_s;
const QString Openssl256PlainText = u"0500000000000000ca1d0888d3b299c5bfe2a50c1b7ba1f8"_s;

// The UTF-8 bytes of 澜栖实验室 under AES-192 with the pass phrase 口令:
//   printf '澜栖实验室' | cat - <(head -c 1 /dev/zero) |
//     openssl enc -aes-192-ecb -nopad -K e58fa3e4bba4000000000000000000000000000000000000
const QString OpensslChineseText = u"0f0000000000000078d1eb9489104d065b859da9727bddb3"_s;

TEST(DecryptHexText, PaddingIsNeverTakenOff)
{
  // Whatever fills the last block comes back; callers trim blanks and control
  // characters, which takes the zero fill and, here, the padding bytes away.
  EXPECT_EQ(DecryptHexBytes(Openssl192PaddedText, u"实验室"_s, 1), QByteArray("abc") + QByteArray(13, '\x0D'));
  QString text;
  DecryptHexText(Openssl192PaddedText, u"实验室"_s, 1, text);
  EXPECT_EQ(text.size(), 16);
  EXPECT_EQ(TrimBlanks(text), u"abc"_s);
  // The stored length (3) does not cut the text.
  EXPECT_EQ(DecryptHexBytes(u"0000000000000000"_s + Openssl192PaddedText.mid(16), u"实验室"_s, 1).size(), 16);
}

TEST(DecryptHexText, OpensslText)
{
  EXPECT_EQ(DecryptHexBytes(OpensslText, u"secret-pass"_s, 0), OpensslPlain);
  QString text = u"old"_s;
  DecryptHexText(OpensslText, u"secret-pass"_s, 0, text);
  EXPECT_EQ(text.size(), 32); // a plain text of 17 bytes comes back as 32
  EXPECT_EQ(TrimBlanks(text), u"Laboratory key 17"_s);
  EXPECT_EQ(DecryptHexBytes(Openssl256Text, u"A 24-byte pass phrase!!!"_s, 2),
            QByteArray("Hello") + QByteArray(11, '\0'));
}

TEST(DecryptHexText, HexCaseDoesNotMatter)
{
  EXPECT_EQ(DecryptHexBytes(OpensslText.toUpper(), u"secret-pass"_s, 0), OpensslPlain);
}

TEST(DecryptHexText, KeyBufferIsCutAndZeroFilled)
{
  // Trailing zero bytes of the pass phrase are the buffer's own fill.
  EXPECT_EQ(DecryptHexBytes(OpensslText, QString::fromUtf8("secret-pass\0\0", 13), 0), OpensslPlain);
  // Only the first 16 bytes count for AES-128.
  EXPECT_EQ(DecryptHexBytes(Openssl128PlainText, u"0123456789abcdefMORE"_s, 0),
            QByteArray("plain") + QByteArray(11, '\0'));
  for (const auto& [keySize, hex] : {std::pair{1, Openssl192PlainText}, std::pair{2, Openssl256PlainText}}) {
    const QString phrase = u"0123456789abcdefghijklmnopqrstuvwxyz"_s.left(keySize == 1 ? 24 : 32);
    EXPECT_EQ(DecryptHexBytes(hex, phrase + u"tail"_s, keySize).left(5), QByteArray("plain")) << keySize;
  }
}

TEST(DecryptHexText, ChineseTextAndPassPhrase)
{
  QString text;
  DecryptHexText(OpensslChineseText, u"口令"_s, 1, text);
  EXPECT_EQ(TrimBlanks(text), u"澜栖实验室"_s);
}

TEST(DecryptHexText, WrongPassPhraseGivesOtherBytes)
{
  QString text;
  ASSERT_NO_THROW(DecryptHexText(OpensslText, u"wrong"_s, 0, text));
  EXPECT_NE(TrimBlanks(text), u"Laboratory key 17"_s);
  EXPECT_EQ(QString::fromUtf8(text.toUtf8()), text); // still a well-formed text
  EXPECT_EQ(DecryptHexBytes(OpensslText, u"wrong"_s, 0).size(), 32);
}

TEST(DecryptHexText, OtherKeySizeDecryptsNothing)
{
  QString text = u"old"_s;
  DecryptHexText(OpensslText, u"secret-pass"_s, 3, text);
  EXPECT_TRUE(text.isEmpty());
  EXPECT_TRUE(DecryptHexBytes(OpensslText, u"secret-pass"_s, -1).isEmpty());
}

struct ErrorCase {
  const char* name;
  QString hex;
  const char* kind;
  const char* message;
};

class DecryptErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(DecryptErrorTest, Raises)
{
  const ErrorCase& c = GetParam();
  QString text = u"old"_s;
  try {
    DecryptHexText(c.hex, u"secret-pass"_s, 0, text);
    FAIL() << "no error";
  } catch (const EAESError& e) {
    EXPECT_STREQ(c.kind, "aes");
    EXPECT_STREQ(e.what(), c.message);
  } catch (const EReadError& e) {
    EXPECT_STREQ(c.kind, "read");
    EXPECT_STREQ(e.what(), c.message);
  } catch (const EConvertError&) {
    EXPECT_STREQ(c.kind, "convert");
  }
  // Text is emptied before anything is read.
  EXPECT_TRUE(text.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecryptErrorTest,
    ::testing::Values(ErrorCase{"LengthOnly", u"1100000000000000"_s, "aes", "Invalid buffer size for decryption"},
                      ErrorCase{"PartBlock", u"1100000000000000"_s + u"00"_s.repeated(15), "aes",
                                "Invalid buffer size for decryption"},
                      ErrorCase{"BlockAndAHalf", OpensslText.left(16 + 48), "aes",
                                "Invalid buffer size for decryption"},
                      ErrorCase{"ShortLength", u"11000000000000"_s, "read", "Stream read error"},
                      ErrorCase{"Empty", QString(), "read", "Stream read error"},
                      ErrorCase{"NotHex", u"11000000000000zz"_s + OpensslText.mid(16), "convert", ""},
                      ErrorCase{"Blank", u"1100000000000000 7c458b66a2ffc04ead2f155dc0ea8dca"_s, "convert", ""}),
    CaseName());

TEST(HexToBytes, PairsAndLoneDigit)
{
  EXPECT_EQ(HexToBytes(u"00ff7F"_s), QByteArray("\x00\xFF\x7F", 3));
  EXPECT_EQ(HexToBytes(u"ABC"_s), QByteArray("\xAB\x0C", 2));
  EXPECT_TRUE(HexToBytes(QString()).isEmpty());
  EXPECT_THROW(HexToBytes(u"0g"_s), EConvertError);
  EXPECT_THROW(HexToBytes(u"-1"_s), EConvertError);
}

} // namespace
