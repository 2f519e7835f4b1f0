#include "TfrmAttachment.h"

#include "AttachmentFiles.h"
#include "DialogService.h"
#include "SharedState.h"
#include "TDBVeltrano.h"
#include "TDialogFactory.h"

#include <QFileInfo>
#include <QListWidget>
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

} // namespace

TfrmAttachment::TfrmAttachment(QWidget* parent) : QDialog(parent)
{
  setObjectName(QStringLiteral("frmAttachment"));
  setWindowTitle(QStringLiteral("附件设置"));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  resize(374, 197);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  lstAttachment = new QListWidget(this);
  lstAttachment->setObjectName(QStringLiteral("lstAttachment"));
  layout->addWidget(lstAttachment, 1);
  Panel = new QWidget(this);
  Panel->setObjectName(QStringLiteral("Panel"));
  Panel->setFixedHeight(60);
  layout->addWidget(Panel);
  PanelButton = new QWidget(Panel);
  PanelButton->setObjectName(QStringLiteral("PanelButton"));
  PanelButton->resize(255, 37);
  btnOK = PanelButtonOf(PanelButton, "btnOK", QStringLiteral(" 选择"), 0);
  btnClear = PanelButtonOf(PanelButton, "btnClear", QStringLiteral(" 清空"), 90);
  btnCancel = PanelButtonOf(PanelButton, "btnCancel", QStringLiteral(" 关闭"), 180);
  btnCancel->setDefault(true);
  connect(btnOK, &QPushButton::clicked, this, &TfrmAttachment::btnOKClick);
  connect(btnClear, &QPushButton::clicked, this, &TfrmAttachment::btnClearClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(lstAttachment, &QListWidget::itemDoubleClicked, this, &TfrmAttachment::lstAttachmentListBoxDblClick);
  CenterButtons();
}

void TfrmAttachment::resizeEvent(QResizeEvent* event)
{
  QDialog::resizeEvent(event);
  CenterButtons();
}

void TfrmAttachment::CenterButtons()
{
  PanelButton->move((Panel->width() - PanelButton->width()) / 2, (Panel->height() - PanelButton->height()) / 2);
}

void TfrmAttachment::Setup(int ID, const QString& Kind, const QString& Folder, const QString& FileName)
{
  FModified = false;
  FPath.clear();
  FID = ID;
  FKind = Kind;
  FFolder = Folder;
  FFileName = FileName;
  lstAttachment->clear();
  if (Kind == QLatin1String("Seat")) {
    FTitle = QStringLiteral("座位表");
    const QString name = DataModule::MainDB ? DataModule::MainDB->ClassName(ID) : QString();
    if (!name.isEmpty())
      FTitle = QStringLiteral("【") + name + QStringLiteral("】") + QStringLiteral("座位表");
  }
  if (FileName.isEmpty())
    return;
  FPath = Folder + FileName;
  if (QFileInfo(FPath).isFile())
    lstAttachment->addItem(FTitle);
  else
    FFileName.clear();
}

void TfrmAttachment::btnOKClick()
{
  btnOK->setEnabled(false);
  const auto enable = qScopeGuard([this] { btnOK->setEnabled(true); });
  TDialogFactory& factory = DialogFactory();
  TDialogService* dialogs = Dialogs();
  const QString chosen = dialogs ? dialogs->OpenFileName(QStringLiteral("设置附件"), QStringLiteral("所有文件|*.*"),
                                                         factory.UploadDialogInitialDir)
                                 : QString();
  if (chosen.isEmpty())
    return;
  factory.UploadDialogInitialDir = QFileInfo(chosen).absolutePath();
  QString name;
  QString error;
  if (!ReplaceRecordFile(chosen, FFolder, FID, {}, name, error)) {
    MsgDialog(error, TMsgDlgType::mtWarning);
    return;
  }
  FPath = FFolder + name;
  lstAttachment->clear();
  lstAttachment->addItem(FTitle);
  FFileName = name;
  FModified = true;
}

void TfrmAttachment::btnClearClick()
{
  btnClear->setEnabled(false);
  const auto enable = qScopeGuard([this] { btnClear->setEnabled(true); });
  lstAttachment->clear();
  DeleteRecordFiles(FFolder, FID);
  FFileName.clear();
  FModified = true;
}

void TfrmAttachment::lstAttachmentListBoxDblClick()
{
  if (opening_ || !lstAttachment->currentItem() || FFileName.isEmpty())
    return;
  opening_ = true;
  const auto done = qScopeGuard([this] { opening_ = false; });
  OpenRecordFile(FFolder, FFileName, FID);
}
