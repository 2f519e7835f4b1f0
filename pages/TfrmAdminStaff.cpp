#include "TfrmAdminStaff.h"

#include "AttachmentFiles.h"
#include "DatabaseSharedState.h"
#include "Global.h"
#include "PasswordHash.h"
#include "VeltranoClass.h"

#include <QSet>
#include <memory>

namespace {

const QString PasswordField = QStringLiteral("Password");

// A typed password that is only blanks is no new password. One with a blank
// at either end could never be used: the web site's login drops the blanks
// around what is typed before it is checked.
TPageRule PasswordGiven()
{
  return [](TfrmDBAdmin& page) {
    TCachedDataSet& data = page.DataSet();
    const QVariant typed = data.Value(PasswordField);
    if (typed.isValid() && TrimBlanks(typed.toString()).isEmpty())
      data.Clear(PasswordField);
    if (!data.HasSecretValue(PasswordField))
      return QStringLiteral("密码不能为空。");
    // The field holds only what was typed; a stored password is never read
    // back, so one stored before stays as it is.
    const QString value = data.Value(PasswordField).toString();
    return value.trimmed() == value ? QString() : AdminStaffText::PasswordBlankAtAnEnd;
  };
}

// The user name is stored trimmed and must be unused by every other member;
// a count that fails refuses the row as a duplicate would.
TPageRule UsernameUnique()
{
  return [](TfrmDBAdmin& page) {
    TCachedDataSet& data = page.DataSet();
    const QString name = TrimBlanks(data.AsString(QStringLiteral("Username")));
    if (name != data.AsString(QStringLiteral("Username")))
      data.SetAsString(QStringLiteral("Username"), name);
    auto* db = DataModule::MainDB;
    const qint64 others = db ? db->CountOtherUsernames(int(data.AsInteger(QStringLiteral("StaffID"))), name) : -1;
    return others == 0 ? QString() : AdminStaffText::DuplicateUsername;
  };
}

// A typed password becomes its stored form. Made holds the forms this page
// made, so a row posted again before its submit is not hashed twice.
TPageRule PasswordHashed(std::shared_ptr<QSet<QString>> made)
{
  return [made](TfrmDBAdmin& page) {
    TCachedDataSet& data = page.DataSet();
    const QVariant typed = data.Value(PasswordField);
    if (!typed.isValid() || made->contains(typed.toString()))
      return QString();
    const QString stored = HashPassword(typed.toString());
    if (stored.isEmpty())
      return AdminStaffText::HashFailed;
    made->insert(stored);
    data.SetAsString(PasswordField, stored);
    return QString();
  };
}

} // namespace

TPageDescriptor TfrmAdminStaff::MakeDescriptor()
{
  TPageDescriptor d;
  d.Name = QStringLiteral("frmAdminStaff");
  d.Caption = QStringLiteral("教职工管理");
  d.SetStatements(PageStatements::Staff());
  TPageFilter roles{
      QStringLiteral("lblStaffType"), QStringLiteral("职务"), QStringLiteral("selStaffType"), 74, {}, {}, {}};
  roles.Items.append({QStringLiteral("不限"), 0});
  for (int role = 1; role < StaffTypeNames.size(); ++role)
    roles.Items.append({StaffTypeNames[role], role});
  roles.Condition = PageStatements::ColumnEquals(QStringLiteral("StaffType"), QStringLiteral("StaffType"));
  roles.Param = QStringLiteral("StaffType");
  d.Filters = {roles};

  d.Columns = {
      QStringLiteral("StaffID\t4\tID\tT"),       QStringLiteral("Name\t8\t姓名\tF"),
      QStringLiteral("Username\t10\t用户名\tF"), QStringLiteral("Password\t10\t密码\tF"),
      QStringLiteral("StaffType\t12\t职务\tT"),  QStringLiteral("Unit\t18\t岗位\tF"),
      QStringLiteral("Phone\t20\t电话\tF"),      QStringLiteral("QQ\t20\t即时通讯号\tF"),
      QStringLiteral("EMail\t20\t邮件\tF"),      QStringLiteral("Photo\t10\t照片\tT"),
      QStringLiteral("Misc\t40\t备注\tF"),       QStringLiteral("IP\t14\t登录IP[R]\tT"),
      QStringLiteral("KeyWord\t8\t关键词\tF"),
  };
  d.Editors = {QStringLiteral("StaffType;CustomEdit;selStaffTypeID;T")};
  d.MapLists = {{QStringLiteral("selStaffTypeID"), MapListLines(StaffTypeNames)}};
  // The password column holds an Argon2id text of about a hundred characters.
  d.Fields = {{QStringLiteral("Name"), 40},  {QStringLiteral("Unit"), 40}, {QStringLiteral("EMail"), 40},
              {QStringLiteral("Phone"), 40}, {QStringLiteral("QQ"), 40},   {QStringLiteral("IP"), 40},
              {QStringLiteral("Misc"), 255}, {PasswordField, 255}};
  d.SecretFields = {PasswordField};

  d.Rules = {
      NotEmpty(QStringLiteral("StaffType"), QStringLiteral("职务不能为空。")),
      NotEmpty(QStringLiteral("Username"), QStringLiteral("用户名不能为空。")),
      PasswordGiven(),
      NotEmpty(QStringLiteral("Name"), QStringLiteral("姓名不能为空。")),
      KeywordFrom(QStringLiteral("Name"), 20),
      UsernameUnique(),
      PasswordHashed(std::make_shared<QSet<QString>>()),
  };
  d.Pickers[9] = [](TfrmDBAdmin& page) { page.PickFile(TRecordFile::Photo, AdminStaffText::NoPhotoYet); };
  d.AfterDeleteStored = [](TfrmDBAdmin&, const QVariant& key) { DeleteRecordFiles(StaffPhotoFolder(), key.toInt()); };
  return d;
}

TfrmAdminStaff::TfrmAdminStaff(QWidget* parent) : TfrmDBAdmin(MakeDescriptor(), parent) {}
