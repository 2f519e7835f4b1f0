#pragma once
// The experiment page: the experiments of the school's subject (table
// Experiment) with their order number, type, term, textbook, topic, title,
// content and item lists of instruments and chemicals; abandoned rows never
// show. It filters by grade, term and type, offers the textbooks of the chosen
// grade as an in-cell list, and picks topics and items through their pickers.
#include "TBookListPage.h"

class TfrmAdminExperimentEx : public TBookListPage {
  Q_OBJECT
public:
  explicit TfrmAdminExperimentEx(QWidget* parent = nullptr);

  static TPageDescriptor MakeDescriptor();

  void Search() override;
  void LoadSchoolLists() override;
  // Refills the term filter for a grade (2, 3, 100; any other: "未定义"), puts
  // it on its first item and searches.
  void FillTermFilter(int grade);
  // Refills the in-cell term list for a grade.
  void FillTermEditor(int grade);
  void selGradeChange();
  void ShowDetail(int key);
  void PickItems(int column);

  // The terms of a grade as (name, number); "未定义" with 0 for a grade without terms.
  static QList<std::pair<QString, int>> TermsOf(int grade);

  QComboBox* selGrade;
  QComboBox* sesTerm;
  QComboBox* sesType;

private:
  int ChosenGrade() const;
  // The grade filter for the school type, on its first item, without a search.
  void FillGrades();
  // The term filter for a grade, on its first item, without a search.
  void FillTerms(int grade);
};
