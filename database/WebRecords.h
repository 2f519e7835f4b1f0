#pragma once
// What the web site's pages list: the arrangements of a day range, the
// school's stock items and the catalogue's instrument categories.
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
