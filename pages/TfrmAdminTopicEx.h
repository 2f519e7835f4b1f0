#pragma once
// The topic page: the chapters and sections of the textbooks (table Topic),
// each in one textbook, with a name and a keyword; abandoned topics never show.
// The textbook filter and the in-cell textbook list hold the textbooks not
// abandoned.
#include "TBookListPage.h"

class TfrmAdminTopicEx : public TBookListPage {
  Q_OBJECT
public:
  explicit TfrmAdminTopicEx(QWidget* parent = nullptr);

  static TPageDescriptor MakeDescriptor();

  void Search() override;
  // Refills the textbook filter (back on "不限", without a search of its own).
  void LoadBooks();
  // The filter too follows the textbooks.
  void BooksChanged() override;
  void LoadSchoolLists() override;
  void ShowDetail(int key);

  QComboBox* selBook;
};
