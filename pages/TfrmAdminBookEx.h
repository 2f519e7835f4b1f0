#pragma once
// The textbook page: the textbooks of the installation's subject (table Book),
// each with a grade, a name, an edition, a print number and an ISBN. Every
// stored change makes the topic and experiment pages reload their textbook
// lists (the main window connects them to Refreshed).
#include "TfrmDBAdmin.h"

class TfrmAdminBookEx : public TfrmDBAdmin {
  Q_OBJECT
public:
  explicit TfrmAdminBookEx(QWidget* parent = nullptr);

  static TPageDescriptor MakeDescriptor();
  void LoadSchoolLists() override;
};
