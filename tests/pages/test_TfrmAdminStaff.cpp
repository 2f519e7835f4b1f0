// The staff page: its checks in order, the keyword and the trimmed user name,
// the duplicate check that leaves the member's own row out and refuses when it
// cannot count, passwords kept only as salted hashes that never reach the grid
// or the log, the role filter and the search, the photo dialog only for stored
// members, and photo files removed once the deletion is stored.
#include "PagesFixture.h"

#include "AttachmentFiles.h"
#include "MapListDelegate.h"
#include "PasswordHash.h"
#include "RecordTableModel.h"
#include "TfrmAdminStaff.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTableView>

namespace {

using Values = std::vector<std::pair<const char*, QVariant>>;

// A stored form the tests put in by hand: the page never reads it back.
const char* const StoredForm = "$argon2id$v=19$m=19456,t=2,p=1$c2FsdHNhbHQ$aGFzaGhhc2hoYXNo";

} // namespace

// SetUp stores two members, Open loads them into a fresh page, NewRow types a row in, and the
// page's actions check and submit it. Results are read back with Stored, from the database and not
// from the page, so a value that is only pending does not pass for a stored one. Refusals are read
// from the recorded dialogs, whose answers must be queued before the action that asks.
class AdminStaffTest : public PagesTest {
protected:
  void SetUp() override
  {
    PagesTest::SetUp();
    Exec("insert into Staff(StaffID,StaffType,Username,Password,Name,KeyWord,Unit,Misc) "
         "values(5,2,'wang',?,'王老师','wls','物理组','')",
         {StoredForm});
    // The doubled quote is SQL's way to write one: the remark is stored as O'Brien 的来信, which the
    // search test looks for.
    Exec("insert into Staff(StaffID,StaffType,Username,Password,Name,KeyWord,Unit,Misc) "
         "values(6,1,'li',?,'李实验员','lsyy','实验室','O''Brien 的来信')",
         {StoredForm});
    RecordDialogs();
  }
  void TearDown() override
  {
    page.reset();
    PagesTest::TearDown();
  }
  TfrmAdminStaff& Open()
  {
    page = std::make_unique<TfrmAdminStaff>();
    page->OpenData(false);
    return *page;
  }
  // Leaves the row open and unposted. A second call while one is still open keeps the first row:
  // the tests with two new members store both with one post.
  void NewRow(const Values& values)
  {
    page->acDBadminInsert->trigger();
    for (const auto& [field, value] : values)
      page->DataSet().SetValue(field, value);
  }
  // The column name is pasted into the statement, so it must be a fixed name from the test; the
  // user name is bound. It matches the stored spelling, so a name typed with blanks around it is
  // found only if it was trimmed.
  QString Stored(const QString& column, const QString& username)
  {
    return db->GetString("select " + column + " from Staff where Username=?", {username});
  }

  std::unique_ptr<TfrmAdminStaff> page;
};

TEST_F(AdminStaffTest, ColumnsRolesAndTheFilter)
{
  Open();
  EXPECT_EQ(page->objectName(), "frmAdminStaff");
  RecordTableModel* model = page->Model();
  QStringList titles;
  for (int c = 0; c < model->columnCount(); ++c)
    titles << model->headerData(c, Qt::Horizontal).toString();
  EXPECT_EQ(titles, QStringList({"ID", "姓名", "用户名", "密码", "职务", "岗位", "电话", "即时通讯号", "邮件", "照片",
                                 "备注", "登录IP[R]", "关键词"}));
  MapListDelegate* roles = page->MapList("selStaffTypeID");
  ASSERT_NE(roles, nullptr);
  EXPECT_EQ(roles->Items(), QStringList({"实验员\t1", "科任教师\t2", "兼任\t3", "班主任\t4"}));
  EXPECT_EQ(page->DBGrid->itemDelegateForColumn(4), roles);
  // ID, photo and login address cannot be typed into; the photo in column 9 changes through the
  // dialog that a double-click opens.
  for (int c : {0, 9, 11})
    EXPECT_FALSE(model->flags(model->index(0, c)) & Qt::ItemIsEditable) << c;
  EXPECT_TRUE(model->flags(model->index(0, 4)) & Qt::ItemIsEditable); // through its drop-down only
  EXPECT_TRUE(model->flags(model->index(0, 3)) & Qt::ItemIsEditable);
  EXPECT_TRUE(model->flags(model->index(0, 12)) & Qt::ItemIsEditable);

  auto* filter = page->findChild<QComboBox*>("selStaffType");
  ASSERT_NE(filter, nullptr);
  QStringList items;
  for (int i = 0; i < filter->count(); ++i)
    items << filter->itemText(i) + "=" + filter->itemData(i).toString();
  EXPECT_EQ(items, QStringList({"不限=0", "实验员=1", "科任教师=2", "兼任=3", "班主任=4"}));
  // The keywords are lsyy and wls, so member 6 comes before member 5, the reverse of the ID order.
  EXPECT_EQ(ColumnValues(*page, "Name"), QStringList({"李实验员", "王老师"})); // by keyword
  // Changing the selection is enough to reload the grid; no search button is pressed. Position 2
  // is 科任教师, the role of 王老师.
  filter->setCurrentIndex(2);
  EXPECT_EQ(ColumnValues(*page, "Name"), QStringList({"王老师"}));
  // Neither member is a 班主任, so the list is empty.
  filter->setCurrentIndex(4);
  EXPECT_TRUE(ColumnValues(*page, "Name").isEmpty());
  filter->setCurrentIndex(0);
  EXPECT_EQ(ColumnValues(*page, "Name"), QStringList({"李实验员", "王老师"}));
}

TEST_F(AdminStaffTest, SearchColumnsAndLiteralTexts)
{
  Open();
  // The cases run on one page, one after another, so each search must replace the last result and
  // not narrow it: 实验员 right after wls would otherwise find nothing.
  const std::vector<std::pair<QString, QStringList>> cases = {
      {"wls", {"王老师"}},        // keyword
      {"实验员", {"李实验员"}},   // name
      {"物理", {"王老师"}},       // unit
      {"O'Brien", {"李实验员"}},  // remark, quote and all
      {"wang", {}},               // the user name is not searched
      {"' or 1=1 --", {}},        // no SQL comes out of a search text
      {"  物理组  ", {"王老师"}}, // trimmed
  };
  for (const auto& [text, names] : cases) {
    SCOPED_TRACE(text.toStdString());
    page->txtSearch->setText(text);
    page->btnSearchClick();
    EXPECT_EQ(ColumnValues(*page, "Name"), names);
  }
  // The search with SQL in its text left the table as it was.
  EXPECT_EQ(db->GetInt64("select count(*) from Staff"), 2);
}

// What is typed into a new row and the one message its post must bring. A field left out of the
// values is never set, which is a different case from one set to blanks.
struct StaffCheckCase {
  const char* name;
  Values values;
  const char* message;
};
using CasePrinter::PrintTo;

// The two stored members come with the base fixture; the duplicate cases need its user name wang.
class AdminStaffChecks : public AdminStaffTest, public ::testing::WithParamInterface<StaffCheckCase> {};

// Each case fails at its check and only there: nothing is stored and the row stays in insert.
TEST_P(AdminStaffChecks, TheFirstFailingCheckAloneIsShown)
{
  Open();
  NewRow(GetParam().values);
  page->acDBadminPost->trigger();
  // Exactly one message: with every cell empty four checks could complain, but the role is asked
  // for first and the post stops there.
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, QString::fromUtf8(GetParam().message));
  EXPECT_EQ(dialogs.messages[0].kind, TMsgDlgType::mtWarning);
  // The row stays open, so what was typed can be corrected and posted again.
  EXPECT_EQ(page->DataSet().State(), dsInsert);
  EXPECT_EQ(db->GetInt64("select count(*) from Staff"), 2);
  dialogs.answers.push_back(TModalResult::mrYes); // 取消更新？
  page->acDBadminCancel->trigger();
}

// Cases with several gaps fix the order: BlankUsername and BlankPassword also lack a name, yet the
// earlier check speaks. A password of blanks alone counts as empty, not as one with blanks at its
// ends. A tab and a full-width blank count as blanks there, and the user name is trimmed before it
// is compared, so "  wang " meets the stored wang.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdminStaffChecks,
    ::testing::ValuesIn(std::vector<StaffCheckCase>{
        {"EveryCellEmpty", {}, "职务不能为空。"},
        {"NoRole", {{"Username", "zhang"}, {"Password", "pw"}, {"Name", "张三"}}, "职务不能为空。"},
        {"NoUsername", {{"StaffType", 2}, {"Password", "pw"}, {"Name", "张三"}}, "用户名不能为空。"},
        {"BlankUsername", {{"StaffType", 2}, {"Username", "   "}, {"Password", "pw"}}, "用户名不能为空。"},
        {"NoPassword", {{"StaffType", 2}, {"Username", "zhang"}, {"Name", "张三"}}, "密码不能为空。"},
        {"BlankPassword", {{"StaffType", 2}, {"Username", "zhang"}, {"Password", "   "}}, "密码不能为空。"},
        {"PasswordEndingInABlank",
         {{"StaffType", 2}, {"Username", "zhang"}, {"Password", "pw9 "}, {"Name", "张三"}},
         "密码首尾不能有空格。"},
        {"PasswordStartingWithABlank",
         {{"StaffType", 2}, {"Username", "zhang"}, {"Password", " pw9"}, {"Name", "张三"}},
         "密码首尾不能有空格。"},
        {"PasswordEndingInATab",
         {{"StaffType", 2}, {"Username", "zhang"}, {"Password", "pw9\t"}, {"Name", "张三"}},
         "密码首尾不能有空格。"},
        {"PasswordEndingInAFullWidthBlank",
         {{"StaffType", 2}, {"Username", "zhang"}, {"Password", "pw9　"}, {"Name", "张三"}},
         "密码首尾不能有空格。"},
        {"NoName", {{"StaffType", 2}, {"Username", "zhang"}, {"Password", "pw"}, {"Name", " "}}, "姓名不能为空。"},
        {"TakenUsername",
         {{"StaffType", 2}, {"Username", "wang"}, {"Password", "pw"}, {"Name", "张三"}},
         "用户名重复。"},
        {"TakenOnceTrimmed",
         {{"StaffType", 2}, {"Username", "  wang "}, {"Password", "pw"}, {"Name", "张三"}},
         "用户名重复。"},
    }),
    CaseName());

TEST_F(AdminStaffTest, ARefusedDuplicateKeepsItsKeyword)
{
  Open();
  NewRow({{"StaffType", 2}, {"Username", "wang"}, {"Password", "pw"}, {"Name", "张三"}});
  page->acDBadminPost->trigger();
  EXPECT_EQ(dialogs.LastText(), "用户名重复。");
  // The keyword is made from the name, 张三 giving zs, before the post is refused, and the refusal
  // does not take it back.
  EXPECT_EQ(page->DataSet().AsString("KeyWord"), "zs");
  dialogs.answers.push_back(TModalResult::mrYes); // 取消更新？
  page->acDBadminCancel->trigger();
}

TEST_F(AdminStaffTest, KeywordFromTheNameTrimmedUserNameAndAHashedPassword)
{
  Open();
  // This row has no keyword and blanks around its user name; the next brings its own keyword. The
  // single post below submits both.
  NewRow({{"StaffType", 2}, {"Username", "  zhangsan "}, {"Password", "Geheim-42"}, {"Name", "张三"}});
  NewRow({{"StaffType", 4}, {"Username", "lisi"}, {"Password", "x"}, {"Name", "李四"}, {"KeyWord", "Boss"}});
  page->acDBadminPost->trigger();
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.LastText().toStdString();
  // Found under the trimmed name: had the blanks been stored, this lookup would return nothing.
  EXPECT_EQ(Stored("KeyWord", "zhangsan"), "zs");
  EXPECT_EQ(Stored("KeyWord", "lisi"), "Boss"); // a typed keyword stays
  const QString hash = Stored("Password", "zhangsan");
  EXPECT_TRUE(IsPasswordHash(hash)) << hash.toStdString();
  EXPECT_TRUE(VerifyPassword(hash, "Geheim-42"));
  // The near miss shows that VerifyPassword does tell passwords apart, so the check above means
  // something.
  EXPECT_FALSE(VerifyPassword(hash, "Geheim-43"));
  EXPECT_FALSE(hash.contains("Geheim"));
  EXPECT_EQ(page->FNewID, 0);
}

TEST_F(AdminStaffTest, TwoEqualPasswordsAreStoredDifferently)
{
  Open();
  NewRow({{"StaffType", 2}, {"Username", "a"}, {"Password", "same"}, {"Name", "甲"}});
  NewRow({{"StaffType", 2}, {"Username", "b"}, {"Password", "same"}, {"Name", "乙"}});
  page->acDBadminPost->trigger();
  const QString a = Stored("Password", "a");
  const QString b = Stored("Password", "b");
  // Each hash has its own salt, so equal passwords cannot be spotted by comparing rows. The salt
  // is part of the stored form, which is why both still verify.
  EXPECT_NE(a, b);
  EXPECT_TRUE(VerifyPassword(a, "same"));
  EXPECT_TRUE(VerifyPassword(b, "same"));
}

TEST_F(AdminStaffTest, ARowPostedTwiceBeforeItsSubmitIsHashedOnce)
{
  Open();
  NewRow({{"StaffType", 2}, {"Username", "zhang"}, {"Password", "pw-1"}, {"Name", "张三"}});
  // The dataset's own Post only closes the row in memory; the page's post action further down
  // submits it. The row therefore passes through posting twice before it is stored.
  ASSERT_TRUE(page->DataSet().Post());
  page->acDBadminEdit->trigger();
  page->DataSet().SetValue("Phone", "123");
  page->acDBadminPost->trigger();
  // Hashing on the second pass what the first had already hashed would store the hash of a hash,
  // and pw-1 would no longer verify.
  EXPECT_TRUE(VerifyPassword(Stored("Password", "zhang"), "pw-1"));
  EXPECT_EQ(Stored("Phone", "zhang"), "123");
}

TEST_F(AdminStaffTest, EditingOneselfPassesAndAnEmptyPasswordCellKeepsTheStoredOne)
{
  Open();
  // RowOf turns a StaffID into a grid row; the last number is the column in the order of the
  // titles, here 6 for 电话.
  Select(*page, RowOf(*page, 5), 6);
  page->acDBadminEdit->trigger();
  page->DataSet().SetValue("Phone", "010-1234");
  page->acDBadminPost->trigger();
  // The row still carries the user name wang. A count that included it would find one match and
  // refuse each edit of a stored member.
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.LastText().toStdString();
  EXPECT_EQ(Stored("Phone", "wang"), "010-1234");
  // A new row without a password is refused, but on a stored row the empty cell means no change,
  // so the stored text must come back identical.
  EXPECT_EQ(Stored("Password", "wang"), StoredForm);

  // Taking the other member's name is refused.
  Select(*page, RowOf(*page, 6), 2);
  // Member 6 keeps its own ID, so leaving out the own row does not hide member 5, who holds the
  // name.
  page->acDBadminEdit->trigger();
  page->DataSet().SetValue("Username", "wang");
  page->acDBadminPost->trigger();
  EXPECT_EQ(dialogs.LastText(), "用户名重复。");
  dialogs.answers.push_back(TModalResult::mrYes); // 取消更新？
  // The refused edit is dropped here; otherwise it would still stand open when the next row is
  // selected.
  page->acDBadminCancel->trigger();

  // A new password on a stored row replaces the stored one.
  Select(*page, RowOf(*page, 5), 3);
  page->acDBadminEdit->trigger();
  page->DataSet().SetValue("Password", "neu");
  page->acDBadminPost->trigger();
  // The stored form from SetUp is gone: the new password verifies against what replaced it.
  EXPECT_TRUE(VerifyPassword(Stored("Password", "wang"), "neu"));
}

// A blank inside a password is kept and the password works; a stored row
// edited without a new password keeps its stored form.
TEST_F(AdminStaffTest, ABlankInsideAPasswordIsKept)
{
  Open();
  Select(*page, RowOf(*page, 5), 3);
  page->acDBadminEdit->trigger();
  // Compare "pw9 " in the check cases, which is refused: the rule is about the ends of the
  // password, not about blanks as such.
  page->DataSet().SetValue("Password", "pw 9");
  page->acDBadminPost->trigger();
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.LastText().toStdString();
  EXPECT_TRUE(VerifyPassword(Stored("Password", "wang"), "pw 9"));
}

TEST_F(AdminStaffTest, AFailedCountRefusesThePost)
{
  Open();
  NewRow({{"StaffType", 2}, {"Username", "zhang"}, {"Password", "pw"}, {"Name", "张三"}});
  // The count cannot run once the table is gone from under the page.
  Exec("alter table Staff rename to StaffAway");
  page->acDBadminPost->trigger();
  // A count that fails is treated like a match, with the same message. Reading the failure as zero
  // matches would let a duplicate through.
  EXPECT_EQ(dialogs.LastText(), "用户名重复。");
  EXPECT_EQ(page->DataSet().State(), dsInsert);
  dialogs.answers.push_back(TModalResult::mrYes); // 取消更新？
  page->acDBadminCancel->trigger();
  // The table needs its name back before the count below can run; it still holds two rows, so the
  // refused member was not stored.
  Exec("alter table StaffAway rename to Staff");
  EXPECT_EQ(db->GetInt64("select count(*) from Staff"), 2);
}

TEST_F(AdminStaffTest, TheHashReachesNeitherTheModelNorTheLog)
{
  Open();
  NewRow({{"StaffType", 2}, {"Username", "zhang"}, {"Password", "Geheim-42"}, {"Name", "张三"}});
  page->acDBadminPost->trigger();
  const QString hash = Stored("Password", "zhang");
  ASSERT_TRUE(IsPasswordHash(hash));

  RecordTableModel* model = page->Model();
  // The two members from SetUp and the new one, so the loops below cover stored forms put in by
  // hand as well as a freshly made hash.
  ASSERT_EQ(model->rowCount(), 3);
  for (int r = 0; r < model->rowCount(); ++r)
    for (int c = 0; c < model->columnCount(); ++c)
      for (int role : {int(Qt::DisplayRole), int(Qt::EditRole), int(Qt::ToolTipRole), RecordTableModel::ValueRole}) {
        // Display, edit, tooltip and raw value are asked for in turn, since a text hidden in one
        // role could still come out through another.
        const QString text = model->index(r, c).data(role).toString();
        EXPECT_FALSE(text.contains("argon2") || text.contains("Geheim")) << r << "," << c;
      }
  // The new member's ID was given by the database, so it is read back to find the row.
  Select(*page, RowOf(*page, int(db->GetInt64("select StaffID from Staff where Username='zhang'"))), 3);
  // The value is withheld, while HasSecretValue still tells that a password exists; the page can
  // thus distinguish a hidden password from a missing one.
  EXPECT_FALSE(page->DataSet().Value("Password").isValid());
  EXPECT_TRUE(page->DataSet().HasSecretValue("Password"));

  // The masked editor opens empty and writes only what is typed.
  QAbstractItemDelegate* delegate = page->DBGrid->itemDelegateForColumn(3);
  ASSERT_NE(delegate, nullptr);
  // Declared before the editor so that it is destroyed after it. The other way round the host
  // would delete its child and the unique_ptr would delete it again.
  QWidget host;
  const QModelIndex cell = model->index(RowOf(*page, 5), 3);
  std::unique_ptr<QWidget> editor(delegate->createEditor(&host, {}, cell));
  auto* edit = qobject_cast<QLineEdit*>(editor.get());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
  delegate->setEditorData(edit, cell);
  EXPECT_EQ(edit->text(), "");
  delegate->setModelData(edit, model, cell);
  // Writing back an untouched editor must not even start an edit; otherwise opening the cell and
  // leaving it would empty the password.
  EXPECT_EQ(page->DataSet().State(), dsBrowse);

  // A change the database refuses is logged without its values.
  Exec("create trigger RefuseStaff before update on Staff begin select raise(abort,'refused'); end");
  Select(*page, RowOf(*page, 5), 3);
  edit->setText("Zweites-77");
  delegate->setModelData(edit, model, cell);
  // The delegate starts the edit by itself once there is text to write; no edit action was
  // triggered.
  EXPECT_EQ(page->DataSet().State(), dsEdit);
  page->acDBadminPost->trigger();
  // The refused change is still pending and not lost, so it can be tried again or cancelled.
  EXPECT_EQ(page->DataSet().ChangeCount(), 1);
  const QString lines = LogLines().join('\n');
  // The trigger's own text must be in the log. Without this check the searches for secrets below
  // would also pass on an empty log.
  EXPECT_TRUE(lines.contains("refused")) << lines.toStdString();
  // The three texts stand for the hash, the new member's password and the one just refused; the
  // loop looks for them in the log and in the messages shown.
  for (const QString& secret : {QString("argon2"), QString("Geheim"), QString("Zweites")}) {
    EXPECT_FALSE(lines.contains(secret)) << secret.toStdString();
    for (const ScriptedMessage& m : dialogs.messages)
      EXPECT_FALSE(m.text.contains(secret)) << m.text.toStdString();
  }
  dialogs.answers.push_back(TModalResult::mrYes); // 取消更新？
  page->acDBadminCancel->trigger();
  EXPECT_EQ(Stored("Password", "wang"), StoredForm);
}

TEST_F(AdminStaffTest, ThePhotoOpensOnlyForAStoredMember)
{
  Open();
  // The prepared answer of the photo dialog: changed, with 5.jpg as the new file name. It is set
  // before the first double-click, so only fileRequests tells whether the dialog was opened.
  fileAnswer = {true, "5.jpg"};
  NewRow({{"StaffType", 2}, {"Username", "zhang"}});
  Select(*page, page->DataSet().RecNo(), 9);
  page->DBGridDblClick();
  EXPECT_EQ(dialogs.LastText(), "请在职员创建完成后再更新照片。");
  // The dialog needs the member's ID to name the file, so for an unstored row no request may be
  // made at all.
  EXPECT_TRUE(fileRequests.isEmpty());
  dialogs.answers.push_back(TModalResult::mrYes); // 取消更新？
  page->acDBadminCancel->trigger();

  Select(*page, RowOf(*page, 5), 9);
  page->DBGridDblClick();
  ASSERT_EQ(fileRequests.size(), 1);
  // The request carries the ID, the folder and the present file name, empty here because this
  // member has no photo yet.
  EXPECT_EQ(fileRequests[0].ID, 5);
  EXPECT_EQ(fileRequests[0].Folder, StaffPhotoFolder());
  EXPECT_EQ(fileRequests[0].FileName, "");
  // The name reaches both the table and the open row by the double-click alone, without a post.
  // The password check below shows that this save touches nothing else.
  EXPECT_EQ(Stored("Photo", "wang"), "5.jpg");
  EXPECT_EQ(page->DataSet().AsString("Photo"), "5.jpg");
  EXPECT_EQ(Stored("Password", "wang"), StoredForm);

  // A double-click elsewhere opens nothing.
  Select(*page, RowOf(*page, 5), 8);
  page->DBGridDblClick();
  EXPECT_EQ(fileRequests.size(), 1);
}

TEST_F(AdminStaffTest, DeletionRemovesThePhotoFilesOnceItIsStored)
{
  const QString photos = StaffPhotoFolder();
  // Member 5 has two files; 50.jpg merely begins with the same digit and must survive.
  MakeFiles(photos, {"5.jpg", "5.png", "50.jpg", "6.jpg"});
  Open();

  // A deletion the database refuses keeps the member and the files.
  Exec("create trigger KeepStaff before delete on Staff when old.StaffID=6 begin select raise(abort,'kept'); end");
  DeleteRow(*page, 6);
  // The refusal comes from the database after the deletion was confirmed on the page, so files
  // removed at the confirmation would already be lost.
  EXPECT_EQ(db->GetInt64("select count(*) from Staff where StaffID=6"), 1);
  EXPECT_EQ(Files(photos), QStringList({"5.jpg", "5.png", "50.jpg", "6.jpg"}));
  // The refused deletion is still pending in the dataset and is taken back before the next one.
  dialogs.answers.push_back(TModalResult::mrYes); // 取消更新？
  page->acDBadminCancel->trigger();

  DeleteRow(*page, 5);
  EXPECT_EQ(db->GetInt64("select count(*) from Staff where StaffID=5"), 0);
  // Both files of member 5 are gone whatever their extension. Matching on the leading 5 alone
  // would have taken 50.jpg too.
  EXPECT_EQ(Files(photos), QStringList({"50.jpg", "6.jpg"}));

  // Answering No deletes nothing.
  DeleteRow(*page, 6, TModalResult::mrNo);
  EXPECT_EQ(db->GetInt64("select count(*) from Staff where StaffID=6"), 1);
  EXPECT_EQ(Files(photos), QStringList({"50.jpg", "6.jpg"}));
}

TEST_F(AdminStaffTest, WithoutTheMainDatabaseThePageOpensNothing)
{
  // Taken away before Open, so that the page is built and opened without it.
  DataModule::MainDB = nullptr;
  Open();
  EXPECT_FALSE(page->DataSet().Active());
}
