#pragma once
// What the web site's pages list: the arrangements of a day range, the
// school's stock items and the catalogue's instrument categories.
#include <QDate>
#include <QDateTime>
#include <QString>

struct TWebArrangementRow {
  int ArrangeExperimentID = 0;
  int StatusID = 0;
  int LabID = 0;
  int TermID = 0;
  int TypeID = 0;
  int SubjectTeacherID = 0;
  int Session = 0;
  double ExperimentDate = 0; // Julian day number
  QString ExperimentTitle;   // empty when the experiment row is gone
  QString ClassName;
  QString SubjectTeacher;
  QString LabName; // trimmed; empty when the laboratory row is gone
};

struct TWebInstrumentRow {
  int CategoryID = 0;
  QString NO;
  QString Name;
  QString Spec;
  QString Unit;
  QString ExecutionStandardCode;
  QString Remark;
  QString ClassificationCode;
  int QuantityMin = 0;
  int QuantityMax = 0;
};

struct TWebCategoryRow {
  int CategoryID = 0;
  QString NO;
  QString Name;
};

// The staff row a login checks: the stored password form stays inside the
// login and never reaches a page.
struct TWebLoginRow {
  int StaffID = 0; // 0: no such user name
  int StaffType = 0;
  QString Name;
  QString Password; // the stored form
};

// A staff member as the site shows one: name, role, post and contacts.
struct TWebStaffRow {
  int StaffID = 0; // 0: not found
  int StaffType = 0;
  QString Name;
  QString Unit;
  QString Phone;
  QString QQ;
  QString EMail;
};

// One entry of the application form's choice lists: an experiment, a topic,
// a laboratory or a class with the values picking it sets.
struct TWebChoiceRow {
  int ID = 0;
  int TypeID = 0;           // experiments
  int TermID = 0;           // experiments
  int SubjectTeacherID = 0; // classes
  QString Text;             // title or name
  QString Extra;            // textbook of a topic, address of a laboratory, teacher of a class
};

// An application as the site's form sends it, with whoever is logged in.
struct TWebApplication {
  int ProposerID = 0;
  int ClassID = 0;
  int LabID = 0;        // 0: the class's own room
  int ExperimentID = 0; // above 0: this experiment; else every experiment of TopicID
  int TopicID = 0;
  QDate ExperimentDate;
  int Session = 0;
  QDateTime Now; // a lesson of today that has ended by Now is gone; Now's day is the status date
};

// What an application came to; only waStored stores anything.
enum class TWebApplyOutcome {
  waStored,
  waTaken,        // an identical arrangement exists
  waOutsideTerms, // the date lies in no term
  waBeyondDay,    // that day has fewer lessons
  waLessonOver,   // that lesson of today has ended
  waUnknown,      // no such class or laboratory, or no experiment or topic one may apply for
  waFailed,       // the database refused (logged)
};
