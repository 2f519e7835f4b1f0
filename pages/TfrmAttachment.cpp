/*
 * Shows a record's single attachment as one list entry and leaves choosing, clearing and opening
 * the file to TRecordFileDialog. Setup has to run before the dialog is used, because it sets the
 * id, folder and file name the handlers work with.
 */
#include "TfrmAttachment.h"

#include "DatabaseSharedState.h"
#include "TDBVeltrano.h"

#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>

TfrmAttachment::TfrmAttachment(QWidget* parent) : TRecordFileDialog(parent, QStringLiteral(" 选择"))
{
  setObjectName(QStringLiteral("frmAttachment"));
  setWindowTitle(QStringLiteral("附件设置"));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  resize(374, 197);
  lstAttachment = new QListWidget(this);
  lstAttachment->setObjectName(QStringLiteral("lstAttachment"));
  SetClient(lstAttachment);
  connect(btnOK, &QPushButton::clicked, this, &TfrmAttachment::btnOKClick);
  connect(btnClear, &QPushButton::clicked, this, &TfrmAttachment::btnClearClick);
  connect(lstAttachment, &QListWidget::itemDoubleClicked, this, &TfrmAttachment::lstAttachmentListBoxDblClick);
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
  // A class named 三班 gives the title 【三班】座位表; without a name or a database it stays 座位表.
  if (Kind == QLatin1String("Seat")) {
    FTitle = QStringLiteral("座位表");
    const QString name = DataModule::MainDB ? DataModule::MainDB->ClassName(ID) : QString();
    if (!name.isEmpty())
      FTitle = QStringLiteral("【") + name + QStringLiteral("】") + QStringLiteral("座位表");
  }
  if (FileName.isEmpty())
    return;
  FPath = Folder + FileName;
  // A name whose file is gone from the disk is treated as no attachment: the list stays empty and
  // the name is forgotten.
  if (QFileInfo(FPath).isFile())
    lstAttachment->addItem(FTitle);
  else
    FFileName.clear();
}

void TfrmAttachment::btnOKClick()
{
  const QString name = ChooseFile(QStringLiteral("设置附件"), QStringLiteral("所有文件|*.*"), {}, QString());
  // An empty name means that no file was taken, so the entry and path shown before remain.
  if (name.isEmpty())
    return;
  FPath = FFolder + name;
  lstAttachment->clear();
  lstAttachment->addItem(FTitle);
}

void TfrmAttachment::btnClearClick()
{
  lstAttachment->clear();
  ClearFile();
}

void TfrmAttachment::lstAttachmentListBoxDblClick()
{
  if (lstAttachment->currentItem())
    OpenFile();
}
