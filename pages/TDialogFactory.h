#pragma once
// The dialogs a record page opens, reached through one replaceable factory:
// the record picker, the attachment and photo dialogs, the program's
// arrangement and status-by-group dialogs and the experiment notice. The
// program fills it with the real dialogs at start-up; a test puts in its own
// functions and answers without a modal run. Messages and input boxes stay
// with the dialog service.
#include <QDate>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

// What a record picker is asked for and what it answers (see TfrmSelect).
struct TSelectRequest {
  QString Kind;
  int CurrentID = 0;
  // "Topic": one value, the textbook key.
  QStringList Values;
};

struct TSelectResult {
  int ID = 0; // above 0 when a row was chosen
  QString Text;
  QStringList Values;
};

// A record's file in its attachment folder (see TfrmAttachment, TfrmCapture).
struct TAttachmentRequest {
  int ID = 0;
  QString Kind; // "Seat" for seat plans
  QString Folder;
  QString FileName;
};

struct TAttachmentResult {
  bool Modified = false; // the file was replaced or cleared
  QString FileName;
};

// The category picker (see TfrmSelectCategory).
struct TCategoryRequest {
  QString Subject; // "Physics", "Chemistry" or "Biology"
  int CategoryID = 0;
};

struct TCategoryResult {
  bool Chosen = false;
  int CategoryID = 0;
};

// The instrument and chemical picker (see TfrmSelectInstrument).
struct TInstrumentRequest {
  QString Kind; // "Instrument" or "Chemical"
  bool UseStandard = false;
  QString Subject;
  QString SubjectCaption;
  QString Title;
  QString Items;
  QString GradeID;
  // The most GBK bytes the list's field holds; 0 for no limit. An item that
  // would make the list longer is not added.
  int MaxBytes = 0;
};

struct TInstrumentResult {
  bool Modified = false; // the list was changed and saved
  QString Result;
};

struct TDialogFactory {
  // The window that owns the dialogs and that they are centred on.
  QPointer<QWidget> Owner;
  std::function<TSelectResult(const TSelectRequest&)> Select;
  std::function<TAttachmentResult(const TAttachmentRequest&)> Attachment;
  std::function<TAttachmentResult(const TAttachmentRequest&)> Capture;
  std::function<TCategoryResult(const TCategoryRequest&)> SelectCategory;
  std::function<TInstrumentResult(const TInstrumentRequest&)> SelectInstrument;
  // Copies Source to Dest (created or overwritten) while stepping the shared
  // progress dialog; throws a std::exception with a readable message on failure.
  std::function<void(const QString& Source, const QString& Dest)> CopyFile;
  // Opens a file with the desktop's default program.
  std::function<void(const QString& path)> OpenFile;
  // The arrangement dialog for a new arrangement, opened on its first lesson
  // with that many lessons to choose from on Date (invalid: today); answers
  // whether it saved. The program puts in its dialog; until then nothing opens.
  std::function<bool(int Session, int SessionCount, const QDate& Date)> ArrangeDialog;
  // The status-by-group dialog; answers whether it changed a group.
  std::function<bool()> SetGroupStatus;
  // Fills and shows an experiment notice of these lines.
  std::function<void(const QStringList& Lines)> Notice;
  // The folder the upload file dialog opens in: the folder of the last file chosen.
  QString UploadDialogInitialDir;
};

// The program's one factory. Until something else is set it holds the real
// dialogs of this folder, a plain file copy and the desktop's opener.
TDialogFactory& DialogFactory();
// The factory as it was made, for a test to start from or go back to.
TDialogFactory DefaultDialogFactory();
