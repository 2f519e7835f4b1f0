// The textbook page: its checks, the books of every subject listed and the
// installation's subject given to every book stored, a print number of 30 characters, the
// grade filter, and a new textbook reaching the topic page's filter and list
// and the experiment page's list at once.
#include "PagesFixture.h"

#include "TfrmAdminBookEx.h"
#include "TfrmAdminExperimentEx.h"
#include "TfrmAdminTopicEx.h"

#include <QComboBox>
#include <QLineEdit>

// Drives the textbook page through its own actions and search button against a small seeded
// database, then compares what the grid lists with what the Book table holds. The seeds and the
// DataModule values are set before Open, so the page reads them as it opens. Messages land in the
// dialogs recorder, which a test clears before a post whose outcome it checks. Two tests also open
// the topic and experiment pages beside this one, to compare their book lists and to see them
// follow a stored book.
class AdminBookTest : public PageTest<TfrmAdminBookEx> {
protected:
  void SetUp() override
  {
    PageTest::SetUp();
    DataModule::SubjectID = 2;
    DataModule::SchoolTypeID = 2;
    // Book 2 has subject 1 while the installation has 2, so a change of subject on storing shows.
    // Book 3 is the abandoned one and must be missing from the lists.
    Exec("insert into Book(BookID,GradeID,SubjectID,Name,Publisher,Abandon) values(1,2,2,'九年级化学','人教',0),"
         "(2,2,1,'八年级物理','人教',0),(3,2,2,'旧教材','人教',1)");
  }
  QStringList Names() { return Values("Name"); }
};

TEST_F(AdminBookTest, ChecksRunInOrderAndANewBookGetsTheSubjectAndAWholePrintNumber)
{
  Open();
  page->acDBadminInsert->trigger();
  // Each pair fills the field that the message at the same index complains about. The loop posts
  // first and fills afterwards, so the second pass has a grade but no name and must stop at the
  // name.
  const std::vector<std::pair<const char*, QVariant>> steps = {
      {"GradeID", 2}, {"Name", "新教材"}, {"Publisher", "人教"}};
  const QStringList messages = {"年级不能为空。", "教材名称不能为空。", "教材版本不能为空。"};
  for (size_t i = 0; i < steps.size(); ++i) {
    dialogs.messages.clear();
    page->acDBadminPost->trigger();
    EXPECT_EQ(dialogs.LastText(), messages[int(i)]);
    page->DataSet().SetValue(steps[i].first, steps[i].second);
  }
  // Thirty digits exceed a 64-bit integer and the precision of a double, so the number comes back
  // whole only if it is handled as text.
  const QString number = "123456789012345678901234567890";
  page->DataSet().SetValue("PublishNo", number);
  dialogs.messages.clear();
  page->acDBadminPost->trigger();
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.LastText().toStdString();
  // The test sets neither SubjectID nor Abandon; the 2 and the 0 must come from the page.
  EXPECT_EQ(db->GetString("select PublishNo||','||SubjectID||','||Abandon from Book where Name='新教材'"),
            number + ",2,0");
}

TEST_F(AdminBookTest, EveryBookNotAbandonedIsListedAndStoringGivesItTheSubject)
{
  Open();
  EXPECT_EQ(Names(), QStringList({"八年级物理", "九年级化学"})) << "of every subject";
  page->btnSearchClick();
  EXPECT_EQ(Names(), QStringList({"八年级物理", "九年级化学"}));
  auto* grade = page->findChild<QComboBox*>("sesGrade");
  ASSERT_NE(grade, nullptr);
  // School type 2 leaves a single grade, with no entry for all grades.
  EXPECT_EQ(grade->count(), 1);
  EXPECT_EQ(grade->itemText(0), "初中");
  page->txtSearch->setText("物理");
  page->btnSearchClick();
  ASSERT_EQ(Names(), QStringList({"八年级物理"})) << "another subject's book is found";
  page->acDBadminEdit->trigger();
  // Publisher is the one field changed here, so the move from subject 1 to 2 can only come from
  // storing the row.
  page->DataSet().SetValue("Publisher", "北师大");
  page->acDBadminPost->trigger();
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.LastText().toStdString();
  EXPECT_EQ(db->GetString("select Publisher||','||SubjectID from Book where BookID=2"), "北师大,2")
      << "mended, it is the installation's subject's";
  EXPECT_EQ(db->GetString("select SubjectID from Book where BookID=1"), "2");
  DeleteRow(*page, 2);
  EXPECT_EQ(db->GetInt64("select count(*) from Book where BookID=2"), 0) << "and it can be deleted";
}

// What the topic page's filter and list and the experiment page's list offer
// is what the textbook page lists: a book picked there can be found here.
TEST_F(AdminBookTest, TheListsOfTheTopicAndExperimentPagesOfferOnlyBooksListedHere)
{
  // Grade 3 and subject 3 both differ from the installation's values, yet the book must be listed.
  Exec("insert into Book(BookID,GradeID,SubjectID,Name,Publisher,Abandon) values(4,3,3,'高中生物必修1','人教',0)");
  Open();
  QStringList listed = Values("BookID");
  listed.sort();
  EXPECT_EQ(listed, QStringList({"1", "2", "4"}));

  TfrmAdminTopicEx topics;
  topics.OpenData(false);
  TfrmAdminExperimentEx experiments;
  experiments.OpenData(false);
  QStringList filter;
  // Item 0 is left out of the comparison; the items after it carry a BookID as their data.
  for (int i = 1; i < topics.selBook->count(); ++i)
    filter << topics.selBook->itemData(i).toString();
  filter.sort();
  EXPECT_EQ(filter, listed) << "the topic filter";
  // This loop checks that nothing extra is offered, so a shorter list would pass; the topic page's
  // list is compared in full below.
  for (TBookList* books : {&topics.Books, &experiments.Books}) {
    const QStringList offered = ColumnValues(*page, "BookID"); // the page's own, for the message
    for (int r = 0; r < books->DataSet().RecordCount(); ++r)
      EXPECT_TRUE(listed.contains(books->DataSet().RowValue(r, 0).toString()))
          << books->DataSet().RowValue(r, 1).toString().toStdString()
          << " is offered but not listed; listed: " << offered.join(',').toStdString();
  }
  QStringList topicList;
  for (int r = 0; r < topics.Books.DataSet().RecordCount(); ++r)
    topicList << topics.Books.DataSet().RowValue(r, 0).toString();
  topicList.sort();
  EXPECT_EQ(topicList, listed) << "the topic page's in-cell list";
}

TEST_F(AdminBookTest, ANewBookReachesTheTopicAndExperimentPagesAtOnce)
{
  Open();
  TfrmAdminTopicEx topics;
  topics.OpenData(false);
  TfrmAdminExperimentEx experiments;
  experiments.OpenData(false);
  // Both pages have already read their books, so the new one can reach them only through these
  // connections.
  QObject::connect(page.get(), &TfrmDBAdmin::Refreshed, &topics, &TfrmAdminTopicEx::BooksChanged);
  QObject::connect(page.get(), &TfrmDBAdmin::Refreshed, &experiments, &TfrmAdminExperimentEx::BooksChanged);
  // The topic page holds an unsaved row: its search waits, its lists do not.
  topics.acDBadminInsert->trigger();
  page->acDBadminInsert->trigger();
  page->DataSet().SetValue("GradeID", 2);
  page->DataSet().SetValue("Name", "化学新编");
  page->DataSet().SetValue("Publisher", "人教");
  page->acDBadminPost->trigger();
  QStringList filter;
  for (int i = 0; i < topics.selBook->count(); ++i)
    filter << topics.selBook->itemText(i);
  EXPECT_TRUE(filter.contains("化学新编")) << filter.join(",").toStdString();
  // The key is read back from the database because the book gets its BookID when it is stored.
  const int key = int(db->GetInt64("select BookID from Book where Name='化学新编'"));
  EXPECT_EQ(topics.Books.DataSet().Lookup("BookID", key, "Name").toString(), "化学新编");
  EXPECT_EQ(experiments.Books.DataSet().Lookup("BookID", key, "Name").toString(), "化学新编");
  // The lists were renewed without dropping the topic page's unsaved row.
  EXPECT_EQ(topics.DataSet().State(), dsInsert);
  dialogs.answers.push_back(TModalResult::mrYes); // 取消更新？
  topics.acDBadminCancel->trigger();
}
