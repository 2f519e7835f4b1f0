#pragma once
// The dialog in which one arrangement is made or edited: the experiment (or a
// whole topic), the date and lesson, the place, the class, the subject teacher
// and the assistant, each chosen through a picker, and the status. A preview
// shows the arrangement as its notice will describe it, and a small button on
// the preview produces that notice. The caller sets it up, runs it modally and
// reads FSaved.
#include "ArrangeRecords.h"
#include "PendingRecords.h"
#include "TArrangeDialogRequest.h"

#include <QDate>
#include <QDialog>
#include <QStringList>
#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class TDateEdit;

// What a picker answers: the chosen key (0 or below: nothing chosen), its text
// and, for the kinds "Experiment" and "Class", its values.
struct TPickResult {
  int ID = 0;
  QString Text;
  QStringList Values;
};

class TfrmArrangeExperiment : public QDialog {
  Q_OBJECT
public:
  explicit TfrmArrangeExperiment(QWidget* parent = nullptr);

  // Opens the picker of Kind ("Experiment", "Experiments", "Lab", "Class",
  // "SubjectTeacher", "Assistant") on the current key, modally over the dialog.
  using TPicker = std::function<TPickResult(const QString& Kind, int CurrentID)>;
  // Produces the notice of these lines.
  using TNoticeOutput = std::function<void(const QStringList& Lines)>;
  // What every new dialog uses; the program installs the record picker, tests their scripts.
  static void SetDefaultPicker(TPicker picker);
  static void SetDefaultNoticeOutput(TNoticeOutput output);

  // The calling protocol of the calendar and the progress page: set up, run
  // modally, answer whether it saved.
  static bool Run(const TArrangeDialogRequest& Request, QWidget* owner);

  // Session 0 chooses none; SessionCount 0 offers eight lessons; an invalid
  // Date is today (a new arrangement only).
  void Setup(bool IsEdit, int ArrangeExperimentID, int Session, int SessionCount, const QDate& Date);

  // Handlers.
  void btnExperimentClick();
  void btnExperimentsClick();
  void btnLabClick();
  void btnDefaultLabClick();
  void btnClassClick();
  void btnSubjectTeacherClick();
  void btnAssistantClick();
  void selStatusChange();
  void selExperimentDateChange();
  void selSessionChange() { UpdateTimeText(); }
  void btnOKClick();
  void btnOuputClick();

  bool FOutputting = false;
  bool FSaved = false;

  // The working arrangement: what a save stores.
  bool FIsEdit = false;
  TArrangementRow row_;
  int TopicID = 0; // a whole topic chosen instead of one experiment

  // What the preview and the notice show.
  TArrangeExperimentData FPreview;

  QLabel* lblExperiment;
  QLineEdit* txtExperiment;
  QPushButton* btnExperiments;
  QPushButton* btnExperiment;
  QComboBox* selStatus;
  QLabel* lblExperimentDate;
  TDateEdit* selExperimentDate;
  QLabel* lblSession;
  QComboBox* selSession;
  QLabel* lblLab;
  QLineEdit* txtLab;
  QPushButton* btnDefaultLab;
  QPushButton* btnLab;
  QLabel* lblClass;
  QLineEdit* txtClass;
  QPushButton* btnClass;
  QLabel* lblSubjectTeacher;
  QLineEdit* txtSubjectTeacher;
  QPushButton* btnSubjectTeacher;
  QLabel* lblAssistant;
  QLineEdit* txtAssistant;
  QPushButton* btnAssistant;
  QGroupBox* gbBottom;
  QToolButton* btnOuput;
  QPlainTextEdit* memDetail;
  QPushButton* btnOK;
  QPushButton* btnCancel;

private:
  void UpdatePreview();
  bool Validate();
  void UpdateLabText();
  void UpdateTimeText();
  // The lessons of the chosen date's term, or the caller's count outside every
  // term; a lesson above them (Keep) stays listed and chosen, for the save to refuse.
  void FillSessions(int Keep);
  // The date and the lesson fit a term's timetable; otherwise says why.
  bool CheckLessonSlot();
  TPickResult Pick(const QString& Kind, int CurrentID);

  TPicker picker_;
  TNoticeOutput noticeOutput_;
  int sessionCount_ = 8;
};
