// The dialog factory's real dialogs with the real dialog service: the message,
// input and file dialogs that a picker or the attachment or photo dialog opens
// during its modal run are that dialog's own children, so the window manager
// keeps it above the main window; outside such a run they are the main window's.
#include "PagesFixture.h"

#include "QtDialogService.h"
#include "TfrmAttachment.h"
#include "TfrmCapture.h"
#include "TfrmSelectInstrument.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

// What the opened dialog does to make a box of its own, and the box's kind.
struct ParentCase {
  const char* name;
  std::function<void(QDialog&)> provoke;
  const char* boxClass;
};
using CasePrinter::PrintTo;

void ClickOK(QDialog& dialog) { QTest::mouseClick(dialog.findChild<QPushButton*>("btnOK"), Qt::LeftButton); }

const std::vector<ParentCase> ParentCases = {
    {"InstrumentPickersRemoveQuestion",
     [](QDialog& dialog) {
       auto& picker = dynamic_cast<TfrmSelectInstrument&>(dialog);
       ASSERT_GT(picker.lstResult->topLevelItemCount(), 0);
       picker.lstResult->setCurrentItem(picker.lstResult->topLevelItem(0));
       picker.lstResultDblClick();
     },
     "QMessageBox"},
    {"InstrumentPickersQuantityInput",
     [](QDialog&) {
       QString value;
       Dialogs()->InputQuery(QStringLiteral("请输入数量"), QStringLiteral("001.烧杯"), value);
     },
     "QInputDialog"},
    {"AttachmentsFileDialog", [](QDialog& dialog) { ClickOK(dynamic_cast<TfrmAttachment&>(dialog)); }, "QFileDialog"},
    {"AttachmentsWarning", [](QDialog&) { MsgDialog(QStringLiteral("上传文件失败。"), TMsgDlgType::mtWarning); },
     "QMessageBox"},
    {"PhotosFileDialog", [](QDialog& dialog) { ClickOK(dynamic_cast<TfrmCapture&>(dialog)); }, "QFileDialog"},
};

class DialogParentTest : public PagesTest, public ::testing::WithParamInterface<ParentCase> {
protected:
  void SetUp() override
  {
    PagesTest::SetUp();
    main.setObjectName(QStringLiteral("frmMain"));
    main.resize(800, 600);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    DialogFactory().Owner = &main;
    service = std::make_unique<QtDialogService>(&main);
    SetDialogs(service.get());
    Exec("insert into InstrumentInOut(InstrumentInOutID,GradeID,NO,Name,CategoryID,Unit,KeyWord) "
         "values(1,2,'001','烧杯',2,'个','sb')");
  }
  void TearDown() override
  {
    SetDialogs(&dialogs);
    service.reset();
    PagesTest::TearDown();
  }

  // Runs the case's dialog through the factory; inside its modal run the
  // dialog shows and makes its box, whose parent is recorded and which is closed.
  void Run(const ParentCase& c)
  {
    Modal::SetHook([&](QDialog& shown) {
      if (shown.inherits(c.boxClass)) {
        boxes << shown.metaObject()->className();
        parents << shown.parentWidget();
        return int(QDialog::Rejected);
      }
      shown.show();
      opened = &shown;
      c.provoke(shown);
      shown.hide();
      return int(QDialog::Rejected);
    });
    const QString name(c.name);
    if (name.startsWith("InstrumentPicker")) {
      TInstrumentRequest request;
      request.Kind = "Instrument";
      request.Subject = "Chemistry";
      request.SubjectCaption = "化学";
      request.GradeID = "2";
      request.Items = "1 2 个 ";
      DialogFactory().SelectInstrument(request);
    } else if (name.startsWith("Attachment")) {
      DialogFactory().Attachment({5, "Seat", folder.File("Web/Attachment/Seat/"), QString()});
    } else {
      DialogFactory().Capture({5, "", folder.File("Web/Attachment/Staff/"), QString()});
    }
  }

  QWidget main;
  std::unique_ptr<QtDialogService> service;
  QStringList boxes;
  QList<QWidget*> parents;
  QDialog* opened = nullptr;
};

TEST_P(DialogParentTest, BoxesOfARunningDialogAreItsOwn)
{
  const ParentCase& c = GetParam();
  MakeStandard("Chemistry");
  Run(c);
  ASSERT_EQ(boxes.size(), 1) << "the box was opened";
  EXPECT_EQ(boxes[0].toStdString(), c.boxClass);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(parents[0], opened) << "over the dialog, not the main window";
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogParentTest, ::testing::ValuesIn(ParentCases), CaseName());

TEST_F(DialogParentTest, OutsideADialogsRunBoxesAreTheMainWindows)
{
  QWidget* parent = nullptr;
  Modal::SetHook([&](QDialog& shown) {
    parent = shown.parentWidget();
    return int(QDialog::Rejected);
  });
  MsgDialog(QStringLiteral("完成。"), TMsgDlgType::mtInformation);
  EXPECT_EQ(parent, &main);
  {
    // A dialog that has closed no longer takes them.
    QDialog closed;
    const TDialogParent scope(&closed);
    MsgDialog(QStringLiteral("完成。"), TMsgDlgType::mtInformation);
    EXPECT_EQ(parent, &main);
  }
  QString value;
  Dialogs()->InputQuery(QStringLiteral("组号"), QStringLiteral("组号（>0）"), value);
  EXPECT_EQ(parent, &main);
  EXPECT_EQ(TDialogParent::Current(), nullptr);
}

} // namespace
