#include "TRecordFileDialog.h"

#include "AttachmentFiles.h"
#include "DialogService.h"
#include "TDialogFactory.h"

#include <QFileInfo>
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

TRecordFileDialog::TRecordFileDialog(QWidget* parent, const QString& okCaption) : QDialog(parent)
{
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  Panel = new QWidget(this);
  Panel->setObjectName(QStringLiteral("Panel"));
  Panel->setFixedHeight(60);
  layout->addWidget(Panel);
  PanelButton = new QWidget(Panel);
  PanelButton->setObjectName(QStringLiteral("PanelButton"));
  PanelButton->resize(255, 37);
  btnOK = PanelButtonOf(PanelButton, "btnOK", okCaption, 0);
  btnClear = PanelButtonOf(PanelButton, "btnClear", QStringLiteral(" 清空"), 90);
  btnCancel = PanelButtonOf(PanelButton, "btnCancel", QStringLiteral(" 关闭"), 180);
  btnCancel->setDefault(true);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  CenterButtons();
}

void TRecordFileDialog::SetClient(QWidget* client) { static_cast<QVBoxLayout*>(layout())->insertWidget(0, client, 1); }

void TRecordFileDialog::resizeEvent(QResizeEvent* event)
{
  QDialog::resizeEvent(event);
  CenterButtons();
}

void TRecordFileDialog::CenterButtons()
{
  PanelButton->move((Panel->width() - PanelButton->width()) / 2, (Panel->height() - PanelButton->height()) / 2);
}

QString TRecordFileDialog::ChooseFile(const QString& title, const QString& filter,
                                      const std::function<QString(const QString&)>& Check, const QString& Prefix)
{
  btnOK->setEnabled(false);
  const auto enable = qScopeGuard([this] { btnOK->setEnabled(true); });
  TDialogFactory& factory = DialogFactory();
  TDialogService* dialogs = Dialogs();
  const QString chosen = dialogs ? dialogs->OpenFileName(title, filter, factory.UploadDialogInitialDir) : QString();
  if (chosen.isEmpty())
    return QString();
  factory.UploadDialogInitialDir = QFileInfo(chosen).absolutePath();
  QString name;
  QString error;
  if (!ReplaceRecordFile(chosen, FFolder, FID, Check, name, error)) {
    MsgDialog(error.startsWith(Prefix) ? error : Prefix + error, TMsgDlgType::mtWarning);
    return QString();
  }
  FFileName = name;
  FModified = true;
  return name;
}

void TRecordFileDialog::ClearFile()
{
  btnClear->setEnabled(false);
  const auto enable = qScopeGuard([this] { btnClear->setEnabled(true); });
  DeleteRecordFiles(FFolder, FID);
  FFileName.clear();
  FModified = true;
}

void TRecordFileDialog::OpenFile()
{
  if (opening_ || FFileName.isEmpty())
    return;
  opening_ = true;
  const auto done = qScopeGuard([this] { opening_ = false; });
  OpenRecordFile(FFolder, FFileName, FID);
}
