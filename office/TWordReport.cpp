/*
 * Checks a notice's lines and pours them into a copy of the template while a progress window
 * counts along. FillTemplate lets CheckLines refuse first, then drives the base class in the order
 * it requires: Reset, OpenTemplate, the replacements, ShowDocument, CloseWord. A line reads
 * placeholder`mode`value, and IntegerField turns the mode into a number for both methods.
 * Exceptions from that run end in one handler, which logs, closes and tells the user.
 */
#include "TWordReport.h"

#include "DialogService.h"
#include "Global.h"
#include "SharedState.h"
#include "TLogFile.h"

#include <QFileInfo>

TWordReport WordReporter;

namespace {

void Log(const QString& text)
{
  if (DataModule::LogFile)
    DataModule::LogFile->Log(text);
}

// The field as an integer, 0 when it is none; the forms IsInteger accepts
// (blanks, a sign, "$", "x" or "0x" before hexadecimal digits).
qint64 IntegerField(const QString& field)
{
  if (!IsInteger(field))
    return 0;
  // "-$1F" loses its sign, then the "$", and 1F read in base 16 gives 31, answered as -31.
  QString text = field.trimmed();
  bool negative = false;
  if (text.startsWith(u'+') || text.startsWith(u'-')) {
    negative = text.startsWith(u'-');
    text.remove(0, 1);
  }
  int base = 10;
  if (text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) {
    base = 16;
    text.remove(0, 2);
  } else if (text.startsWith(u'$') || text.startsWith(u'x', Qt::CaseInsensitive)) {
    base = 16;
    text.remove(0, 1);
  }
  const qint64 value = static_cast<qint64>(text.toULongLong(nullptr, base));
  return negative ? -value : value;
}

// The progress window's steps; every call is a no-op without a window.
class ProgressSteps {
public:
  explicit ProgressSteps(TProgressDialog* dialog) : dialog_(dialog) {}

  void Start(int max)
  {
    if (!dialog_)
      return;
    dialog_->SetMin(0);
    dialog_->SetMax(max);
    dialog_->SetPosition(0);
    dialog_->Show();
    dialog_->ProcessMessages();
  }

  void Step(qint64 steps)
  {
    if (!dialog_)
      return;
    dialog_->SetPosition(dialog_->Position() + static_cast<int>(steps));
    dialog_->ProcessMessages();
  }

  // Hidden on every path once shown, ready for the next user.
  ~ProgressSteps()
  {
    if (!dialog_)
      return;
    dialog_->Hide();
    dialog_->SetPosition(0);
    dialog_->SetText(QString());
  }

  ProgressSteps(const ProgressSteps&) = delete;
  ProgressSteps& operator=(const ProgressSteps&) = delete;

private:
  TProgressDialog* dialog_;
};

} // namespace

bool TWordReport::CheckLines(const QString& Template, const QStringList& Lines, bool Validate)
{
  if (Lines.isEmpty()) {
    MsgDialog(QStringLiteral("没有需要输出的文本。"), TMsgDlgType::mtError);
    return false;
  }
  if (DetectWordVersion() == 0) {
    MsgDialog(QStringLiteral("系统未安装 Microsoft Office Word 或版本未知。"), TMsgDlgType::mtError);
    return false;
  }
  if (Template.isEmpty() || !QFileInfo(Template).isFile()) {
    MsgDialog(QStringLiteral("模板文件 \"") + Template + QStringLiteral("\" 不存在。"), TMsgDlgType::mtError);
    return false;
  }
  if (!Validate)
    return true;
  bool faulty = false;
  for (const QString& line : Lines) {
    if (!line.contains(u'`')) {
      Log(QStringLiteral("非法分割符：") + line);
      faulty = true;
      continue;
    }
    const QStringList fields = SplitString(line, u'`');
    // IsInteger has to come before the value test: IntegerField answers 0 for text that is no
    // number, which would pass as mode 0. A backquote inside the value gives a fourth field and
    // makes the line faulty.
    const bool sound = fields.size() == 3 && !fields.at(0).isEmpty() && IsInteger(fields.at(1)) &&
                       (IntegerField(fields.at(1)) == 0 || IntegerField(fields.at(1)) == 1);
    if (!sound) {
      Log(QStringLiteral("不规范数据：") + line);
      faulty = true;
    }
  }
  if (faulty) {
    MsgDialog(QStringLiteral("输出文本存在不规范字符。"), TMsgDlgType::mtWarning);
    return false;
  }
  return true;
}

void TWordReport::FillTemplate(const QString& Template, const QStringList& Lines, TProgressDialog* ProgressDialog,
                               bool Validate)
{
  if (!CheckLines(Template, Lines, Validate))
    return;
  // Declared outside the try so that its destructor runs after the handler: the window is hidden
  // only once the message box has returned.
  ProgressSteps progress(ProgressDialog);
  try {
    // Opening the template is the extra step: three lines give a maximum of 4.
    progress.Start(static_cast<int>(Lines.size()) + 1);
    Reset(true);
    OpenTemplate(Template);
    progress.Step(1);
    for (const QString& line : Lines) {
      const QStringList fields = SplitString(line, u'`');
      const QString placeholder = fields.value(0);
      const qint64 mode = IntegerField(fields.value(1));
      if (placeholder.isEmpty()) {
        // The placeholder can be empty only without Validate. Nothing is replaced then, and the
        // bar moves by the mode's number: 5 counts five steps.
        progress.Step(mode);
        continue;
      }
      if (mode != 0)
        ReplaceFirst(placeholder, fields.value(2));
      else
        ReplaceAll(placeholder, fields.value(2));
      progress.Step(1);
    }
    ShowDocument();
    // ShowDocument has already put the copy in place, so nothing is left to save.
    CloseWord(false, false);
  } catch (const std::exception& e) {
    const EWordExport* known = dynamic_cast<const EWordExport*>(&e);
    const QString message = known ? known->Message() : QString::fromUtf8(e.what());
    Log(message);
    // Lets go of the document and drops an unfinished copy before the message box waits for the
    // user.
    CloseWord(true, false);
    MsgDialog(message, TMsgDlgType::mtWarning);
  }
}
