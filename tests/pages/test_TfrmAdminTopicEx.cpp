// The topic page: its checks and keyword, the textbook filter and the in-cell
// textbook list without abandoned textbooks, the filter's refill without a
// search, and the detail lines.
#include "PagesFixture.h"

#include "LookupDelegate.h"
#include "RecordTableModel.h"
#include "ScreenShot.h"
#include "TfrmAdminTopicEx.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTextBlock>

// SetUp stores three textbooks and three topics, the last of each abandoned, and Open builds the
// page on them. Names reads the grid in its shown order and Filter reads the captions of the
// textbook drop-down, so a test can change one and see whether the other follows.
class AdminTopicTest : public PageTest<TfrmAdminTopicEx> {
protected:
  void SetUp() override
  {
    PageTest::SetUp();
    // Set before the page opens and equal to the SubjectID of the textbooks stored below.
    DataModule::SubjectID = 2;
    DataModule::SchoolTypeID = 2;
    Exec("insert into Book(BookID,GradeID,SubjectID,Name,Publisher,Abandon) values(1,2,2,'九年级化学上册','人教',0),"
         "(2,2,2,'九年级化学下册','人教',0),(3,2,2,'旧教材','人教',1)");
    Exec("insert into Topic(TopicID,BookID,Name,KeyWord,Abandon) values(1,1,'走进化学','zjhx',0),"
         "(2,2,'酸和碱','shj',0),(3,1,'弃用','',1)");
  }
  QStringList Names() { return Values("Name"); }
  QStringList Filter() const
  {
    QStringList items;
    for (int i = 0; i < page->selBook->count(); ++i)
      items << page->selBook->itemText(i);
    return items;
  }
};

TEST_F(AdminTopicTest, ChecksRunInOrderAndTheKeywordComesFromTheNameCutTo50)
{
  Open();
  page->acDBadminInsert->trigger();
  page->acDBadminPost->trigger();
  // Textbook and name are both missing here; the textbook is asked for first.
  EXPECT_EQ(dialogs.LastText(), "请选择教材。");
  page->DataSet().SetValue("BookID", 1);
  page->acDBadminPost->trigger();
  EXPECT_EQ(dialogs.LastText(), "课题名称不能为空。");
  // A name over its field's 100 GBK bytes is refused, not cut.
  page->DataSet().SetValue("Name", QString(60, QChar(u'书')));
  page->acDBadminPost->trigger();
  EXPECT_EQ(dialogs.LastText(), "“课题”最多可存100个字节（一个汉字占两个字节），现为120个字节，请删减后再保存。");
  // Sixty characters in 100 bytes: the keyword keeps the first 50 initials.
  page->DataSet().SetValue("Name", QString(40, QChar(u'书')) + QString(20, QChar(u'a')));
  // Cleared so that an empty list afterwards proves this post raised no message.
  dialogs.messages.clear();
  page->acDBadminPost->trigger();
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.LastText().toStdString();
  // Forty characters of two bytes and twenty of one make exactly 100, which passes. The sixty
  // initials are cut to 50: 40 times s for 书, then 10 of the 20 a.
  EXPECT_EQ(db->GetString("select KeyWord from Topic where BookID=1 and Name like '书%'"),
            QString(40, 's') + QString(10, 'a'));
}

TEST_F(AdminTopicTest, TheTextbookFilterListsOnlyItsTopicsAndHoldsNoAbandonedTextbook)
{
  Open();
  EXPECT_EQ(Filter(), QStringList({"不限", "九年级化学上册", "九年级化学下册"}));
  // The abandoned topic 3 is missing even with 不限, although its textbook is a current one.
  EXPECT_EQ(Names(), QStringList({"走进化学", "酸和碱"}));
  // Position 0 is 不限, so position 2 is the second textbook, which has one topic.
  page->selBook->setCurrentIndex(2);
  EXPECT_EQ(Names(), QStringList({"酸和碱"}));
  page->selBook->setCurrentIndex(0);
  EXPECT_EQ(Names(), QStringList({"走进化学", "酸和碱"}));
  TCachedDataSet& books = page->Books.DataSet();
  EXPECT_EQ(books.RecordCount(), 2);
  // The list behind the cells leaves the abandoned textbook out too, so its key finds no name.
  EXPECT_FALSE(books.Lookup("BookID", 3, "Name").isValid());
  auto* lookup = qobject_cast<LookupDelegate*>(page->DBGrid->itemDelegateForColumn(1));
  ASSERT_NE(lookup, nullptr);
  EXPECT_EQ(lookup->TextOf(2), "九年级化学下册");
}

TEST_F(AdminTopicTest, RefillingTheFilterGoesBackToAllWithoutASearch)
{
  Open();
  page->selBook->setCurrentIndex(1);
  // The filter must stand on a textbook first; otherwise going back to 不限 could not be seen.
  ASSERT_EQ(Names(), QStringList({"走进化学"}));
  Exec("insert into Book(BookID,GradeID,SubjectID,Name,Publisher) values(4,2,2,'新教材','人教')");
  page->LoadBooks();
  EXPECT_EQ(page->selBook->currentIndex(), 0);
  EXPECT_EQ(Filter().last(), "新教材");
  // A search under 不限 would have brought 酸和碱 back, so the single name shows that none ran.
  EXPECT_EQ(Names(), QStringList({"走进化学"})); // no search of its own
}

TEST_F(AdminTopicTest, TheDetailBoxShowsKeyTextbookAndName)
{
  Open();
  // Moving to the first record is what fills the box.
  page->DataSet().First();
  EXPECT_EQ(page->gbBottom->title(), "走进化学");
  EXPECT_EQ(page->memDetail->toPlainText().split("\n"),
            QStringList({"【编号】1", "【教材】九年级化学上册", "【课题】走进化学"}));
}

// At 1280 x 900 the detail box shows its three lines without scrolling.
TEST_F(AdminTopicTest, TheDetailBoxShowsItsThirdLine)
{
  Open();
  ASSERT_TRUE(ShowAt1280By900());
  ASSERT_EQ(page->memDetail->blockCount(), 3);
  EXPECT_EQ(page->memDetail->verticalScrollBar()->maximum(), 0) << "all three lines in view";
  // Blocks count from 0, so number 2 is the third line. The rectangle is in viewport coordinates
  // and is compared with the viewport's height.
  const QRect third = page->memDetail->cursorRect(QTextCursor(page->memDetail->document()->findBlockByNumber(2)));
  EXPECT_LE(third.bottom(), page->memDetail->viewport()->height()) << "the third line";
  EXPECT_GE(page->gbBottom->height(), 70);
}

// What the topic page looks like at 1280 x 900: the detail box's three lines.
TEST_F(AdminTopicTest, ThePageAt1280By900IsDrawn)
{
  Open();
  ASSERT_TRUE(ShowAt1280By900());
  const QImage shot = GrabShot(page.get(), "topic_page");
  ASSERT_FALSE(shot.isNull());
  const QRect memo = AreaOf(page->memDetail->viewport(), page.get());
  // The box is cut into three equal strips: at a height of 60 the last would run from 40 to 59.
  const int line = memo.height() / 3;
  EXPECT_GT(DarkPixels(shot, QRect(memo.left(), memo.top() + 2 * line, memo.width(), line)), 40) << "the third line";
}
