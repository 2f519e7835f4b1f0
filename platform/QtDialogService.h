#pragma once
// The dialog service with real widgets: the message box, the input box, the
// open and save file dialogs and the shared progress dialog, all owned by the
// main window and shown over it.
#include "DialogService.h"
#include "TWidgetProgressDialog.h"

#include <QFontMetrics>
#include <QPointer>
#include <QWidget>

class QtDialogService : public TDialogService {
public:
  explicit QtDialogService(QWidget* owner = nullptr);
  ~QtDialogService() override;

  void SetOwner(QWidget* owner);

  TModalResult MessageDlg(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons) override;
  bool InputQuery(const QString& caption, const QString& prompt, QString& value) override;
  QString OpenFileName(const QString& title, const QString& filter, const QString& initialDir) override;
  QString SaveFileName(const QString& title, const QString& filter, const QString& proposed) override;
  TProgressDialog& Progress() override;

  // "Text (*.a;*.b)|*.a;*.b|..." as the callers write filters, in the file dialog's form.
  static QString FileDialogFilter(const QString& filter);
  // The input box's least width: its caption whole beside the window manager's
  // buttons, and its prompt on one line.
  static int InputDialogWidth(const QString& caption, const QString& prompt, const QFontMetrics& metrics);

private:
  // The program's own dialog whose modal run opened this one (see TDialogParent), while it shows.
  static QWidget* RunningDialog();
  QWidget* Parent() const;

  QPointer<QWidget> owner_;
  TWidgetProgressDialog progress_;
  bool pictureSet_ = false;
};
