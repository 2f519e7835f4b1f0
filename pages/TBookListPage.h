#pragma once
// A record page with an in-cell textbook list (the topic and experiment
// pages): the list follows stored textbook changes at once, while the page's
// own search waits until the page holds no unsaved changes, so a reload never
// drops a row being edited.
#include "TBookList.h"
#include "TfrmDBAdmin.h"

class TBookListPage : public TfrmDBAdmin {
  Q_OBJECT
public:
  TBookListPage(const TPageDescriptor& descriptor, const QString& bookControl, QWidget* parent);

  void OpenData(bool ReadOnly) override;
  // After textbooks changed: the lists at once, the search as soon as it can run.
  virtual void BooksChanged();
  // After a clear or a restore the textbooks are another file's: the list at
  // once, the page's own search at its next opening.
  void LoadSchoolLists() override;
  // The textbook column shows the longest listed name whole.
  int ColumnLeastWidth(int column) const override;

  TBookList Books;

private:
  bool searchDeferred_ = false;
};
