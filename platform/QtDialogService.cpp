#include "QtDialogService.h"

#include "ShowModal.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>

#include <utility>

namespace {

// The icon and title of a message of each kind.
std::pair<QMessageBox::Icon, QString> Look(TMsgDlgType kind)
{
  switch (kind) {
  case TMsgDlgType::mtWarning:
    return {QMessageBox::Warning, QStringLiteral("警告")};
  case TMsgDlgType::mtError:
    return {QMessageBox::Critical, QStringLiteral("错误")};
  case TMsgDlgType::mtInformation:
    return {QMessageBox::Information, QStringLiteral("信息")};
  case TMsgDlgType::mtConfirmation:
    return {QMessageBox::Question, QStringLiteral("确认")};
  }
  return {QMessageBox::NoIcon, QString()};
}

} // namespace

QtDialogService::QtDialogService(QWidget* owner) { SetOwner(owner); }

QtDialogService::~QtDialogService() = default;

void QtDialogService::SetOwner(QWidget* owner)
{
  owner_ = owner;
  progress_.SetOwner(owner);
  pictureSet_ = false;
}

TProgressDialog& QtDialogService::Progress()
{
  // The picture comes from the icon theme, whose first reading costs more than
  // the rest of the main window: it is read when the progress window is first
  // asked for, not while the program starts.
  if (owner_ && !pictureSet_) {
    pictureSet_ = true;
    progress_.SetPicture(owner_->style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(48, 48));
  }
  return progress_;
}

QWidget* QtDialogService::RunningDialog()
{
  auto* window = qobject_cast<QWidget*>(TDialogParent::Current());
  return window && window->isVisible() ? window : nullptr;
}

QWidget* QtDialogService::Parent() const
{
  if (QWidget* dialog = RunningDialog())
    return dialog;
  // Before the main window shows (start-up errors, the port prompt) a dialog
  // over it would open at its unplaced position; without a parent it is centred
  // on the screen.
  return owner_ && owner_->isVisible() ? owner_.data() : nullptr;
}

TModalResult QtDialogService::MessageDlg(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons)
{
  QMessageBox box(Parent());
  box.setObjectName(QStringLiteral("msgDialog"));
  const auto [icon, title] = Look(kind);
  box.setIcon(icon);
  box.setWindowTitle(title);
  // A message quotes stored names (a class, a title): shown as typed, never read as markup.
  box.setTextFormat(Qt::PlainText);
  box.setText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  if (buttons == TMsgDlgButtons::mbYesNo) {
    QPushButton* yes = box.addButton(QStringLiteral("是(&Y)"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("否(&N)"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    Modal::Show(box);
    return box.clickedButton() == yes ? TModalResult::mrYes : TModalResult::mrNo;
  }
  QPushButton* ok = box.addButton(QStringLiteral("确定(&O)"), QMessageBox::AcceptRole);
  box.setDefaultButton(ok);
  box.setEscapeButton(ok);
  Modal::Show(box);
  return TModalResult::mrOk;
}

bool QtDialogService::InputQuery(const QString& caption, const QString& prompt, QString& value)
{
  QInputDialog dialog(Parent());
  dialog.setObjectName(QStringLiteral("InputDialog"));
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setWindowTitle(caption);
  dialog.setLabelText(prompt);
  if (auto* label = dialog.findChild<QLabel*>())
    label->setTextFormat(Qt::PlainText);
  dialog.setTextValue(value);
  dialog.setOkButtonText(QStringLiteral("确定(&O)"));
  dialog.setCancelButtonText(QStringLiteral("取消"));
  // Wide enough that the window manager shows the caption whole beside its
  // buttons, and the prompt on one line. The box's layout sets its least size
  // from its children, overriding one set on the box itself, so the text field
  // carries the width.
  if (auto* edit = dialog.findChild<QLineEdit*>()) {
    const QMargins margins = dialog.layout() ? dialog.layout()->contentsMargins() : QMargins();
    edit->setMinimumWidth(InputDialogWidth(caption, prompt, dialog.fontMetrics()) - margins.left() - margins.right());
  }
  if (Modal::Show(dialog) != QDialog::Accepted)
    return false;
  value = dialog.textValue();
  return true;
}

int QtDialogService::InputDialogWidth(const QString& caption, const QString& prompt, const QFontMetrics& metrics)
{
  // Room for the window manager's icon and buttons beside the caption, and for
  // the dialog's margins beside the prompt.
  constexpr int CaptionButtons = 160;
  constexpr int PromptMargins = 60;
  return qMax(metrics.horizontalAdvance(caption) + CaptionButtons, metrics.horizontalAdvance(prompt) + PromptMargins);
}

QString QtDialogService::FileDialogFilter(const QString& filter)
{
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList entries;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString label = parts[i].trimmed();
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    // The dialog reads the patterns from the brackets of the text.
    if (label.contains(QLatin1Char('(')))
      label = label.left(label.indexOf(QLatin1Char('('))).trimmed();
    entries << QStringLiteral("%1 (%2)").arg(label, patterns.simplified());
  }
  return entries.join(QStringLiteral(";;"));
}

QString QtDialogService::OpenFileName(const QString& title, const QString& filter, const QString& initialDir)
{
  QWidget* dialogParent = RunningDialog();
  QFileDialog dialog(dialogParent ? dialogParent : owner_.data(), title, initialDir, FileDialogFilter(filter));
  dialog.setObjectName(QStringLiteral("OpenDialog"));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (Modal::Show(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return {};
  return dialog.selectedFiles().first();
}

QString QtDialogService::SaveFileName(const QString& title, const QString& filter, const QString& proposed)
{
  QWidget* dialogParent = RunningDialog();
  QFileDialog dialog(dialogParent ? dialogParent : owner_.data(), title, QString(), FileDialogFilter(filter));
  dialog.setObjectName(QStringLiteral("SaveDialog"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // Overwriting a backup is the caller's decision, made without a second question.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  if (!proposed.isEmpty())
    dialog.selectFile(proposed);
  if (Modal::Show(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return {};
  return dialog.selectedFiles().first();
}
