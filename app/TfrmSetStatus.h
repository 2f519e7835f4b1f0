#pragma once
// Moves every arrangement of one group number to one status in a single
// statement, without the conflict test a single arrangement goes through.
// The caller shows it modally and reads FSaved afterwards.
#include <QDialog>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class TNumericEdit;

class TfrmSetStatus : public QDialog {
  Q_OBJECT
public:
  explicit TfrmSetStatus(QWidget* parent = nullptr);

  // True once the group's status was changed.
  bool FSaved = false;

  QLabel* lblStatus;
  QComboBox* selStatus;
  QLabel* lblGrade;
  TNumericEdit* edtGroupID;
  QFrame* Panel;
  QWidget* PanelButton;
  QPushButton* btnOK;
  QPushButton* btnCancel;

  void btnOKClick();

private:
  void FormCreate();
};
