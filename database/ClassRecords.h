#pragma once
// One class, and one stock item, with the texts of their detail panels. Plain
// values: callers pass a fresh record; a field a loader does not set stays empty.
#include <QString>

struct TClassData {
  int ClassID = 0; // 0: not found
  QString NO;
  QString Name;
  QString Alias;
  int StudentNumber = 0;
  int ClassTeacherID = 0;
  int SubjectTeacherID = 0;
  QString Misc;
  QString ClassTeacherText;
  QString SubjectTeacherText;
};

struct TInstrumentInOutData {
  int InstrumentInOutID = 0; // 0: not found
  int GradeID = 0;
  QString NO;
  QString Name;
  int CategoryID = 0;
  QString Spec;
  QString Unit;
  QString ExecutionStandardCode;
  QString Remark;
  QString ClassificationCode;
  int QuantityMin = 0;
  int QuantityMax = 0;
  double QuantityCurrent = 0.0;
  double Quantity = 0.0;
  double QuantityAlarm = 0.0;
  QString CategoryText;
  QString StandardQuantityText;
  QString Location;
};
