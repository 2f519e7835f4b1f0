/*
 * Shows a record's picture, scaled to the window, and lets the user replace, clear or open it
 * through TRecordFileDialog. Setup, the buttons and every resize go through ShowPicture, which
 * keeps the unscaled image in picture_ and draws from that.
 */
#include "TfrmCapture.h"

#include "DialogService.h"
#include "PictureLoader.h"

#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace {

const QString UnsupportedPicture = QStringLiteral("不支持的图片格式：");

} // namespace

TfrmCapture::TfrmCapture(QWidget* parent) : TRecordFileDialog(parent, QStringLiteral(" 选图"))
{
  setObjectName(QStringLiteral("frmCapture"));
  setWindowTitle(QStringLiteral("设置图片"));
  setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::WindowMinMaxButtonsHint);
  resize(717, 478);
  PanelClient = new QWidget(this);
  PanelClient->setObjectName(QStringLiteral("PanelClient"));
  PanelClient->setAutoFillBackground(true);
  QPalette white = PanelClient->palette();
  white.setColor(QPalette::Window, Qt::white);
  PanelClient->setPalette(white);
  auto* clientLayout = new QVBoxLayout(PanelClient);
  clientLayout->setContentsMargins(0, 0, 0, 0);
  imgView = new QLabel(PanelClient);
  imgView->setObjectName(QStringLiteral("imgView"));
  // A label otherwise demands at least the size of its pixmap, and the window could not be made
  // smaller again once a picture is shown.
  imgView->setMinimumSize(1, 1);
  // QLabel has no double-click signal, so the event filter catches the event.
  imgView->installEventFilter(this);
  clientLayout->addWidget(imgView);
  SetClient(PanelClient);
  connect(btnOK, &QPushButton::clicked, this, &TfrmCapture::btnOKClick);
  connect(btnClear, &QPushButton::clicked, this, &TfrmCapture::btnClearClick);
}

void TfrmCapture::resizeEvent(QResizeEvent* event)
{
  TRecordFileDialog::resizeEvent(event);
  // Scaling starts from the kept image and not from the pixmap on show, so repeated resizing does
  // not blur it.
  ShowPicture(picture_);
}

bool TfrmCapture::eventFilter(QObject* watched, QEvent* event)
{
  if (watched == imgView && event->type() == QEvent::MouseButtonDblClick) {
    imgViewDblClick();
    return true;
  }
  return TRecordFileDialog::eventFilter(watched, event);
}

void TfrmCapture::ShowPicture(const QImage& picture)
{
  picture_ = picture;
  imgView->setAlignment(center_ ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop);
  if (picture_.isNull()) {
    imgView->clear();
    return;
  }
  // A picture larger than the view is shown whole, never enlarged.
  QPixmap pixmap = QPixmap::fromImage(picture_);
  // In a view of 700 by 400 a picture of 1600 by 1200 becomes 533 by 400, while one of 300 by 200
  // keeps its size.
  if (pixmap.width() > imgView->width() || pixmap.height() > imgView->height())
    pixmap = pixmap.scaled(imgView->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
  imgView->setPixmap(pixmap);
}

bool TfrmCapture::Setup(int ID, const QString& Folder, const QString& FileName, bool Center)
{
  FID = ID;
  FFolder = Folder;
  FFileName = FileName;
  center_ = Center;
  // The view is emptied first, so a load that fails below does not leave the previous record's
  // picture on show.
  ShowPicture(QImage());
  if (!FileName.isEmpty()) {
    const QString path = Folder + FileName;
    if (QFileInfo(path).isFile()) {
      QImage picture;
      const QString error = LoadPicture(path, picture);
      if (!error.isEmpty()) {
        MsgDialog(error, TMsgDlgType::mtWarning);
        return false;
      }
      ShowPicture(picture);
    } else {
      // A missing file is not an error: the name is dropped, the view stays empty and the result
      // is still true. Only a file that exists but does not load gives false.
      FFileName.clear();
    }
  }
  FModified = false;
  return true;
}

void TfrmCapture::btnOKClick()
{
  // The copy is loaded before it replaces anything, so a picture that does
  // not load leaves the record's earlier photo and file name as they were.
  QImage picture;
  // The check also fills picture, so the image it has decoded is shown afterwards without reading
  // the file a second time. An empty text accepts the copy.
  const auto check = [&picture](const QString& copy) {
    const QString error = LoadPicture(copy, picture);
    return error.isEmpty() ? QString() : UnsupportedPicture + error;
  };
  if (!ChooseFile(QStringLiteral("设置图片"), QStringLiteral("JPEG (*.jpg)|*.jpg|BMP (*.bmp)|*.bmp"), check,
                  UnsupportedPicture)
           .isEmpty())
    ShowPicture(picture);
}

void TfrmCapture::btnClearClick()
{
  ShowPicture(QImage());
  ClearFile();
}
