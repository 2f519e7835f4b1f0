#pragma once
// The stock page: the school's instruments and chemicals (table
// InstrumentInOut), each with a grade, a number, a name, a catalogue category
// chosen from the subject's category tree, quantities, a place and its codes.
#include "TfrmDBAdmin.h"

class TfrmAdminInstrumentInOut : public TfrmDBAdmin {
  Q_OBJECT
public:
  explicit TfrmAdminInstrumentInOut(QWidget* parent = nullptr);

  static TPageDescriptor MakeDescriptor();
  // The grades of the school: "初中" 2 and "高中" 3 in a combined school, else
  // the school type itself, as (name, number).
  static QList<std::pair<QString, QVariant>> Grades();
  // The grade filter of a page with a GradeID column: "不限" and the two
  // grades in a combined school, else the one grade, which never adds a
  // condition.
  static TPageFilter GradeFilter();
  // The grades as the lines of an in-cell list ("name<TAB>number").
  static QStringList GradeLines();
  void LoadSchoolLists() override;
  // Fills the detail box for a stock item.
  void ShowDetail(int key);
};
