// The record's file in its attachment folder: which names belong to a key,
// the copy-then-rename replacement, and the opener's limits.
#include "PagesFixture.h"

#include "AttachmentFiles.h"
#include "CaseName.h"

struct NameCase {
  std::string name;
  QString file;
  int id;
  bool belongs;
};

// Lets GoogleTest name the case in its output instead of dumping the struct's bytes.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class RecordFileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(RecordFileNameTest, MatchesOnlyTheKeyAndOneExtension)
{
  EXPECT_EQ(IsRecordFileName(GetParam().file, GetParam().id), GetParam().belongs);
}

// The key must be the whole name up to an optional single extension: "12.xls" belongs to 12, but
// "123.xls" and "1.xls" do not, nor does a name with two dots or an empty extension. Key 0 owns no
// file, even when the name's digits match it.
INSTANTIATE_TEST_SUITE_P(Cases, RecordFileNameTest,
                         ::testing::ValuesIn(std::vector<NameCase>{
                             {"KeyAlone", "12", 12, true},
                             {"KeyAndExtension", "12.xls", 12, true},
                             {"LongerKey", "123.xls", 12, false},
                             {"ShorterKey", "1.xls", 12, false},
                             {"TwoDots", "12.tar.gz", 12, false},
                             {"TrailingDot", "12.", 12, false},
                             {"Prefix", "a12.xls", 12, false},
                             {"NoKey", "0.xls", 0, false},
                         }),
                         CaseName());

class AttachmentFilesTest : public PagesTest {};

TEST_F(AttachmentFilesTest, ReplaceLeavesOnlyTheNewFileOfTheKey)
{
  const QString dir = SeatFolder();
  QDir().mkpath(dir);
  // Source writes below the "chosen" folder, so the leading "../" climbs out of it and puts these
  // files in the seat folder itself.
  for (const char* name : {"12.xls", "12", "123.doc", "12.tar.gz"})
    Source(QStringLiteral("../Web/Attachment/Seat/") + name, "old");
  QString name, error;
  // The empty fourth argument means that no check of the copied file is made; the failure test
  // below passes one.
  ASSERT_TRUE(ReplaceRecordFile(Source("plan.doc", "new"), dir, 12, {}, name, error)) << error.toStdString();
  EXPECT_EQ(name, "12.doc");
  // "12.xls" and "12" are gone because they belong to key 12, while "12.tar.gz" and "123.doc" stay
  // because they do not. The list is in name order, as Files sorts it.
  EXPECT_EQ(Files(dir), QStringList({"12.doc", "12.tar.gz", "123.doc"}));
  EXPECT_EQ(Content(dir + "12.doc"), "new");
}

TEST_F(AttachmentFilesTest, AFailedCopyOrCheckKeepsTheOldFile)
{
  const QString dir = SeatFolder();
  QDir().mkpath(dir);
  Source("../Web/Attachment/Seat/12.xls", "old");
  QString name, error;
  // The fixture's CopyFile now throws before it touches the destination. ReplaceRecordFile must
  // catch this, return false and hand the exception's text back in error.
  failCopy = true;
  EXPECT_FALSE(ReplaceRecordFile(Source("plan.doc"), dir, 12, {}, name, error));
  EXPECT_EQ(error, "copy refused");
  failCopy = false;
  // This time the copy succeeds and the check refuses it: a non-empty text from the callback is
  // the error.
  EXPECT_FALSE(ReplaceRecordFile(
      Source("plan.doc"), dir, 12, [](const QString&) { return QString("bad"); }, name, error));
  EXPECT_EQ(error, "bad");
  // Files lists hidden files too, so a temporary copy left behind by either failure would show up
  // here.
  EXPECT_EQ(Files(dir), QStringList({"12.xls"}));
  EXPECT_EQ(Content(dir + "12.xls"), "old");
  EXPECT_TRUE(name.isEmpty());
}

TEST_F(AttachmentFilesTest, OpensOnlyTheRecordsOwnViewableFile)
{
  const QString dir = SeatFolder();
  QDir().mkpath(dir);
  for (const char* name : {"12.xls", "12.sh", "13.xls", "12.desktop"})
    Source(QStringLiteral("../Web/Attachment/Seat/") + name);
  EXPECT_TRUE(OpenRecordFile(dir, "12.xls", 12));
  EXPECT_FALSE(OpenRecordFile(dir, "13.xls", 12));
  EXPECT_FALSE(OpenRecordFile(dir, "12.sh", 12));
  EXPECT_FALSE(OpenRecordFile(dir, "12.desktop", 12));
  EXPECT_FALSE(OpenRecordFile(dir, "12.doc", 12)); // missing
  EXPECT_FALSE(OpenRecordFile(dir, "../Staff/12.xls", 12));
  // The same file opened above; only the owner's execute permission is new, and it alone is enough
  // for a refusal.
  QFile(dir + "12.xls").setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  EXPECT_FALSE(OpenRecordFile(dir, "12.xls", 12));
  // The fixture's OpenFile only records paths, so one entry proves that none of the refused calls
  // reached the opener.
  ASSERT_EQ(opened.size(), 1);
  EXPECT_TRUE(opened[0].endsWith("Web/Attachment/Seat/12.xls"));
}

TEST_F(AttachmentFilesTest, DeleteTakesEveryFileOfTheKeyAndNoOther)
{
  const QString dir = StaffPhotoFolder();
  QDir().mkpath(dir);
  for (const char* name : {"7.jpg", "7", "7.bmp", "70.jpg", "17.jpg"})
    Source(QStringLiteral("../Web/Attachment/Staff/") + name);
  // All three forms of key 7 go, with either extension or none. "70.jpg" and "17.jpg" merely
  // contain the digit and must survive.
  DeleteRecordFiles(dir, 7);
  EXPECT_EQ(Files(dir), QStringList({"17.jpg", "70.jpg"}));
}
