#pragma once
// The photo dialog: attaches a picture to a record (a staff member's photo),
// shows it, replaces or clears it on disk at once and reports the new file
// name, which the page then writes to the record.
#include "TRecordFileDialog.h"

#include <QImage>

class QLabel;

class TfrmCapture : public TRecordFileDialog {
  Q_OBJECT
public:
  explicit TfrmCapture(QWidget* parent = nullptr);

  // False when the stored picture cannot be loaded: its reason has been shown
  // and the dialog is not to be opened.
  bool Setup(int ID, const QString& Folder, const QString& FileName, bool Center);

  // Handlers.
  void btnOKClick();
  void btnClearClick();
  void imgViewDblClick() { OpenFile(); }

  // The picture shown, null when none.
  const QImage& Picture() const { return picture_; }

  QWidget* PanelClient;
  QLabel* imgView;

protected:
  void resizeEvent(QResizeEvent* event) override; // FormResize
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void ShowPicture(const QImage& picture);
  QImage picture_;
  bool center_ = false;
};
