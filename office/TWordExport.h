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

// The desktop's default program for .docx. The desktop is asked for that
// program first (xdg-mime): a word processor on the path is no default, and
// xdg-open would then hand the document to a browser or to nothing at all.
// xdg-open's answer counts, not its start: one that ends with an error opened
// nothing. One still running after AnswerWaitMs is the program itself holding
// the document (a desktop without a launcher service runs it in the
// foreground), which is left to run.
class TDesktopLauncher : public TDocumentLauncher {
public:
  // SearchPath: the folders to find xdg-mime and xdg-open in, empty for PATH.
  // AnswerWait: how long xdg-open's answer is waited for once it has started.
  explicit TDesktopLauncher(QStringList SearchPath = {}, int AnswerWait = AnswerWaitMs);
  bool Launch(const QString& FileName) override;

  static constexpr int AnswerWaitMs = 3000;

private:
  QStringList searchPath_;
  int answerWaitMs_;
};

// The desktop's default application for .docx documents ("….desktop"), empty
// when it names none. SearchPath as for TDesktopLauncher.
QString DefaultDocxApplication(const QStringList& SearchPath = {});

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

  // Copies the template into the temporary folder under a name of its own and
  // opens that copy; "Temp.docx" is the name the filled copy will get. A name
  // whose copy an office program holds (its lock file lies beside it) or that
  // is taken by something other than a file is left alone and "Temp(1).docx",
  // "Temp(2).docx", ... up to "Temp(99).docx" are tried. The earlier notice
  // under that name stays until the new one is complete (see ShowDocument).
  // Does nothing while a document is open. A template that is no sound .docx
  // is reported by its own name.
  void OpenTemplate(const QString& FileName);
  // Literal and case-sensitive; a text that does not occur changes nothing.
  void ReplaceFirst(const QString& FindText, const QString& Value);
  void ReplaceAll(const QString& FindText, const QString& Value);

  // Lets go of the document; with SaveChanges a copy not yet put in place is
  // written and put there, without it an unfinished copy is thrown away.
  virtual void CloseWord(bool Quit, bool SaveChanges);
  // Writes the filled document into its copy, puts the complete copy in place
  // under its name (replacing an earlier notice only now) and, when
  // WordVisible, opens it.
  virtual void ShowDocument();
  // Opens the document held now for the user; ENoActiveDocument without one.
  virtual void ActivateWord();

  bool Opened() const { return opened_; }
  // Where the copy being filled goes once complete, or where the last one went.
  QString DocumentFile() const { return documentFile_; }

  // Stand-ins for tests; nullptr restores the desktop's. Not owned.
  void SetKeys(const TWordKeys* keys);
  void SetLauncher(TDocumentLauncher* launcher);
  // Where the copies go; empty is the system's temporary folder.
  void SetTempFolder(const QString& folder) { tempFolder_ = folder; }
  // The folders a copy may go into, in order: the one set, else the system's
  // temporary folder (TMPDIR) and then /tmp.
  QStringList TempFolderCandidates() const;
  // The first candidate that is an absolute, existing folder this program can
  // write in; empty when there is none.
  QString TempFolder() const;
  // The first of Folders that is an absolute, existing folder this program can
  // write in. Empty when there is none; Problems then tells, folder by folder,
  // why (in the user's words).
  static QString WritableFolder(const QStringList& Folders, QStringList* Problems = nullptr);

  // The highest number of the numbered copies.
  static constexpr int MaxCopyNumber = 99;

private:
  DocxDocument& Document();
  void Launch();
  // Saves the document and puts its copy in place; once only.
  void Complete();
  void DiscardWorkFile();

  TDesktopWordKeys desktopKeys_;
  TDesktopLauncher desktopLauncher_;
  const TWordKeys* keys_ = &desktopKeys_;
  TDocumentLauncher* launcher_ = &desktopLauncher_;
  QString tempFolder_;
  int wordVersion_ = 0;
  bool opened_ = false;
  QString documentFile_;
  QString workFile_;     // the copy being filled, under its own name; empty once in place
  QString templateFile_; // of the notice being filled, for the messages
  std::unique_ptr<DocxDocument> document_;
};
