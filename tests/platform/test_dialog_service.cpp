// The widget dialog service: the buttons of the message box and what they
// answer, the input box's answers, the file filters, and a cancelled file choice.
#include "CaseName.h"
#include "QtDialogService.h"
#include "ShowModal.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

using CasePrinter::PrintTo; // gtest prints a case as its name

namespace {

// Presses the button with the given caption in the next message box.
struct Press {
  // The hook captures this object, so a Press must stay alive while the box is open; its
  // destructor takes the hook away before the next test.
  explicit Press(const QString& caption)
  {
    Modal::SetHook([this, caption](QDialog& dialog) {
      auto* box = qobject_cast<QMessageBox*>(&dialog);
      if (!box)
        return 0;
      // Title and text are copied while the box still exists, so the test can check them after
      // MessageDlg has returned.
      title = box->windowTitle();
      text = box->text();
      for (QAbstractButton* b : box->buttons()) {
        captions << b->text();
        // An empty caption matches no button, so the box ends without a press. The loop goes on
        // after a click so that captions lists every button, in the box's order.
        if (b->text() == caption)
          b->click();
      }
      // The hook returns 0 whether or not it pressed something, so the expected answers cannot
      // come from this value; they depend on the button clicked.
      return 0;
    });
  }
  ~Press() { Modal::SetHook({}); }
  QString title, text;
  QStringList captions;
};

} // namespace

struct MessageCase {
  const char* name;
  TMsgDlgType kind;
  TMsgDlgButtons buttons;
  // The full caption with its mnemonic, such as "是(&Y)", or "" to press nothing: then a yes/no box
  // must answer mrNo and an OK box mrOk.
  const char* press;
  TModalResult expected;
  const char* title;
};

class MessageBoxTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(MessageBoxTest, AnswersTheButtonPressed)
{
  const MessageCase& c = GetParam();
  QtDialogService service;
  Press press(QString::fromUtf8(c.press));
  EXPECT_EQ(service.MessageDlg("第一行\r\n第二行", c.kind, c.buttons), c.expected);
  EXPECT_EQ(press.title, QString::fromUtf8(c.title));
  // The CR LF pair given to MessageDlg must reach the box as a single line feed.
  EXPECT_EQ(press.text, "第一行\n第二行");
  if (c.buttons == TMsgDlgButtons::mbYesNo)
    EXPECT_EQ(press.captions, QStringList({"是(&Y)", "否(&N)"}));
  else
    EXPECT_EQ(press.captions, QStringList({"确定(&O)"}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, MessageBoxTest,
                         ::testing::Values(MessageCase{"WarningYes", TMsgDlgType::mtWarning, TMsgDlgButtons::mbYesNo,
                                                       "是(&Y)", TModalResult::mrYes, "警告"},
                                           MessageCase{"WarningNo", TMsgDlgType::mtWarning, TMsgDlgButtons::mbYesNo,
                                                       "否(&N)", TModalResult::mrNo, "警告"},
                                           MessageCase{"ConfirmationClosed", TMsgDlgType::mtConfirmation,
                                                       TMsgDlgButtons::mbYesNo, "", TModalResult::mrNo, "确认"},
                                           MessageCase{"ErrorOk", TMsgDlgType::mtError, TMsgDlgButtons::mbOK,
                                                       "确定(&O)", TModalResult::mrOk, "错误"},
                                           MessageCase{"InformationOk", TMsgDlgType::mtInformation,
                                                       TMsgDlgButtons::mbOK, "", TModalResult::mrOk, "信息"}),
                         CaseName());

// A stored name that looks like markup ("<b>…</b>") is shown as typed, tags
// and all, in the message and in the input box's prompt.
TEST(MessageBox, ShowsStoredTextAsPlainText)
{
  QtDialogService service;
  const QString question = "确定删除<b>高一(2)班</b>安排于2026-09-03的实验【燃烧的条件】？";
  // Both formats start as AutoText, so the checks fail if the hook never finds the box or its
  // label.
  Qt::TextFormat format = Qt::AutoText;
  Qt::TextFormat labelFormat = Qt::AutoText;
  QString shown;
  Modal::SetHook([&](QDialog& dialog) {
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
      format = box->textFormat();
      // Qt gives the label holding a message box's text this object name. Checking the label as
      // well as the box shows that the format reached the widget that draws the text.
      if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        labelFormat = label->textFormat();
        shown = label->text();
      }
    }
    return 0;
  });
  service.MessageDlg(question, TMsgDlgType::mtWarning, TMsgDlgButtons::mbYesNo);
  Modal::SetHook({});
  EXPECT_EQ(format, Qt::PlainText);
  EXPECT_EQ(labelFormat, Qt::PlainText);
  EXPECT_EQ(shown, question);

  Modal::SetHook([&](QDialog& dialog) {
    if (auto* input = qobject_cast<QInputDialog*>(&dialog))
      for (QLabel* label : input->findChildren<QLabel*>())
        if (label->text() == "<i>端口</i>")
          labelFormat = label->textFormat();
    return 0;
  });
  // The message box half left PlainText here; without this reset the last check would pass even if
  // no prompt label had been found.
  labelFormat = Qt::AutoText;
  QString value;
  service.InputQuery("输入", "<i>端口</i>", value);
  Modal::SetHook({});
  EXPECT_EQ(labelFormat, Qt::PlainText);
}

TEST(InputBox, CancelAnswersFalseAndAnEmptyOkAnswersTheEmptyText)
{
  QtDialogService service;
  QString seenCaption, seenPrompt, seenPreset;
  bool accept = false;
  QString typed;
  // The hook holds typed and accept by reference, so the values set before each InputQuery call
  // decide how that call is answered.
  Modal::SetHook([&](QDialog& dialog) {
    auto* input = qobject_cast<QInputDialog*>(&dialog);
    if (!input)
      return 0;
    seenCaption = input->windowTitle();
    seenPrompt = input->labelText();
    seenPreset = input->textValue();
    // The text is replaced before a cancel too: with "9999" in the box, value must still be "4321"
    // afterwards, so a cancelled entry never reaches the caller.
    input->setTextValue(typed);
    if (accept)
      input->accept();
    else
      input->reject();
    return input->result();
  });
  QString value = "4321";
  typed = "9999";
  EXPECT_FALSE(service.InputQuery("端口", "推荐端口 (1024-65535)", value));
  EXPECT_EQ(value, "4321");
  EXPECT_EQ(seenCaption, "端口");
  EXPECT_EQ(seenPrompt, "推荐端口 (1024-65535)");
  EXPECT_EQ(seenPreset, "4321");

  accept = true;
  typed = "";
  // The result tells an emptied box from a cancelled one: true with "" here, false with the old
  // value above.
  EXPECT_TRUE(service.InputQuery("端口", "推荐端口 (1024-65535)", value));
  EXPECT_EQ(value, "");
  Modal::SetHook({});
}

// The port prompt's caption is long: the box is wide enough for the window
// manager to show it whole beside its buttons, and for the prompt on one line.
TEST(InputBox, IsWideEnoughForItsCaptionAndPrompt)
{
  const QString caption = QStringLiteral("端口 80 已被占用，请尝试使用新端口");
  const QString prompt = QStringLiteral("推荐端口 (1024-65535)");
  QtDialogService service;
  int width = 0, captionWidth = 0, promptWidth = 0;
  Modal::SetHook([&](QDialog& dialog) {
    // Showing the dialog first lets its layout run, so the widths read below are those the user
    // would see.
    dialog.show();
    width = dialog.width();
    captionWidth = dialog.fontMetrics().horizontalAdvance(caption);
    if (auto* label = dialog.findChild<QLabel*>())
      promptWidth = label->width() - label->fontMetrics().horizontalAdvance(prompt);
    dialog.reject();
    return dialog.result();
  });
  QString value = "8080";
  service.InputQuery(caption, prompt, value);
  Modal::SetHook({});
  EXPECT_GE(width, captionWidth + 120) << "room for the caption beside the window manager's buttons";
  EXPECT_GE(promptWidth, 0) << "the prompt is shown whole";
}

TEST(FileDialogs, FiltersAndCancel)
{
  // The filter alternates descriptions and patterns, split at "|". Patterns are parted by blanks
  // instead of semicolons, the pairs are joined with ";;", a pattern already in the description is
  // not repeated, and the doubled blank after PNG becomes one.
  EXPECT_EQ(QtDialogService::FileDialogFilter(
                "JPEG (*.jpg;*.jpeg;*.jpe)|*.jpg;*.jpeg;*.jpe|GIF (*.gif)|*.gif|PNG  (*.png)|*.png"),
            "JPEG (*.jpg *.jpeg *.jpe);;GIF (*.gif);;PNG (*.png)");
  // A description without its pattern gets the pattern appended in brackets, which is where Qt
  // looks for it.
  EXPECT_EQ(QtDialogService::FileDialogFilter("数据库备份|*.bak"), "数据库备份 (*.bak)");

  QtDialogService service;
  QString title;
  Modal::SetHook([&](QDialog& dialog) {
    title = dialog.windowTitle();
    dialog.reject();
    return int(QDialog::Rejected);
  });
  EXPECT_EQ(service.OpenFileName("选择照片", "JPEG (*.jpg)|*.jpg", QString()), QString());
  EXPECT_EQ(title, "选择照片");
  // The proposed path must not come back as the answer: a cancelled save gives an empty name, just
  // as a cancelled open does.
  EXPECT_EQ(service.SaveFileName("备份数据库", "备份|*.bak", "/tmp/x.bak"), QString());
  EXPECT_EQ(title, "备份数据库");
  Modal::SetHook({});
}
