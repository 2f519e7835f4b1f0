#pragma once
// The class page: the school's classes (table Classes), each with a number, a
// name, an alias, a head count, a class teacher and a subject teacher chosen
// through the record picker, a seat plan and a keyword. Pressing on a teacher
// cell shows the teacher's name as the grid's hint; the detail box shows the
// current class. A class's seat-plan files go once its deletion is stored.
#include "TfrmDBAdmin.h"

class TfrmAdminClass : public TfrmDBAdmin {
  Q_OBJECT
public:
  explicit TfrmAdminClass(QWidget* parent = nullptr);

  static TPageDescriptor MakeDescriptor();
};

namespace AdminClassText {
inline const QString NoSeatPlanYet = QStringLiteral("请在班级创建完成后再更新座位表。");
} // namespace AdminClassText
