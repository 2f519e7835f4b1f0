#pragma once
// The main window's dialogs as the rest of the program sees them: one message
// box, one input box, the file dialogs and the shared progress window. The
// program installs the widget implementation; tests install a scripted one.
#include <QPointer>
#include <QString>

enum class TMsgDlgType { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3 };
enum class TMsgDlgButtons { mbOK, mbYesNo };
enum class TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

// The shared progress window: callers set range, position and text, show it
// without blocking, step it while they work and hide it when done.
class TProgressDialog {
public:
  virtual ~TProgressDialog() = default;
  virtual void SetMin(int value) = 0;
  virtual void SetMax(int value) = 0;
  virtual void SetPosition(int value) = 0;
  virtual int Min() const = 0;
  virtual int Max() const = 0;
  virtual int Position() const = 0;
  virtual void SetText(const QString& text) = 0;
  virtual QString Text() const = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual bool Visible() const = 0;
  // Lets the user interface repaint between the steps of a long operation.
  virtual void ProcessMessages() = 0;
};

class TDialogService {
public:
  virtual ~TDialogService() = default;
  virtual TModalResult MessageDlg(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons) = 0;
  // Answers whether OK was pressed; value holds the default text in and the edited text out.
  virtual bool InputQuery(const QString& caption, const QString& prompt, QString& value) = 0;
  // An existing file, or an empty text when the user cancelled.
  virtual QString OpenFileName(const QString& title, const QString& filter, const QString& initialDir) = 0;
  // The file to write, or an empty text when the user cancelled.
  virtual QString SaveFileName(const QString& title, const QString& filter, const QString& proposed) = 0;
  virtual TProgressDialog& Progress() = 0;
};

// While a dialog of the program's own runs modally (a picker, the attachment or
// photo dialog), the message, input and file dialogs it opens are its own: the
// window manager then keeps it above the main window and below them, where a
// box of the main window's would raise the main window over it. One scope per
// modal run, innermost first; user-interface thread only.
class TDialogParent {
public:
  explicit TDialogParent(QObject* window);
  ~TDialogParent();
  TDialogParent(const TDialogParent&) = delete;
  TDialogParent& operator=(const TDialogParent&) = delete;
  // The window of the innermost scope still alive; none outside every scope.
  static QObject* Current();

private:
  QPointer<QObject> previous_;
};

// Answers Yes/No or OK as the callers expect; the installed service may be absent
// (no window yet), and then a message answers mrNone.
TDialogService* Dialogs();
void SetDialogs(TDialogService* service);
TModalResult MsgDialog(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons = TMsgDlgButtons::mbOK);
