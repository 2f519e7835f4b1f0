// The attachment and photo dialogs: choose, replace, clear and cancel leave
// only the record's one file in its folder; a failed copy or an unsupported
// picture keeps the old file and name; each dialog's button row shows whole
// and centred below its client area.
#include "PagesFixture.h"

#include "AttachmentFiles.h"
#include "CaseName.h"
#include "QtDialogService.h"
#include "ScreenShot.h"
#include "ShowModal.h"
#include "TfrmAttachment.h"
#include "TfrmCapture.h"

#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

// SetUp stores class 12 and makes the seat plan folder; a test puts files there with Stored, calls
// Setup and works the buttons. The file chooser is answered from dialogs.files, so an answer must
// be queued before btnOK is clicked. Results show in FModified, FFileName and the folder itself,
// and the three have to agree.
class AttachmentDialogTest : public PagesTest {
protected:
  void SetUp() override
  {
    PagesTest::SetUp();
    Exec("insert into Classes(ClassID,NO,Name,Alias,SubjectTeacherID) values(12,'701','初一(1)班','一班',1)");
    // Opening a file for writing does not create its folder, so it must exist before Stored is
    // called.
    QDir().mkpath(SeatFolder());
  }
  // The default content "old" lets a test tell a kept file from a replaced one. The name is
  // appended directly, so the folder has to end in a separator.
  void Stored(const char* name, const QByteArray& content = "old")
  {
    QFile file(SeatFolder() + name);
    file.open(QIODevice::WriteOnly);
    file.write(content);
  }
};

TEST_F(AttachmentDialogTest, SetupTitlesTheSeatPlanAndHidesAMissingFile)
{
  Stored("12.xls");
  TfrmAttachment dialog;
  EXPECT_EQ(dialog.windowTitle(), "附件设置");
  dialog.Setup(12, "Seat", SeatFolder(), "12.xls");
  EXPECT_EQ(dialog.FTitle, "【初一(1)班】座位表");
  ASSERT_EQ(dialog.lstAttachment->count(), 1);
  EXPECT_EQ(dialog.lstAttachment->item(0)->text(), "【初一(1)班】座位表");
  // There is neither a class 99 nor its file: the title loses the class name, and the second Setup
  // must also remove the entry the first one listed.
  dialog.Setup(99, "Seat", SeatFolder(), "99.xls");
  EXPECT_EQ(dialog.FTitle, "座位表");
  EXPECT_EQ(dialog.lstAttachment->count(), 0);
  EXPECT_TRUE(dialog.FFileName.isEmpty());
  EXPECT_FALSE(dialog.FModified);
}

TEST_F(AttachmentDialogTest, ChoosingReplacesTheSeatPlan)
{
  Stored("12.xls");
  TfrmAttachment dialog;
  dialog.Setup(12, "Seat", SeatFolder(), "12.xls");
  dialogs.files.push_back(Source("plan.doc", "new"));
  dialog.btnOK->click();
  EXPECT_EQ(dialogs.fileTitles.value(0), "设置附件");
  EXPECT_TRUE(dialog.FModified);
  // The record's number and the chosen file's extension make the new name: plan.doc becomes
  // 12.doc.
  EXPECT_EQ(dialog.FFileName, "12.doc");
  // The old file has another extension, so the copy does not overwrite it; it has to be removed
  // separately.
  EXPECT_EQ(Files(SeatFolder()), QStringList({"12.doc"}));
  EXPECT_EQ(Content(SeatFolder() + "12.doc"), "new");
  EXPECT_TRUE(dialog.btnOK->isEnabled());
  EXPECT_EQ(DialogFactory().UploadDialogInitialDir, folder.File("chosen"));
}

TEST_F(AttachmentDialogTest, CancelledChoiceChangesNothing)
{
  Stored("12.xls");
  TfrmAttachment dialog;
  dialog.Setup(12, "Seat", SeatFolder(), "12.xls");
  // An empty name is how the chooser reports that it was cancelled.
  dialogs.files.push_back(QString());
  dialog.btnOK->click();
  EXPECT_FALSE(dialog.FModified);
  EXPECT_EQ(dialog.FFileName, "12.xls");
  EXPECT_EQ(Files(SeatFolder()), QStringList({"12.xls"}));
}

TEST_F(AttachmentDialogTest, FailedCopyKeepsTheOldFileAndName)
{
  Stored("12.xls");
  TfrmAttachment dialog;
  dialog.Setup(12, "Seat", SeatFolder(), "12.xls");
  // The copy is made to fail after a file was chosen. The old plan can only survive if it is not
  // removed before the copy has succeeded.
  failCopy = true;
  dialogs.files.push_back(Source("plan.doc", "new"));
  dialog.btnOK->click();
  EXPECT_EQ(dialogs.LastText(), "copy refused");
  EXPECT_FALSE(dialog.FModified);
  EXPECT_EQ(dialog.FFileName, "12.xls");
  EXPECT_EQ(Files(SeatFolder()), QStringList({"12.xls"}));
}

TEST_F(AttachmentDialogTest, ClearingRemovesEveryFileOfTheRecord)
{
  Stored("12.xls");
  // A file without an extension belongs to record 12 as well, while 120.xls only begins with the
  // same digits and must stay.
  Stored("12");
  Stored("120.xls");
  TfrmAttachment dialog;
  dialog.Setup(12, "Seat", SeatFolder(), "12.xls");
  dialog.btnClear->click();
  EXPECT_TRUE(dialog.FModified);
  EXPECT_TRUE(dialog.FFileName.isEmpty());
  EXPECT_EQ(dialog.lstAttachment->count(), 0);
  EXPECT_EQ(Files(SeatFolder()), QStringList({"120.xls"}));
}

TEST_F(AttachmentDialogTest, DoubleClickOpensTheShownFile)
{
  Stored("12.xls");
  TfrmAttachment dialog;
  dialog.Setup(12, "Seat", SeatFolder(), "12.xls");
  // The handler is called directly, without a mouse event, so the row to open has to be made
  // current first.
  dialog.lstAttachment->setCurrentRow(0);
  dialog.lstAttachmentListBoxDblClick();
  ASSERT_EQ(opened.size(), 1);
  EXPECT_TRUE(opened[0].endsWith("/12.xls"));
}

TEST_F(AttachmentDialogTest, TheFactoryRunsTheDialogModally)
{
  Stored("12.xls");
  // The hook takes the place of the modal loop: it gets the dialog, presses its buttons and hands
  // back the result.
  Modal::SetHook([this](QDialog& d) {
    auto* dialog = qobject_cast<TfrmAttachment*>(&d);
    EXPECT_NE(dialog, nullptr);
    // An ASSERT returns without a value and cannot be used in a lambda that returns one, hence the
    // explicit way out.
    if (!dialog)
      return 0;
    dialogs.files.push_back(Source("plan.pdf"));
    dialog->btnOK->click();
    // The dialog is left through its cancel button, yet the result below is Modified: the choice
    // took effect when it was made, and closing does not undo it.
    dialog->btnCancel->click();
    return dialog->result();
  });
  const TAttachmentResult result = DialogFactory().Attachment({12, "Seat", SeatFolder(), "12.xls"});
  EXPECT_TRUE(result.Modified);
  EXPECT_EQ(result.FileName, "12.pdf");
}

// Photos are filed under a number, 7 in these tests, and no database row is needed; the folder is
// all that SetUp adds.
class CaptureDialogTest : public PagesTest {
protected:
  void SetUp() override
  {
    PagesTest::SetUp();
    QDir().mkpath(StaffPhotoFolder());
  }
};

TEST_F(CaptureDialogTest, ChoosingAPictureShowsAndReplacesIt)
{
  // The old photo is blue, so one pixel tells whether the dialog shows the old picture or the new
  // one.
  QFile::copy(Picture("old.bmp", "BMP", Qt::blue), StaffPhotoFolder() + "7.bmp");
  TfrmCapture dialog;
  EXPECT_EQ(dialog.windowTitle(), "设置图片");
  ASSERT_TRUE(dialog.Setup(7, StaffPhotoFolder(), "7.bmp", true));
  EXPECT_EQ(dialog.Picture().pixelColor(0, 0), QColor(Qt::blue));
  dialogs.files.push_back(Picture("me.jpg", "JPG"));
  dialog.btnOK->click();
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.LastText().toStdString();
  EXPECT_EQ(dialogs.fileTitles.value(0), "设置图片");
  EXPECT_TRUE(dialog.FModified);
  EXPECT_EQ(dialog.FFileName, "7.jpg");
  // The new photo has another extension, so the old 7.bmp had to be removed and not just
  // overwritten.
  EXPECT_EQ(Files(StaffPhotoFolder()), QStringList({"7.jpg"}));
  ASSERT_FALSE(dialog.Picture().isNull());
  EXPECT_EQ(dialog.Picture().size(), QSize(8, 6));
  // JPEG does not keep colours exactly, so the red is checked against a bound and not for
  // equality.
  EXPECT_GT(dialog.Picture().pixelColor(3, 3).red(), 200);
}

// A file offered as a photo that the dialog has to refuse: the name it is chosen under and its raw
// bytes.
struct BadPictureCase {
  std::string name;
  QString file;
  QByteArray content;
};

// Lets the test framework print the case's name in place of a dump of the struct.
void PrintTo(const BadPictureCase& c, std::ostream* os) { *os << c.name; }

class CaptureBadPictureTest : public CaptureDialogTest, public ::testing::WithParamInterface<BadPictureCase> {};

TEST_P(CaptureBadPictureTest, KeepsTheOldPhotoAndWarns)
{
  QFile::copy(Picture("old.bmp", "BMP", Qt::blue), StaffPhotoFolder() + "7.bmp");
  TfrmCapture dialog;
  ASSERT_TRUE(dialog.Setup(7, StaffPhotoFolder(), "7.bmp", true));
  dialogs.files.push_back(Source(GetParam().file, GetParam().content));
  dialog.btnOK->click();
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_TRUE(dialogs.LastText().startsWith("不支持的图片格式：")) << dialogs.LastText().toStdString();
  // Longer than the bare prefix, so a reason must follow the colon.
  EXPECT_GT(dialogs.LastText().size(), QString("不支持的图片格式：").size());
  EXPECT_EQ(dialogs.messages[0].kind, TMsgDlgType::mtWarning);
  EXPECT_FALSE(dialog.FModified);
  EXPECT_EQ(dialog.FFileName, "7.bmp");
  EXPECT_EQ(Files(StaffPhotoFolder()), QStringList({"7.bmp"}));
  // The preview still shows the old blue picture, so it agrees with the file that was kept.
  EXPECT_EQ(dialog.Picture().pixelColor(0, 0), QColor(Qt::blue));
}

// Three of the cases have a .jpg or .bmp name over bytes that are no such picture, one of them
// empty, so a fitting extension alone is not enough.
INSTANTIATE_TEST_SUITE_P(Cases, CaptureBadPictureTest,
                         ::testing::ValuesIn(std::vector<BadPictureCase>{
                             {"UnknownExtension", "me.png", "\x89PNG"},
                             {"BrokenJpeg", "me.jpg", "not a jpeg"},
                             {"EmptyJpeg", "me.jpg", ""},
                             {"BrokenBitmap", "me.bmp", "BMxx"},
                         }),
                         CaseName());

TEST_F(CaptureDialogTest, FailedCopyKeepsTheOldPhoto)
{
  QFile::copy(Picture("old.bmp", "BMP"), StaffPhotoFolder() + "7.bmp");
  TfrmCapture dialog;
  ASSERT_TRUE(dialog.Setup(7, StaffPhotoFolder(), "7.bmp", true));
  failCopy = true;
  dialogs.files.push_back(Picture("me.jpg", "JPG"));
  dialog.btnOK->click();
  // A copy error is shown behind the same prefix as an unreadable picture; the text after the
  // colon tells them apart.
  EXPECT_EQ(dialogs.LastText(), "不支持的图片格式：copy refused");
  EXPECT_FALSE(dialog.FModified);
  EXPECT_EQ(Files(StaffPhotoFolder()), QStringList({"7.bmp"}));
}

TEST_F(CaptureDialogTest, ClearAndCancel)
{
  QFile::copy(Picture("old.bmp", "BMP"), StaffPhotoFolder() + "7.bmp");
  TfrmCapture dialog;
  ASSERT_TRUE(dialog.Setup(7, StaffPhotoFolder(), "7.bmp", true));
  dialogs.files.push_back(QString());
  dialog.btnOK->click();
  EXPECT_FALSE(dialog.FModified);
  EXPECT_EQ(Files(StaffPhotoFolder()), QStringList({"7.bmp"}));
  // Clearing acts on the folder at once, without another button, and also empties the preview.
  dialog.btnClear->click();
  EXPECT_TRUE(dialog.FModified);
  EXPECT_TRUE(dialog.FFileName.isEmpty());
  EXPECT_TRUE(dialog.Picture().isNull());
  EXPECT_TRUE(Files(StaffPhotoFolder()).isEmpty());
}

TEST_F(CaptureDialogTest, AStoredPictureThatDoesNotLoadStopsTheOpening)
{
  QFile file(StaffPhotoFolder() + "7.jpg");
  file.open(QIODevice::WriteOnly);
  file.write("broken");
  // Closed before Setup reads it, so that the bytes are on disk and not in the write buffer.
  file.close();
  TfrmCapture dialog;
  EXPECT_FALSE(dialog.Setup(7, StaffPhotoFolder(), "7.jpg", true));
  EXPECT_EQ(dialogs.messages.size(), 1);
  // For a file that is not there, Setup may either refuse or open with an empty FFileName; what
  // must not happen is opening under the name of the missing file.
  EXPECT_FALSE(dialog.Setup(7, StaffPhotoFolder(), "8.jpg", true) && !dialog.FFileName.isEmpty());
}

// ---- The button row ---------------------------------------------------------------

namespace {

// The dialog is made by a function because the cases are built before main runs, when no
// QApplication exists yet and no widget may be created.
struct ButtonRowCase {
  const char* name;
  std::function<std::unique_ptr<TRecordFileDialog>()> make;
  QSize designed;
};
using CasePrinter::PrintTo;

const std::vector<ButtonRowCase> ButtonRowCases = {
    {"Capture", [] { return std::unique_ptr<TRecordFileDialog>(std::make_unique<TfrmCapture>()); }, {717, 478}},
    {"Attachment", [] { return std::unique_ptr<TRecordFileDialog>(std::make_unique<TfrmAttachment>()); }, {374, 197}},
};

} // namespace

class RecordFileButtonRowTest : public PagesTest, public ::testing::WithParamInterface<ButtonRowCase> {};

// At the designed size, narrower and wider, the row of
// the three buttons shows whole, drawn, centred across the dialog and below
// what the dialog shows.
TEST_P(RecordFileButtonRowTest, ShowsWholeAndCentredBelowTheClientArea)
{
  const std::unique_ptr<TRecordFileDialog> dialog = GetParam().make();
  dialog->setObjectName(QString::fromLatin1(GetParam().name));
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  // Laid out once the event loop has run; a row placed by hand never is.
  EXPECT_TRUE(QTest::qWaitFor([&] { return NotWhole(dialog->btnCancel, dialog.get()).empty(); }, 3000));
  EXPECT_EQ(dialog->size(), GetParam().designed);
  // Taken at the designed size; the caption check further down measures this picture, so it has to
  // come before the resizing.
  const QImage shot = GrabShot(dialog.get(), GetParam().name);
  GrabScreen(GetParam().name);
  const auto check = [&](const char* when) {
    // Starting values that the first button replaces: after the loop left and right are the outer
    // edges of the whole row.
    int left = dialog->width(), right = 0;
    for (QPushButton* button : {dialog->btnOK, dialog->btnClear, dialog->btnCancel}) {
      EXPECT_EQ(NotWhole(button, dialog.get()), "") << when;
      const QRect area = AreaOf(button, dialog.get());
      left = std::min(left, area.left());
      right = std::max(right, area.right());
      EXPECT_GE(area.top(), AreaOf(dialog->Panel, dialog.get()).top()) << when;
    }
    // QRect::right is the last pixel inside, hence the 1. In a width of 374 a row from 50 to 323
    // leaves 50 on both sides; up to 2 pixels of difference are allowed for rounding.
    EXPECT_LE(std::abs(left - (dialog->width() - 1 - right)), 2) << when << ": centred";
  };
  check("designed size");
  for (QPushButton* button : {dialog->btnOK, dialog->btnClear, dialog->btnCancel})
    EXPECT_GT(DarkPixels(shot, AreaOf(button, dialog.get())), 20) << "the caption of " << button->text().toStdString();
  // A window manager resizes a window in its own time: the check waits for it.
  const auto resized = [&](const QSize& size) {
    dialog->resize(size);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->size() == size; }, 5000)) << "resized";
    // The new size alone does not mean that the buttons have moved: layout requests wait in the
    // event queue and are delivered here before anything is measured.
    QApplication::sendPostedEvents();
    QApplication::processEvents();
  };
  // Narrower than both designed widths, 717 and 374, so each dialog has to squeeze its row.
  resized(QSize(300, 200));
  check("narrower than designed");
  resized(QSize(1100, 700));
  check("enlarged");
}

INSTANTIATE_TEST_SUITE_P(Dialogs, RecordFileButtonRowTest, ::testing::ValuesIn(ButtonRowCases), CaseName());

// 选图 opens the program's real file dialog over the photo dialog, titled as
// the photo dialog is; cancelling it changes nothing.
TEST_F(CaptureDialogTest, ChoosingOpensTheFileDialogOverThePhotoDialog)
{
  TfrmCapture dialog;
  // An empty file name means that there is no photo yet; the dialog still opens.
  ASSERT_TRUE(dialog.Setup(7, StaffPhotoFolder(), QString(), true));
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QtDialogService real(&dialog);
  // Kept to be put back below: the real service is a local object, and the global pointer must not
  // outlive it.
  TDialogService* scripted = Dialogs();
  SetDialogs(&real);
  QString title;
  QWidget* parent = nullptr;
  Modal::SetHook([&](QDialog& shown) {
    auto* files = qobject_cast<QFileDialog*>(&shown);
    // A message box would also come through this hook; it is turned away, which leaves the title
    // empty and fails the test.
    if (!files)
      return int(QDialog::Rejected);
    title = files->windowTitle();
    parent = files->parentWidget();
    // With the hook in place of the modal loop nothing else shows the dialog, and it has to be on
    // screen to be drawn.
    files->show();
    if (QTest::qWaitForWindowExposed(files)) {
      GrabShot(files, "file_dialog");
      GrabScreen("file_dialog");
    }
    // The real dialog is cancelled, the counterpart of the empty name that the scripted chooser
    // gives.
    files->reject();
    return int(QDialog::Rejected);
  });
  dialog.btnOK->click();
  SetDialogs(scripted);
  EXPECT_EQ(title, "设置图片");
  EXPECT_EQ(parent, &dialog);
  EXPECT_FALSE(dialog.FModified);
  EXPECT_TRUE(dialog.btnOK->isEnabled());
}
