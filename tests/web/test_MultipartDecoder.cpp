// The parts of posted multipart bodies: preambles, letter case of the
// boundary, line ends, content that looks like a boundary, empty parts, file
// names, bodies that never close, binary content kept byte for byte, and the
// cap on the number of parts.
#include "CaseName.h"
#include "MultipartDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// One body and what Decode makes of it with the boundary AaB03x. Because "-" marks a part without
// a file name, no row can expect a file really called "-".
struct MultipartCase {
  std::string name;
  QByteArray body;
  bool complete;
  std::vector<std::pair<QByteArray, QByteArray>> parts; // file name ("-" for none) and body
};
std::ostream& operator<<(std::ostream& os, const MultipartCase& c) { return os << c.name; }

class DecodeTest : public ::testing::TestWithParam<MultipartCase> {};

TEST_P(DecodeTest, FindsTheParts)
{
  // The boundary is passed without the two dashes that precede it in the body.
  const TMultipartBody decoded = MultipartDecoder::Decode(GetParam().body, "AaB03x");
  EXPECT_EQ(decoded.Complete, GetParam().complete);
  // Must stop the test on a mismatch, as the loop indexes the expected parts by the decoded count.
  ASSERT_EQ(decoded.Parts.size(), GetParam().parts.size());
  for (size_t i = 0; i < decoded.Parts.size(); ++i) {
    const auto& [name, body] = GetParam().parts[i];
    // Having no file name and having an empty one are different results: the EmptyFileName row
    // expects true here with a name of "".
    EXPECT_EQ(decoded.Parts[i].HasFileName, name != "-") << i;
    if (name != "-") {
      EXPECT_EQ(decoded.Parts[i].FileName, name) << i;
    }
    EXPECT_EQ(decoded.Parts[i].Body, body) << i;
  }
}

// Ends with the blank line that closes the headers, so whatever a row appends next is already
// content.
const QByteArray FileHead = "Content-Disposition: form-data; name=\"f\"; filename=\"a.txt\"\r\n\r\n";

// The line end before a delimiter belongs to the delimiter, not to the content. In
// BoundaryLikeContent the text b--AaB03x is followed by two line ends, and one of them stays in
// the part. --AaB03xy is content because of its extra letter, b--AaB03x because it does not begin
// its line. NeverCloses expects no parts although its first one is whole: an incomplete body
// yields nothing. CutInHeaders is incomplete because no blank line ends the headers before the
// delimiter.
INSTANTIATE_TEST_SUITE_P(
    Bodies, DecodeTest,
    ::testing::Values(
        MultipartCase{"OneFile", "--AaB03x\r\n" + FileHead + "hello\r\n--AaB03x--\r\n", true, {{"a.txt", "hello"}}},
        MultipartCase{"PreambleAndEpilogue",
                   "ignore --AaB03x\r\n\r\n--AaB03x\r\n" + FileHead + "x\r\n--AaB03x--junk",
                   true,
                   {{"a.txt", "x"}}},
        MultipartCase{"BoundaryInOtherCase", "--aab03X\r\n" + FileHead + "x\r\n--AAB03X--", true, {{"a.txt", "x"}}},
        MultipartCase{"LineFeedsOnly",
                   "--AaB03x\nContent-Disposition: form-data; name=\"f\"; filename=\"b\"\n\nx\n--AaB03x--",
                   true,
                   {{"b", "x"}}},
        MultipartCase{"PaddingAfterDelimiter", "--AaB03x  \r\n" + FileHead + "x\r\n--AaB03x--", true, {{"a.txt", "x"}}},
        MultipartCase{"BoundaryLikeContent",
                   "--AaB03x\r\n" + FileHead + "a\r\n--AaB03xy\r\nb--AaB03x\r\n\r\n--AaB03x--",
                   true,
                   {{"a.txt", "a\r\n--AaB03xy\r\nb--AaB03x\r\n"}}},
        MultipartCase{"EmptyContent", "--AaB03x\r\n" + FileHead + "\r\n--AaB03x--", true, {{"a.txt", ""}}},
        MultipartCase{"NoHeaders", "--AaB03x\r\n\r\nbare\r\n--AaB03x--", true, {{"-", "bare"}}},
        MultipartCase{"FieldAndFile",
                   "--AaB03x\r\nContent-Disposition: form-data; name=\"note\"\r\n\r\nhi\r\n--AaB03x\r\n" + FileHead +
                       "x\r\n--AaB03x--",
                   true,
                   {{"-", "hi"}, {"a.txt", "x"}}},
        MultipartCase{"EmptyFileName",
                   "--AaB03x\r\nContent-Disposition: form-data; name=\"f\"; filename=\"\"\r\n\r\n\r\n--AaB03x--",
                   true,
                   {{"", ""}}},
        MultipartCase{"WindowsPathKeepsBackslashes",
                   "--AaB03x\r\ncontent-disposition: form-data; NAME=\"f\"; FILENAME=\"C:\\a\\b.txt\"\r\n\r\nx\r\n"
                   "--AaB03x--",
                   true,
                   {{"C:\\a\\b.txt", "x"}}},
        MultipartCase{"NoParts", "--AaB03x--\r\n", true, {}},
        MultipartCase{"NeverCloses", "--AaB03x\r\n" + FileHead + "x\r\n--AaB03x\r\n" + FileHead + "half", false, {}},
        MultipartCase{
            "CutInHeaders", "--AaB03x\r\nContent-Disposition: form-data; filename=\"a\"\r\n--AaB03x--", false, {}},
        MultipartCase{"NoDelimiter", "just text", false, {}}),
    CaseName());

TEST(MultipartHeaders, ReadTheBoundaryAndParameters)
{
  // Dashes that are part of the boundary itself are kept; the delimiter in the body then has two
  // more.
  EXPECT_EQ(MultipartDecoder::BoundaryOf("multipart/form-data; boundary=----x1"), "----x1");
  EXPECT_EQ(MultipartDecoder::BoundaryOf("Multipart/Form-Data;Boundary=\"a b\"; charset=x"), "a b");
  // Another content type gives the same empty result as a multipart type without a boundary, so
  // callers cannot tell the two apart by it.
  EXPECT_EQ(MultipartDecoder::BoundaryOf("application/x-www-form-urlencoded; boundary=x"), "");
  EXPECT_EQ(MultipartDecoder::BoundaryOf("multipart/form-data"), "");
  // Starts as true so that the check for false proves HeaderParam wrote to it.
  bool found = true;
  EXPECT_EQ(MultipartDecoder::HeaderParam("form-data; name=\"filename\"", "filename", &found), "");
  EXPECT_FALSE(found) << "a value that reads like the name is not the parameter";
  // The semicolon inside the quotes does not end the parameter, and a value without quotes is read
  // as well.
  EXPECT_EQ(MultipartDecoder::HeaderParam("form-data; name=\"a;b\"; filename=c.txt", "filename", &found), "c.txt");
  EXPECT_TRUE(found);
}

// Every byte value, line ends of every kind, and lines that look like the
// delimiter, as the content of a file part.
QByteArray BinaryContent()
{
  QByteArray bytes;
  // Three rounds, 768 bytes, so that byte 255 is also followed by byte 0.
  for (int round = 0; round < 3; ++round)
    for (int b = 0; b < 256; ++b)
      bytes += char(b);
  // None of them is a delimiter: a delimiter line holds nothing but the
  // boundary, blanks and the line end (or the closing "--").
  bytes += "\r\n--AaB03xy\r\n\r\n--AaB03x-\r\n\n--AaB03x x\r\n--AaB03\r\nx--AaB03x--\r\n\r\r\n\n\r";
  // The length has to be given: without it QByteArray would stop at the leading zero byte and
  // append nothing.
  bytes += QByteArray("\0\r\n\0", 4);
  return bytes;
}

TEST(MultipartBinary, KeepsEveryByteOfEachPart)
{
  const QByteArray one = BinaryContent();
  QByteArray two = one;
  // Reversed, the second content differs from the first, so swapped or merged parts would show. It
  // begins and ends with a zero byte, as the first does, so no carriage return of the content
  // touches the line end that follows it.
  std::reverse(two.begin(), two.end());
  // Only the line ends around headers and delimiters change; the contents keep their mixed ones in
  // both rounds.
  for (const QByteArray& lineEnd : {QByteArray("\r\n"), QByteArray("\n")}) {
    const QByteArray body = "--AaB03x" + lineEnd + "Content-Disposition: form-data; name=\"f\"; filename=\"a.bin\"" +
                            lineEnd + lineEnd + one + lineEnd + "--AaB03x" + lineEnd +
                            "Content-Disposition: form-data; name=\"g\"; filename=\"b.bin\"" + lineEnd + lineEnd + two +
                            lineEnd + "--AaB03x--" + lineEnd;
    const TMultipartBody decoded = MultipartDecoder::Decode(body, "AaB03x");
    ASSERT_TRUE(decoded.Complete);
    ASSERT_EQ(decoded.Parts.size(), 2u);
    EXPECT_EQ(decoded.Parts[0].Body, one);
    EXPECT_EQ(decoded.Parts[1].Body, two);
    EXPECT_EQ(decoded.Parts[1].FileName, "b.bin");
  }
}

TEST(MultipartParts, StopsAtTheFirstPartBeyondTheCap)
{
  QByteArray body;
  // 101 parts whose bodies are their own numbers, 0 to 100.
  for (int i = 0; i < 101; ++i)
    body += "--AaB03x\r\n" + FileHead + QByteArray::number(i) + "\r\n";
  body += "--AaB03x--\r\n";
  const TMultipartBody capped = MultipartDecoder::Decode(body, "AaB03x", 100);
  EXPECT_TRUE(capped.TooManyParts);
  EXPECT_FALSE(capped.Complete);
  // Going beyond the cap drops the hundred parts already within it too, so a caller gets all parts
  // or none.
  EXPECT_TRUE(capped.Parts.empty());
  // The cap is inclusive: 101 parts pass a cap of 101.
  const TMultipartBody all = MultipartDecoder::Decode(body, "AaB03x", 101);
  EXPECT_FALSE(all.TooManyParts);
  ASSERT_EQ(all.Parts.size(), 101u);
  EXPECT_EQ(all.Parts[100].Body, "100");
  EXPECT_EQ(MultipartDecoder::Decode(body, "AaB03x").Parts.size(), 101u) << "no cap";
}

// RFC 2046 allows a boundary of 70 characters at most: a longer one decodes
// to nothing, so the search is never the body times a long boundary; one of
// 70 decodes as any other, also among lines that nearly match it.
TEST(MultipartBoundary, OneOfSeventyDecodesALongerOneNothing)
{
  // Builds a well-formed body whose one file holds 200 lines, each a delimiter short of its last
  // character. They come close to matching without ending the part.
  const auto bodyWith = [](const QByteArray& boundary) {
    QByteArray near;
    for (int i = 0; i < 200; ++i)
      near += "--" + boundary.left(boundary.size() - 1) + "\r\n";
    return "--" + boundary + "\r\n" + FileHead + near + "\r\n--" + boundary + "--\r\n";
  };
  const QByteArray seventy(MultipartDecoder::MaxBoundary, 'b');
  const TMultipartBody fits = MultipartDecoder::Decode(bodyWith(seventy), seventy);
  ASSERT_TRUE(fits.Complete);
  ASSERT_EQ(fits.Parts.size(), 1u);
  // 69 is MaxBoundary less one, written out: with another MaxBoundary this check has to change as
  // well.
  EXPECT_TRUE(fits.Parts[0].Body.startsWith("--" + seventy.left(69) + "\r\n"));
  // The body is built with this same boundary of 71 characters, so its length alone is what makes
  // the decoding come out empty.
  const QByteArray longer(MultipartDecoder::MaxBoundary + 1, 'b');
  const TMultipartBody over = MultipartDecoder::Decode(bodyWith(longer), longer);
  EXPECT_FALSE(over.Complete);
  EXPECT_TRUE(over.Parts.empty());
}

} // namespace
