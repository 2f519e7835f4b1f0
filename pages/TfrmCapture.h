#pragma once
// The photo dialog: attaches a picture to a record (a staff member's photo),
// shows it, replaces or clears it on disk at once and reports the new file
// name, which the page then writes to the record.
#include <QDialog>
#include <QImage>

class QLabel;
class QPushButton;
class QWidget;

class TfrmCapture : public QDialog {
  Q_OBJECT
public:
  explicit TfrmCapture(QWidget* parent = nullptr);

  // False when the stored picture cannot be loaded: its reason has been shown
  // and the dialog is not to be opened.
  bool Setup(int ID, const QString& Folder, const QString& FileName, bool Center);

  // Handlers.
  void btnOKClick();
  void btnClearClick();
  void imgViewDblClick();

  // The picture shown, null when none.
  const QImage& Picture() const { return picture_; }

  int FID = 0;
  QString FFolder;
  QString FFileName;
  bool FModified = false;

  QWidget* PanelClient;
  QLabel* imgView;
  QWidget* Panel;
  QWidget* PanelButton;
  QPushButton* btnOK;
  QPushButton* btnClear;
  QPushButton* btnCancel;

protected:
  void resizeEvent(QResizeEvent* event) override; // FormResize
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void CenterButtons();
  void ShowPicture(const QImage& picture);
  QImage picture_;
  bool center_ = false;
  bool opening_ = false;
};
