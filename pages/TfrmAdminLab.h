#pragma once
// The laboratory page: the school's laboratories and preparation rooms (table
// Labs), each with a type, a name, an address and a remark. After every
// refresh of its rows the calendar's and the progress page's laboratory lists
// reload (the main window connects them to Refreshed).
#include "TfrmDBAdmin.h"

class TfrmAdminLab : public TfrmDBAdmin {
  Q_OBJECT
public:
  explicit TfrmAdminLab(QWidget* parent = nullptr);

  static TPageDescriptor MakeDescriptor();
};
