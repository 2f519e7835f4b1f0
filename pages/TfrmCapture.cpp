#include "TfrmCapture.h"

#include "AttachmentFiles.h"
#include "DialogService.h"
#include "PictureLoader.h"
#include "TDialogFactory.h"

#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

QPushButton* PanelButtonOf(QWidget* panel, const char* name, const QString& caption, int left)
{
  auto* button = new QPushButton(caption, panel);
  button->setObjectName(QLatin1String(name));
  button->setGeometry(left, 6, 75, 25);
  button->setAutoDefault(false);
  return button;
}

const QString UnsupportedPicture = QStringLiteral("不支持的图片格式：");

} // namespace

TfrmCapture::TfrmCapture(QWidget* parent) : QDialog(parent)
{
  setObjectName(QStringLiteral("frmCapture"));
  setWindowTitle(QStringLiteral("设置图片"));
  setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::WindowMinMaxButtonsHint);
  resize(717, 478);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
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
  imgView->setMinimumSize(1, 1);
  imgView->installEventFilter(this);
  clientLayout->addWidget(imgView);
  layout->addWidget(PanelClient, 1);
  Panel = new QWidget(this);
  Panel->setObjectName(QStringLiteral("Panel"));
  Panel->setFixedHeight(60);
  layout->addWidget(Panel);
  PanelButton = new QWidget(Panel);
  PanelButton->setObjectName(QStringLiteral("PanelButton"));
  PanelButton->resize(255, 37);
  btnOK = PanelButtonOf(PanelButton, "btnOK", QStringLiteral(" 选图"), 0);
  btnClear = PanelButtonOf(PanelButton, "btnClear", QStringLiteral(" 清空"), 90);
  btnCancel = PanelButtonOf(PanelButton, "btnCancel", QStringLiteral(" 关闭"), 180);
  btnCancel->setDefault(true);
  connect(btnOK, &QPushButton::clicked, this, &TfrmCapture::btnOKClick);
  connect(btnClear, &QPushButton::clicked, this, &TfrmCapture::btnClearClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  CenterButtons();
}

void TfrmCapture::resizeEvent(QResizeEvent* event)
{
  QDialog::resizeEvent(event);
  CenterButtons();
  ShowPicture(picture_);
}

bool TfrmCapture::eventFilter(QObject* watched, QEvent* event)
{
  if (watched == imgView && event->type() == QEvent::MouseButtonDblClick) {
    imgViewDblClick();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmCapture::CenterButtons()
{
  PanelButton->move((Panel->width() - PanelButton->width()) / 2, (Panel->height() - PanelButton->height()) / 2);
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
      FFileName.clear();
    }
  }
  FModified = false;
  return true;
}

void TfrmCapture::btnOKClick()
{
  btnOK->setEnabled(false);
  const auto enable = qScopeGuard([this] { btnOK->setEnabled(true); });
  TDialogFactory& factory = DialogFactory();
  TDialogService* dialogs = Dialogs();
  const QString chosen = dialogs ? dialogs->OpenFileName(QStringLiteral("设置图片"),
                                                         QStringLiteral("JPEG (*.jpg)|*.jpg|BMP (*.bmp)|*.bmp"),
                                                         factory.UploadDialogInitialDir)
                                 : QString();
  if (chosen.isEmpty())
    return;
  factory.UploadDialogInitialDir = QFileInfo(chosen).absolutePath();
  // The copy is loaded before it replaces anything, so a picture that does
  // not load leaves the record's earlier photo and file name as they were.
  QImage picture;
  const auto check = [&picture](const QString& copy) {
    const QString error = LoadPicture(copy, picture);
    return error.isEmpty() ? QString() : UnsupportedPicture + error;
  };
  QString name;
  QString error;
  if (!ReplaceRecordFile(chosen, FFolder, FID, check, name, error)) {
    MsgDialog(error.startsWith(UnsupportedPicture) ? error : UnsupportedPicture + error, TMsgDlgType::mtWarning);
    return;
  }
  ShowPicture(picture);
  FFileName = name;
  FModified = true;
}

void TfrmCapture::btnClearClick()
{
  btnClear->setEnabled(false);
  const auto enable = qScopeGuard([this] { btnClear->setEnabled(true); });
  ShowPicture(QImage());
  DeleteRecordFiles(FFolder, FID);
  FFileName.clear();
  FModified = true;
}

void TfrmCapture::imgViewDblClick()
{
  if (opening_ || FFileName.isEmpty())
    return;
  opening_ = true;
  const auto done = qScopeGuard([this] { opening_ = false; });
  OpenRecordFile(FFolder, FFileName, FID);
}
