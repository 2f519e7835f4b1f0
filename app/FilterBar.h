#pragma once
// The filter tool bar that the calendar and the progress page share: school
// year and term, then grade, type and place, then the search button. A page
// adds its own filters between the two groups with AddToolLabel and
// AddToolCombo.
#include <QString>

class QAction;
class QComboBox;
class QLabel;
class QPushButton;
class QToolBar;

// A caption on the bar, named name.
QLabel* AddToolLabel(QToolBar* bar, const char* name, const QString& text);
// A list on the bar, named name, at least width wide.
QComboBox* AddToolCombo(QToolBar* bar, const char* name, int width);

struct TFilterBar {
  QLabel* lblSchoolYear = nullptr;
  QComboBox* selSchoolYear = nullptr;
  QLabel* lblTerm = nullptr;
  QComboBox* selTerm = nullptr;
  QLabel* lblGrade = nullptr;
  QComboBox* selGrade = nullptr;
  QLabel* lblType = nullptr;
  QComboBox* selType = nullptr;
  QLabel* lblLabs = nullptr;
  QComboBox* selLabs = nullptr;
  QPushButton* btnSearch = nullptr;

  // The school year list (empty) and the term list with its two terms.
  void AddTermFilters(QToolBar* bar);
  // The grade and type lists (empty) and the place list with "不限" (-1).
  void AddArrangementFilters(QToolBar* bar);
  // The search button; answers its place on the bar.
  QAction* AddSearchButton(QToolBar* bar);
};
