#pragma once
// The experiment page: the experiments of the school's subject (table
// Experiment) with their order number, type, term, textbook, topic, title,
// content and item lists of instruments and chemicals; abandoned rows never
// show. It filters by grade, term and type, offers the textbooks of the chosen
// grade as an in-cell list, and picks topics and items through their pickers.
#include "TBookList.h"
#include "TfrmDBAdmin.h"

class TfrmAdminExperimentEx : public TfrmDBAdmin {
  Q_OBJECT
public:
  explicit TfrmAdminExperimentEx(QWidget* parent = nullptr);

  static TPageDescriptor MakeDescriptor();

  void OpenData(bool ReadOnly) override;
  void Search() override;
  // Refills the term filter for a grade (2, 3, 100; any other: "未定义"), puts
  // it on its first item and searches.
  void FillTermFilter(int grade);
  // Refills the in-cell term list for a grade.
  void FillTermEditor(int grade);
  void selGradeChange();
  // After textbooks changed: the book list at once, the search as soon as the
  // page holds no unsaved changes.
  void BooksChanged();
  void ShowDetail(int key);
  void PickItems(int column);

  // The terms of a grade as (name, number); "未定义" with 0 for a grade without terms.
  static QList<std::pair<QString, int>> TermsOf(int grade);

  QComboBox* selGrade;
  QComboBox* sesTerm;
  QComboBox* sesType;
  TBookList Books;

private:
  int ChosenGrade() const;
  bool searchDeferred_ = false;
};
