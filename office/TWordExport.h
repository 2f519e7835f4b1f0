#pragma once
// The notice's automation target: it finds out whether the desktop has a word
// processor, fills a copy of a .docx template in the temporary folder and
// hands the finished copy to the desktop's default program. The template
// itself is only ever read.
//
// A notice runs Reset, OpenTemplate, the replacements, ShowDocument and
// CloseWord, in that order; one notice at a time. The document is held in
// memory between OpenTemplate and CloseWord and written into the copy by
// ShowDocument (or by CloseWord when asked to save). Every failure is thrown
// to the caller as an EWordExport.
#include "EWordExport.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class DocxDocument;

// The settings keys under the current user that tell which word processor
// version is installed. OpenKey opens without creating.
class TWordKeys {
public:
  virtual ~TWordKeys() = default;
  virtual bool OpenKey(const QString& Key) const = 0;
};

// The desktop's answer: the "14.0" key, and only that one, opens when the
// desktop can open a .docx, that is when it names a default application for
// the type or a word processor lies on the search path.
class TDesktopWordKeys : public TWordKeys {
public:
  // SearchPath: the folders to look for word processors in, empty for PATH.
  // HasDefaultApplication: whether the desktop names a default program for
  // .docx; empty asks xdg-mime.
  explicit TDesktopWordKeys(QStringList SearchPath = {}, std::function<bool()> HasDefaultApplication = {});
  bool OpenKey(const QString& Key) const override;
  bool CanOpenDocuments() const;

  // The word processors looked for on the path.
  static const QStringList WordProcessors;

private:
  QStringList searchPath_;
  std::function<bool()> hasDefaultApplication_;
};

// Opens a finished document for the user; false when nothing could open it.
class TDocumentLauncher {
public:
  virtual ~TDocumentLauncher() = default;
  virtual bool Launch(const QString& FileName) = 0;
};

// The desktop's default program for the file's type (xdg-open).
class TDesktopLauncher : public TDocumentLauncher {
public:
  bool Launch(const QString& FileName) override;
};

enum class TConnectTo { ctNewWord };

// The version keys in the order the probe tries them, and the number each answers.
struct TWordVersionKey {
  const char* Key;
  int Version;
};
extern const TWordVersionKey WordVersionKeys[6];

// 14, 12, 11, 10, 9 or 8 for the first key of WordVersionKeys that opens; 0
// when none does (a version under any other key counts as not installed).
int GetWordVersion(const TWordKeys& Keys);

class TWordExport {
public:
  TWordExport();
  virtual ~TWordExport();
  TWordExport(const TWordExport&) = delete;
  TWordExport& operator=(const TWordExport&) = delete;

  // Shown to the user after filling.
  bool WordVisible = true;
  TConnectTo ConnectTo = TConnectTo::ctNewWord;
  QString Filename; // cleared by Reset, not used otherwise

  void Reset(bool Full);
  // Stores and answers GetWordVersion over the installed keys.
  int DetectWordVersion();
  int WordVersion() const { return wordVersion_; }

  // Copies the template to "Temp.docx" in the temporary folder and opens the
  // copy. A copy that an office program holds (its lock file lies beside it)
  // or that cannot be written is left alone and "Temp(1).docx", "Temp(2).docx",
  // ... up to "Temp(99).docx" are tried. Does nothing while a document is open.
  void OpenTemplate(const QString& FileName);
  // Literal and case-sensitive; a text that does not occur changes nothing.
  void ReplaceFirst(const QString& FindText, const QString& Value);
  void ReplaceAll(const QString& FindText, const QString& Value);

  virtual void CloseWord(bool Quit, bool SaveChanges);
  // Writes the filled document into the copy and, when WordVisible, opens it.
  virtual void ShowDocument();
  // Opens the document held now for the user; ENoActiveDocument without one.
  virtual void ActivateWord();

  bool Opened() const { return opened_; }
  // The copy being filled, or the last one filled.
  QString DocumentFile() const { return documentFile_; }

  // Stand-ins for tests; nullptr restores the desktop's. Not owned.
  void SetKeys(const TWordKeys* keys);
  void SetLauncher(TDocumentLauncher* launcher);
  // Where the copies go; empty is the system's temporary folder.
  void SetTempFolder(const QString& folder) { tempFolder_ = folder; }
  QString TempFolder() const;

  // The highest number of the numbered copies.
  static constexpr int MaxCopyNumber = 99;

private:
  DocxDocument& Document();
  void Launch();

  TDesktopWordKeys desktopKeys_;
  TDesktopLauncher desktopLauncher_;
  const TWordKeys* keys_ = &desktopKeys_;
  TDocumentLauncher* launcher_ = &desktopLauncher_;
  QString tempFolder_;
  int wordVersion_ = 0;
  bool opened_ = false;
  QString documentFile_;
  std::unique_ptr<DocxDocument> document_;
};
