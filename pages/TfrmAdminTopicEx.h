#pragma once
// The topic page: the chapters and sections of the textbooks (table Topic),
// each in one textbook, with a name and a keyword; abandoned topics never show.
// The textbook filter and the in-cell textbook list hold the textbooks not
// abandoned.
#include "TBookList.h"
#include "TfrmDBAdmin.h"

class TfrmAdminTopicEx : public TfrmDBAdmin {
  Q_OBJECT
public:
  explicit TfrmAdminTopicEx(QWidget* parent = nullptr);

  static TPageDescriptor MakeDescriptor();

  void OpenData(bool ReadOnly) override;
  void Search() override;
  // Refills the textbook filter (back on "不限", without a search of its own).
  void LoadBooks();
  // After textbooks changed: the lists at once, the search as soon as the page
  // holds no unsaved changes.
  void BooksChanged();
  void ShowDetail(int key);

  QComboBox* selBook;
  TBookList Books;

private:
  bool searchDeferred_ = false;
};
