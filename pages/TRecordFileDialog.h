#pragma once
// What the attachment and photo dialogs share: the record's key, folder and
// file name, the button panel kept centred below the client area (choose,
// clear, close), choosing a file through the upload dialog, clearing the
// record's files and opening the file shown.
#include <QDialog>
#include <functional>

class QPushButton;
class QResizeEvent;

class TRecordFileDialog : public QDialog {
  Q_OBJECT
public:
  int FID = 0;
  QString FFolder;
  QString FFileName;
  bool FModified = false;

  QWidget* Panel;
  QWidget* PanelButton;
  QPushButton* btnOK;
  QPushButton* btnClear;
  QPushButton* btnCancel;

protected:
  TRecordFileDialog(QWidget* parent, const QString& okCaption);
  // Puts the client area above the button panel.
  void SetClient(QWidget* client);
  void CenterButtons();
  void resizeEvent(QResizeEvent* event) override; // FormResize
  // The upload dialog with its title and filter, then the chosen file put in as
  // the record's file (checked by Check first). Answers the new name; empty
  // when the user cancelled or it failed (the reason shown after Prefix).
  QString ChooseFile(const QString& title, const QString& filter, const std::function<QString(const QString&)>& Check,
                     const QString& Prefix);
  // Deletes the record's files: no file name, and the dialog reports a change.
  void ClearFile();
  // Opens the record's file with the desktop's default program; a second
  // request while one is handled is ignored.
  void OpenFile();

private:
  bool opening_ = false;
};
