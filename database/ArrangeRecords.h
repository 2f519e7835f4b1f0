#pragma once
// One arrangement, or one experiment, with every display text its views share.
// A plain value: callers start from a fresh record, and a loader leaves the
// fields it does not fill as they were.
#include <QString>

struct TArrangeExperimentData {
  int ArrangeExperimentID = 0; // 0: not found
  int ExperimentID = 0;
  int BookID = 0;
  int TopicID = 0;
  int TypeID = 0;
  int GradeID = 0;
  int TermID = 0;
  int ClassID = 0;
  int Session = 0;
  int LabID = 0;
  int StatusID = 0;
  int SubjectTeacherID = 0;
  int AssistantID = 0;
  int ProposerID = 0;
  int Week = 0; // week of the term of ExperimentDate; 0 outside the terms
  QString Title;
  QString Content;
  QString Instrument; // item list as stored
  QString InstrumentBrief;
  QString InstrumentDetail;
  QString Chemical;
  QString ChemicalBrief;
  QString ChemicalDetail;
  double ExperimentDate = 0.0; // Julian day
  double ArrangeDate = 0.0;    // Julian day of the last status change
  QString BookName;
  QString BookText;
  QString TypeText;
  QString ClassName;
  QString ClassText;
  QString TimeText;
  QString PlaceText;
  QString ProgressText;
  QString SubjectTeacher;
  QString Assistant;
  QString Proposer;
};
