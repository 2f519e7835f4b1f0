#include "TRecordFileDialog.h"

#include "AttachmentFiles.h"
#include "DialogService.h"
#include "TDialogFactory.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

// A button of the panel: 75 pixels wide as designed, wider and taller when
// its caption in the system's font needs more.
QPushButton* PanelButtonOf(QWidget* panel, const char* name, const QString& caption)
{
  auto* button = new QPushButton(caption, panel);
  button->setObjectName(QLatin1String(name));
  button->setMinimumWidth(75);
  // Never narrower than its caption needs, also at the dialog's least size.
  button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  button->setAutoDefault(false);
  panel->layout()->addWidget(button);
  return button;
}

} // namespace

TRecordFileDialog::TRecordFileDialog(QWidget* parent, const QString& okCaption) : QDialog(parent)
{
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The panel is 60 pixels high as designed and the button row centred in
  // it by layouts, so a larger font makes them taller instead of cutting the
  // buttons off at the dialog's foot.
  Panel = new QWidget(this);
  Panel->setObjectName(QStringLiteral("Panel"));
  Panel->setMinimumHeight(60);
  Panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  layout->addWidget(Panel);
  auto* centre = new QHBoxLayout(Panel);
  centre->setContentsMargins(0, 6, 0, 6);
  PanelButton = new QWidget(Panel);
  PanelButton->setObjectName(QStringLiteral("PanelButton"));
  centre->addStretch(1);
  centre->addWidget(PanelButton, 0, Qt::AlignVCenter);
  centre->addStretch(1);
  auto* row = new QHBoxLayout(PanelButton);
  row->setContentsMargins(0, 6, 0, 6);
  row->setSpacing(15);
  btnOK = PanelButtonOf(PanelButton, "btnOK", okCaption);
  btnClear = PanelButtonOf(PanelButton, "btnClear", QStringLiteral(" 清空"));
  btnCancel = PanelButtonOf(PanelButton, "btnCancel", QStringLiteral(" 关闭"));
  btnCancel->setDefault(true);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TRecordFileDialog::SetClient(QWidget* client) { static_cast<QVBoxLayout*>(layout())->insertWidget(0, client, 1); }

void TRecordFileDialog::resizeEvent(QResizeEvent* event)
{
  QDialog::resizeEvent(event);
  CenterButtons();
}

void TRecordFileDialog::CenterButtons()
{
  // The panel's layout keeps the row centred at every size; the dialog's
  // layout keeps the dialog at least as large as the row.
  Panel->layout()->activate();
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
