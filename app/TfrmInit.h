#pragma once
// The first-run dialog: the school type and the subject of the installation.
// It has no cancel; whatever is selected when it closes is taken.
#include <QDialog>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

class TfrmInit : public QDialog {
  Q_OBJECT
public:
  explicit TfrmInit(QWidget* parent = nullptr);

  // The codes chosen, 0 until the dialog closes.
  int SchoolTypeID = 0;
  int SubjectID = 0;

  QLabel* lblType;
  QComboBox* selSchoolType;
  QLabel* lblGrade;
  QComboBox* selSubject;
  QFrame* Panel;
  QPushButton* btnOK;

  // Every way of closing ends here, so the results are stored on each of them.
  void done(int result) override;

protected:
  void showEvent(QShowEvent* event) override;

private:
  void FormCreate();
  void btnOKClick();
  void FormClose();
};
