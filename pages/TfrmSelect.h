#pragma once
// The record picker: a read-only record page in a modal dialog where the user
// picks one experiment, class, laboratory, staff member of a role or topic by
// a double-click. The caller names the kind and the current key, runs it and
// reads FID (above 0 when a row was chosen), FText and FValues.
#include "TfrmDBAdmin.h"

class QComboBox;
class QLabel;

class TfrmSelect : public TfrmDBAdmin {
  Q_OBJECT
public:
  explicit TfrmSelect(QWidget* parent = nullptr);

  // The nine kinds: "Experiment", "Experiments", "Class", "Lab", "ClassTeacher",
  // "SubjectTeacher", "Assistant", "Proposer", "Topic" (FValues holds the
  // textbook key before Setup). DBName: empty for the main database,
  // "Standard" for the standard one.
  void Setup(const QString& Kind, int CurrentID, const QString& DBName);

  void DBGridDblClick() override;
  void DBGridMouseDown(const QModelIndex& index) override;

  QString FKind;
  int FID = 0;
  QString FText;
  QStringList FValues;

  QLabel* lblParam1;
  QComboBox* selParam1;
  QLabel* lblParam2;
  QComboBox* selParam2;

private:
  void SetupExperimentFilters();
  void SetupBookFilter();
  QString TextField() const;
  QString KeyField() const;
  bool opening_ = false;
};
