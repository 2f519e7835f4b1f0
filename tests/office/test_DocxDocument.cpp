// Placeholder replacement in a .docx body: matched across the runs of a
// paragraph, literal and case-sensitive, first or all, with line breaks, tabs
// and control characters in the value, written back into the package.
#include "CaseName.h"
#include "DocxDocument.h"
#include "WordStandIns.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pugixml.hpp>

using namespace Qt::Literals::StringLiterals;

namespace {

using CasePrinter::PrintTo; // gtest prints a case as its name

// The paragraphs go in as raw markup, unescaped, and must use the prefix w, which is declared
// here. The closing w:sectPr is a body child that is no paragraph; the expected texts below have
// nothing for it.
QByteArray Body(const QString& paragraphs)
{
  return (u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
          "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"_s +
          paragraphs + u"<w:sectPr/></w:body></w:document>"_s)
      .toUtf8();
}

// The text lands in the markup unescaped, so it must not hold < or &. The properties come before
// w:t inside the run, and xml:space keeps blanks at either end of the text, which matters once a
// match is cut out of the middle.
QString TextRun(const QString& text, const QString& properties = QString())
{
  return u"<w:r>"_s + properties + u"<w:t xml:space=\"preserve\">"_s + text + u"</w:t></w:r>"_s;
}

QString Para(const QString& runs) { return u"<w:p>"_s + runs + u"</w:p>"_s; }

// A package made from the generated template with a body of the test's own.
class DocxFixture : public ::testing::Test {
protected:
  // Copies the whole template first and then overwrites the one entry, so the package keeps real
  // styles and content types beside the test's body. The name is fixed: a second call in the same
  // test replaces the first package.
  QString Package(const QString& paragraphs)
  {
    const QString file = dir_.filePath(u"case.docx"_s);
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and this function
    // returns a QString.
    EXPECT_TRUE(CopyGeneratedTemplate(file));
    DocxDocument::WriteEntry(file, u"word/document.xml"_s, Body(paragraphs));
    return file;
  }

  // Belongs to one test's fixture object and removes its folder with it, so tests cannot see each
  // other's case.docx.
  QTemporaryDir dir_;
};

// One call of Replace and what it leaves. The paragraphs are markup built with Para and TextRun,
// while find and value are plain text.
struct ReplaceCase {
  const char* name;
  QString paragraphs;
  QString find;
  QString value;
  bool all;
  // Expected result of Replace: replacements made, not paragraphs or runs touched. "#A#和#A#" in
  // one paragraph counts 2 with all set and 1 without.
  int count;
  QString text; // PlainText after saving and reading again
};

class DocxReplaceTest : public DocxFixture, public ::testing::WithParamInterface<ReplaceCase> {};

TEST_P(DocxReplaceTest, ReplacesAndKeepsTheRest)
{
  const ReplaceCase& c = GetParam();
  // The inner block ends the first document before the file is opened again, so the text compared
  // below comes from the package and not from memory. Cases with count 0 are saved too and must
  // come back unchanged.
  const QString file = Package(c.paragraphs);
  {
    DocxDocument document(file);
    EXPECT_EQ(document.Replace(c.find, c.value, c.all), c.count);
    document.Save();
  }
  EXPECT_EQ(DocxDocument(file).PlainText(), c.text);
}

// Gives a run its own formatting, so that a match has to cross from one formatting to another.
const QString Bold = u"<w:rPr><w:b/></w:rPr>"_s;

// PlainText joins paragraphs with \n and also gives a line break inside a paragraph as \n, so
// LineBreaks expects five pieces and four breaks from \v, \r\n, \n and \r: the pair \r\n is one
// break. ReplacementNotSearchedAgain puts the search text into the value; the search must go on
// behind what was inserted, or it would find its own output again instead of stopping at 2. In
// XmlSpecials the value's &amp; is five literal characters and comes back as such. ControlsDropped
// loses its four control characters, while Tab shows that \t survives.
INSTANTIATE_TEST_SUITE_P(
    Cases, DocxReplaceTest,
    ::testing::Values(
        ReplaceCase{"OneRun", Para(TextRun(u"甲#A#乙"_s)), u"#A#"_s, u"X"_s, true, 1, u"甲X乙"_s},
        ReplaceCase{"TwoRuns", Para(TextRun(u"甲#A"_s) + TextRun(u"#乙"_s, Bold)), u"#A#"_s, u"X"_s, true, 1,
                    u"甲X乙"_s},
        ReplaceCase{"ThreeRuns", Para(TextRun(u"#"_s) + TextRun(u"A"_s, Bold) + TextRun(u"#"_s)), u"#A#"_s, u"X"_s,
                    false, 1, u"X"_s},
        ReplaceCase{"MarksBetweenRuns",
                    Para(TextRun(u"#实验"_s) +
                         u"<w:proofErr w:type=\"spellStart\"/><w:bookmarkStart w:id=\"0\" "
                         "w:name=\"a\"/>"_s +
                         TextRun(u"名称#"_s) + u"<w:bookmarkEnd w:id=\"0\"/>"_s),
                    u"#实验名称#"_s, u"氧气"_s, false, 1, u"氧气"_s},
        ReplaceCase{
            "InHyperlink",
            Para(TextRun(u"见"_s) + u"<w:hyperlink w:anchor=\"x\">"_s + TextRun(u"#A#"_s) + u"</w:hyperlink>"_s),
            u"#A#"_s, u"X"_s, true, 1, u"见X"_s},
        ReplaceCase{"InTable",
                    u"<w:tbl><w:tr><w:tc><w:p>"_s + TextRun(u"#A"_s) + TextRun(u"#"_s) +
                        u"</w:p></w:tc></w:tr></w:tbl>"_s,
                    u"#A#"_s, u"X"_s, true, 1, u"X"_s},
        ReplaceCase{"FirstOnly", Para(TextRun(u"#A#"_s)) + Para(TextRun(u"#A#"_s)), u"#A#"_s, u"X"_s, false, 1,
                    u"X\n#A#"_s},
        ReplaceCase{"AllParagraphs", Para(TextRun(u"#A#"_s)) + Para(TextRun(u"#A#"_s)), u"#A#"_s, u"X"_s, true, 2,
                    u"X\nX"_s},
        ReplaceCase{"TwiceInOneParagraph", Para(TextRun(u"#A#和#A#"_s)), u"#A#"_s, u"X"_s, true, 2, u"X和X"_s},
        ReplaceCase{"FirstOfTwoInOneParagraph", Para(TextRun(u"#A#和#A#"_s)), u"#A#"_s, u"X"_s, false, 1, u"X和#A#"_s},
        ReplaceCase{"ReplacementNotSearchedAgain", Para(TextRun(u"#A#和#A#"_s)), u"#A#"_s, u"#A#x"_s, true, 2,
                    u"#A#x和#A#x"_s},
        ReplaceCase{"TabIsNoPartOfAMatch", Para(u"<w:r><w:t>#A</w:t><w:tab/><w:t>#</w:t></w:r>"_s), u"#A#"_s, u"X"_s,
                    true, 0, u"#A\t#"_s},
        ReplaceCase{"NoMatchAcrossParagraphs", Para(TextRun(u"#A"_s)) + Para(TextRun(u"#"_s)), u"#A#"_s, u"X"_s, true,
                    0, u"#A\n#"_s},
        ReplaceCase{"CaseSensitive", Para(TextRun(u"#Ab#"_s)), u"#AB#"_s, u"X"_s, true, 0, u"#Ab#"_s},
        ReplaceCase{"Missing", Para(TextRun(u"甲"_s)), u"#A#"_s, u"X"_s, true, 0, u"甲"_s},
        ReplaceCase{"EmptyFindText", Para(TextRun(u"甲"_s)), QString(), u"X"_s, true, 0, u"甲"_s},
        ReplaceCase{"EmptyValue", Para(TextRun(u"甲#A#乙"_s)), u"#A#"_s, QString(), true, 1, u"甲乙"_s},
        ReplaceCase{"LineBreaks", Para(TextRun(u"甲#A#乙"_s)), u"#A#"_s, u"一\v二\r\n三\n四\r五"_s, true, 1,
                    u"甲一\n二\n三\n四\n五乙"_s},
        ReplaceCase{"LineBreaksOverRuns", Para(TextRun(u"甲#A"_s) + TextRun(u"#乙"_s)), u"#A#"_s, u"一\v二"_s, true, 1,
                    u"甲一\n二乙"_s},
        ReplaceCase{"Tab", Para(TextRun(u"#A#"_s)), u"#A#"_s, u"a\tb"_s, true, 1, u"a\tb"_s},
        ReplaceCase{"ControlsDropped", Para(TextRun(u"#A#"_s)), u"#A#"_s, u"a\u0001b\u001Fc\u007F\u0085d"_s, true, 1,
                    u"abcd"_s},
        ReplaceCase{"XmlSpecials", Para(TextRun(u"#A#"_s)), u"#A#"_s, u"<a href=\"x\">&amp;'</a>"_s, true, 1,
                    u"<a href=\"x\">&amp;'</a>"_s},
        ReplaceCase{"BlanksKept", Para(TextRun(u"[#A#]"_s)), u"#A#"_s, u"  a  "_s, true, 1, u"[  a  ]"_s},
        ReplaceCase{"LongValue", Para(TextRun(u"#A#"_s)), u"#A#"_s, QString(1000, u'长'), true, 1,
                    QString(1000, u'长')},
        ReplaceCase{"OutsideBasicPlane", Para(TextRun(u"#A#"_s)), u"#A#"_s, u"𠀀字"_s, true, 1, u"𠀀字"_s}),
    CaseName());

class DocxDocumentTest : public DocxFixture {};

// The match #A# starts with "#A" in the first run and ends with "#" in the bold one. The whole
// value belongs to the first run; the second loses only its "#" and keeps 乙 with its formatting.
TEST_F(DocxDocumentTest, ValueGoesIntoTheRunWhereTheMatchBegins)
{
  const QString file = Package(Para(TextRun(u"甲#A"_s) + TextRun(u"#乙"_s, Bold)));
  {
    DocxDocument document(file);
    document.Replace(u"#A#"_s, u"X\vY"_s, true);
    document.Save();
  }
  // Read as raw XML, since PlainText would not show which run holds which text.
  const QByteArray xml = DocxDocument::ReadEntry(file, u"word/document.xml"_s);
  pugi::xml_document parsed;
  ASSERT_TRUE(parsed.load_buffer(xml.constData(), xml.size()));
  // pugixml compares names as written and knows no namespaces, so this path relies on the prefix w
  // that Body writes.
  const pugi::xml_node paragraph = parsed.first_element_by_path("w:document/w:body/w:p");
  const pugi::xml_node first = paragraph.child("w:r");
  const pugi::xml_node second = first.next_sibling("w:r");
  QStringList firstRun;
  // Lists each child as name=text, which checks order, number and content in one comparison. The
  // w:br has no text and gives "w:br=". With exactly three entries expected, a w:rPr copied over
  // from the bold run would fail too.
  for (pugi::xml_node child : first.children())
    firstRun << QString::fromUtf8(child.name()) + u'=' + QString::fromUtf8(child.text().get());
  EXPECT_EQ(firstRun, (QStringList{u"w:t=甲X"_s, u"w:br="_s, u"w:t=Y"_s}));
  EXPECT_TRUE(second.child("w:rPr").child("w:b"));
  EXPECT_STREQ(second.child("w:t").text().get(), "乙");
  // The shortened text must still carry the attribute, or a blank at its edge could be lost when
  // the file is read.
  EXPECT_STREQ(second.child("w:t").attribute("xml:space").value(), "preserve");
}

// Both entries are read before the document is opened and compared byte for byte after saving. The
// last check makes sure that the body did change, as otherwise a Save that wrote nothing would
// pass.
TEST_F(DocxDocumentTest, SavingRewritesOnlyTheBody)
{
  const QString file = Package(Para(TextRun(u"#A#"_s)));
  const QByteArray styles = DocxDocument::ReadEntry(file, u"word/styles.xml"_s);
  const QByteArray types = DocxDocument::ReadEntry(file, u"[Content_Types].xml"_s);
  DocxDocument document(file);
  document.Replace(u"#A#"_s, u"X"_s, true);
  document.Save();
  EXPECT_EQ(DocxDocument::ReadEntry(file, u"word/styles.xml"_s), styles);
  EXPECT_EQ(DocxDocument::ReadEntry(file, u"[Content_Types].xml"_s), types);
  EXPECT_EQ(DocxDocument(file).PlainText(), u"X"_s);
}

// The prefix is free in XML and only the namespace address identifies the elements, so a body with
// d: must behave like one with w:. The match is again split over two runs, and PlainText is asked
// of the changed document without saving.
TEST_F(DocxDocumentTest, OtherPrefixForTheNamespace)
{
  const QString file = dir_.filePath(u"prefix.docx"_s);
  ASSERT_TRUE(CopyGeneratedTemplate(file));
  DocxDocument::WriteEntry(file, u"word/document.xml"_s,
                           QByteArray("<d:document xmlns:d=\"http://schemas.openxmlformats.org/wordprocessingml/2006/"
                                      "main\"><d:body><d:p><d:r><d:t>#A</d:t></d:r><d:r><d:t>#</d:t></d:r></d:p>"
                                      "</d:body></d:document>"));
  DocxDocument document(file);
  EXPECT_EQ(document.Replace(u"#A#"_s, u"X"_s, true), 1);
  EXPECT_EQ(document.PlainText(), u"X"_s);
}

TEST_F(DocxDocumentTest, RefusesWhatIsNoDocument)
{
  const QString text = dir_.filePath(u"text.docx"_s);
  {
    // The block closes the file, which flushes the text to disk before the constructor reads it.
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a zip");
  }
  // The braces are needed: with round brackets this statement would declare a variable called text
  // instead of building a document from the path.
  EXPECT_THROW(DocxDocument{text}, EWordExport);
  EXPECT_THROW(DocxDocument{dir_.filePath(u"missing.docx"_s)}, EWordExport);

  const QString noBody = dir_.filePath(u"nobody.docx"_s);
  ASSERT_TRUE(CopyGeneratedTemplate(noBody));
  DocxDocument::WriteEntry(noBody, u"word/document.xml"_s, QByteArray("<html/>"));
  // A valid package with well-formed XML of another kind. Caught by hand because the message is
  // checked as well: it has to name the file.
  try {
    DocxDocument document(noBody);
    ADD_FAILURE() << "a body of another kind was read";
  } catch (const EWordExport& e) {
    EXPECT_TRUE(e.Message().contains(noBody));
  }
}

} // namespace
