#pragma once
// What the progress list, the arrangement dialog and the status-by-group dialog
// read and write: a school year's terms and timetables, one listed
// arrangement with its names, and the stored columns of one arrangement.
// Plain values; dates are whole days.
#include <QDate>
#include <QString>
#include <QStringList>
#include <array>

// One `Annual` row: the dates and the lesson labels of its two terms (index 1
// and 2; index 0 is unused).
struct TSchoolYearData {
  int SchoolYear = 0; // 0: not found
  std::array<QDate, 3> TermStart;
  std::array<QDate, 3> TermEnd;
  std::array<QStringList, 3> AMLessons;
  std::array<QStringList, 3> PMLessons;

  int SessionCount(int Term) const
  {
    return Term == 1 || Term == 2 ? int(AMLessons[Term].size() + PMLessons[Term].size()) : 0;
  }
  bool Within(int Term, const QDate& Date) const
  {
    return (Term == 1 || Term == 2) && TermStart[Term].isValid() && TermEnd[Term].isValid() &&
           TermStart[Term] <= Date && Date <= TermEnd[Term];
  }
};

// The filters of the progress list and the calendar: GradeID 0, TypeID 0 and
// LabID -1 filter nothing; the dates are both included.
struct TPendingFilter {
  int GradeID = 0;
  int TypeID = 0;
  int LabID = -1;
  QDate From;
  QDate To;
};

// One arrangement as a list shows it. A name whose row is gone reads empty.
struct TArrangementListRow {
  int ArrangeExperimentID = 0;
  int StatusID = 0;
  QDate ExperimentDate;
  int Session = 0;
  int LabID = 0;
  QString LabName;
  int GradeID = 0;
  QString ClassName;
  int TypeID = 0;
  QString Title;
  QString SubjectTeacher;
  QString ClassTeacher;
  QString Assistant;
  QDate ArrangeDate;
};

// The stored columns of one `ArrangeExperiment` row.
struct TArrangementRow {
  int ArrangeExperimentID = 0; // 0: a new row, or not found
  int GroupID = 0;
  int TypeID = 0;
  int ExperimentID = 0;
  int GradeID = 0;
  int TermID = 0;
  int ClassID = 0;
  QDate ExperimentDate;
  int Session = 0;
  int LabID = 0;
  int SubjectTeacherID = 0;
  int AssistantID = 0;
  int ProposerID = 0;
  int StatusID = 0;
  QDate ArrangeDate;
};

// An arrangement opened for editing: its columns and the names its boxes show.
struct TArrangementEditData {
  TArrangementRow Row; // Row.ArrangeExperimentID 0: not found
  QString Title;
  QString ClassName;
  QString LabName;
  QString SubjectTeacher;
  QString Assistant;
};

// One experiment of a topic, in the order a topic lists them.
struct TTopicExperiment {
  int ExperimentID = 0;
  int TypeID = 0;
  int TermID = 0;
  QString Title;
};

// What a write of arrangements came to.
enum class TArrangementWrite {
  awDone,      // stored
  awMissing,   // the row is gone; nothing changed
  awTaken,     // an identical arrangement exists; nothing stored
  awUnchecked, // the conflict test could not be read (logged); nothing stored
  awFailed,    // the database refused (logged); nothing stored
};
