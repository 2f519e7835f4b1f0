#pragma once
// The attachment dialog: attaches any file to a record (a class's seat plan),
// replaces or clears it on disk at once and reports the new file name, which
// the page then writes to the record.
#include <QDialog>

class QListWidget;
class QPushButton;
class QWidget;

class TfrmAttachment : public QDialog {
  Q_OBJECT
public:
  explicit TfrmAttachment(QWidget* parent = nullptr);

  void Setup(int ID, const QString& Kind, const QString& Folder, const QString& FileName);

  // Handlers.
  void btnOKClick();
  void btnClearClick();
  void lstAttachmentListBoxDblClick();

  int FID = 0;
  QString FKind;
  QString FFolder;
  QString FFileName;
  QString FPath;
  QString FTitle;
  bool FModified = false;

  QListWidget* lstAttachment;
  QWidget* Panel;
  QWidget* PanelButton;
  QPushButton* btnOK;
  QPushButton* btnClear;
  QPushButton* btnCancel;

protected:
  void resizeEvent(QResizeEvent* event) override; // FormResize

private:
  void CenterButtons();
  bool opening_ = false;
};
