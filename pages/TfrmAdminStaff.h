#pragma once
// The staff page: the school's staff (table Staff), each member with a role,
// a user name and password for the web site, contact data, a photo and a
// keyword. The password column never shows what is stored: a typed password
// is kept only as its salted hash, and a row without one keeps its stored hash.
// A member's photo files go once the member's deletion is stored.
#include "TfrmDBAdmin.h"

class TfrmAdminStaff : public TfrmDBAdmin {
  Q_OBJECT
public:
  explicit TfrmAdminStaff(QWidget* parent = nullptr);

  static TPageDescriptor MakeDescriptor();
};

namespace AdminStaffText {
inline const QString NoPhotoYet = QStringLiteral("请在职员创建完成后再更新照片。");
inline const QString DuplicateUsername = QStringLiteral("用户名重复。");
inline const QString HashFailed = QStringLiteral("密码加密失败，请重试。");
inline const QString PasswordBlankAtAnEnd = QStringLiteral("密码首尾不能有空格。");
} // namespace AdminStaffText
