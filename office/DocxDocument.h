#pragma once
// The body of one Office Open XML word-processing document (a .docx package),
// held in memory while placeholders are replaced and written back into the
// same package. Only "word/document.xml" is read and rewritten; every other
// part of the package stays as it was.
//
// Replacement is literal and case-sensitive, paragraph by paragraph (tables,
// text boxes and hyperlinks included). A paragraph edited by hand keeps its
// text in several runs, so a placeholder is matched across the text of all
// runs of one paragraph; the value goes into the run where the match begins
// and the matched text leaves the later runs. Tabs, breaks and pictures inside
// a paragraph are never part of a match.
#include "EWordExport.h"

#include <QByteArray>
#include <QString>
#include <memory>

class DocxDocument {
public:
  // Reads the package's body; EWordExport when the file is no readable .docx.
  // Every part of the package is read through once, so a damaged package is
  // found here rather than when the body is written back.
  explicit DocxDocument(const QString& FileName);
  ~DocxDocument();
  DocxDocument(const DocxDocument&) = delete;
  DocxDocument& operator=(const DocxDocument&) = delete;

  QString FileName() const { return fileName_; }
  // The package was moved to FileName; later saves write there.
  void MovedTo(const QString& FileName) { fileName_ = FileName; }

  // Replaces the first occurrence (All false) or every occurrence, left to right
  // without searching a replacement again; answers how many were replaced. In
  // Value, CR LF, CR, LF and the vertical tab become line breaks and a tab a tab;
  // other control characters are dropped. An empty FindText replaces nothing.
  int Replace(const QString& FindText, const QString& Value, bool All);

  // The text of every paragraph of the body, one line each (tabs and breaks as
  // "\t" and "\n"), as a reader of the document would see it.
  QString PlainText() const;

  // Writes the body back into the package; EWordExport on failure.
  void Save() const;

  // One part of a package, and a part written into it (replacing one of the
  // same name). EWordExport on failure.
  static QByteArray ReadEntry(const QString& FileName, const QString& EntryName);
  static void WriteEntry(const QString& FileName, const QString& EntryName, const QByteArray& Data);

private:
  struct Body;
  QString fileName_;
  std::unique_ptr<Body> body_;
};
