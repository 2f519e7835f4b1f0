/*
 * Runs the modal form that creates or edits one arrangement, or creates one for each experiment of
 * a topic. Two records are kept side by side: row_ holds the ids and values to be saved, FPreview
 * the texts shown in the lower box and handed to the notice output, and the handlers keep them in
 * step. Setup has to run before the dialog is shown, since it resets both records and fills the
 * lists. On OK the input is checked, the date, lesson and status are taken from their controls,
 * and the rows are written. FSaved carries the outcome back to the caller.
 */
#include "TfrmArrangeExperiment.h"

#include "ArrangementActions.h"
#include "Clock.h"
#include "DatabaseSharedState.h"
#include "DateTime.h"
#include "DialogService.h"
#include "ElidedCaption.h"
#include "Global.h"
#include "NoticeButton.h"
#include "NoticeLines.h"
#include "ShowModal.h"
#include "TDBVeltrano.h"
#include "TDateEdit.h"
#include "VeltranoClass.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString TwoBlanks = QStringLiteral("  ");

// Kept inside a function so that it is built at its first use, whichever code sets or reads it
// first. Until SetDefaultPicker is called it is empty, and Pick then answers with an empty result,
// which the handlers treat like a cancelled choice.
TfrmArrangeExperiment::TPicker& DefaultPicker()
{
  static TfrmArrangeExperiment::TPicker picker;
  return picker;
}

TfrmArrangeExperiment::TNoticeOutput& DefaultNoticeOutput()
{
  static TfrmArrangeExperiment::TNoticeOutput output = &OutputExperimentNotice;
  return output;
}

// Month and day get no leading zero, so the fifth of March ends in "3月5日".
QString LongDate(const QDate& date)
{
  return QStringLiteral("%1年%2月%3日").arg(date.year()).arg(date.month()).arg(date.day());
}

} // namespace

void TfrmArrangeExperiment::SetDefaultPicker(TPicker picker) { DefaultPicker() = std::move(picker); }

void TfrmArrangeExperiment::SetDefaultNoticeOutput(TNoticeOutput output)
{
  // An empty output brings the built-in one back, so the default cannot become empty through this
  // call.
  DefaultNoticeOutput() = output ? std::move(output) : TNoticeOutput(&OutputExperimentNotice);
}

bool TfrmArrangeExperiment::Run(const TArrangeDialogRequest& Request, QWidget* owner)
{
  TfrmArrangeExperiment dialog(owner);
  dialog.Setup(Request.IsEdit, Request.ArrangeExperimentID, Request.Session, Request.SessionCount, Request.Date);
  Modal::Show(dialog);
  // FSaved is returned rather than the dialog's own result, because btnOKClick also accepts the
  // dialog after a failed write.
  return dialog.FSaved;
}

// The window hints leave a title bar without a close button, so the form is left through its own
// buttons or the Escape key.
TfrmArrangeExperiment::TfrmArrangeExperiment(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), picker_(DefaultPicker()),
      noticeOutput_(DefaultNoticeOutput())
{
  setObjectName(QStringLiteral("frmArrangeExperiment"));
  setWindowTitle(QStringLiteral("安排实验"));

  auto label = [this](const char* name, const QString& text) {
    auto* l = new QLabel(text, this);
    l->setObjectName(QLatin1String(name));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
  };
  auto box = [this](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QLatin1String(name));
    // The boxes take no typing and no focus: their texts come from the pickers and from Setup,
    // which set the matching id in row_ as well. An editable box could show a name that differs
    // from the id being saved.
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
  };
  auto button = [this](const char* name, const QString& text, const QString& hint) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    // In a dialog a push button is an auto-default one unless told otherwise, and would take over
    // the Enter key while it has the focus.
    b->setAutoDefault(false);
    return b;
  };

  lblExperiment = label("lblExperiment", QStringLiteral("实验"));
  txtExperiment = box("txtExperiment");
  txtExperiment->setEnabled(false);
  btnExperiments = button("btnExperiments", QStringLiteral("课题"), QStringLiteral("选择课题的全部实验"));
  btnExperiment = button("btnExperiment", QStringLiteral("…"), QStringLiteral("选择实验"));
  selStatus = new QComboBox(this);
  selStatus->setObjectName(QStringLiteral("selStatus"));
  lblExperimentDate = label("lblExperimentDate", QStringLiteral("日期"));
  selExperimentDate = new TDateEdit(this);
  selExperimentDate->setObjectName(QStringLiteral("selExperimentDate"));
  selExperimentDate->SetFieldName(lblExperimentDate->text());
  selExperimentDate->calendarWidget()->setFirstDayOfWeek(Qt::Sunday);
  lblSession = label("lblSession", QStringLiteral("节数"));
  selSession = new QComboBox(this);
  selSession->setObjectName(QStringLiteral("selSession"));
  lblLab = label("lblLab", QStringLiteral("地点"));
  txtLab = box("txtLab");
  btnDefaultLab = button("btnDefaultLab", QStringLiteral("教室"), QStringLiteral("在本班教室"));
  btnLab = button("btnLab", QStringLiteral("…"), QStringLiteral("选择实验地点"));
  lblClass = label("lblClass", QStringLiteral("班级"));
  txtClass = box("txtClass");
  btnClass = button("btnClass", QStringLiteral("…"), QStringLiteral("选择班级"));
  lblSubjectTeacher = label("lblSubjectTeacher", QStringLiteral("科任教师"));
  txtSubjectTeacher = box("txtSubjectTeacher");
  btnSubjectTeacher = button("btnSubjectTeacher", QStringLiteral("…"), QStringLiteral("选择科任教师"));
  lblAssistant = label("lblAssistant", QStringLiteral("实验员"));
  txtAssistant = box("txtAssistant");
  btnAssistant = button("btnAssistant", QStringLiteral("…"), QStringLiteral("选择实验员"));
  for (QPushButton* b : {btnExperiment, btnLab, btnClass, btnSubjectTeacher, btnAssistant})
    b->setFixedWidth(32);

  auto* grid = new QGridLayout;
  grid->setContentsMargins(12, 12, 12, 6);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(6);
  grid->addWidget(lblExperiment, 0, 0);
  grid->addWidget(txtExperiment, 0, 1, 1, 3);
  grid->addWidget(btnExperiments, 0, 4);
  grid->addWidget(btnExperiment, 0, 5);
  grid->addWidget(selStatus, 0, 6);
  grid->addWidget(lblExperimentDate, 1, 0);
  grid->addWidget(selExperimentDate, 1, 1);
  grid->addWidget(lblSession, 1, 2);
  grid->addWidget(selSession, 1, 3);
  grid->addWidget(lblLab, 2, 0);
  grid->addWidget(txtLab, 2, 1, 1, 3);
  grid->addWidget(btnDefaultLab, 2, 4);
  grid->addWidget(btnLab, 2, 5);
  grid->addWidget(lblClass, 3, 0);
  grid->addWidget(txtClass, 3, 1);
  grid->addWidget(btnClass, 3, 2);
  grid->addWidget(lblSubjectTeacher, 4, 0);
  grid->addWidget(txtSubjectTeacher, 4, 1);
  grid->addWidget(btnSubjectTeacher, 4, 2);
  grid->addWidget(lblAssistant, 4, 3);
  grid->addWidget(txtAssistant, 4, 4, 1, 2);
  grid->addWidget(btnAssistant, 4, 6);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);

  gbBottom = new QGroupBox(this);
  gbBottom->setObjectName(QStringLiteral("gbBottom"));
  gbBottom->setFixedHeight(180);
  memDetail = new QPlainTextEdit(gbBottom);
  memDetail->setObjectName(QStringLiteral("memDetail"));
  memDetail->setReadOnly(true);
  memDetail->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* preview = new QVBoxLayout(gbBottom);
  preview->setContentsMargins(6, 6, 6, 6);
  preview->addWidget(memDetail);
  // The notice button sits on the group box's caption line.
  btnOuput = NewNoticeButton(gbBottom);

  btnOK = new QPushButton(QStringLiteral(" 保存"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setAutoDefault(false);
  btnCancel = new QPushButton(QStringLiteral(" 取消"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  // With auto-default off on the other push buttons, an Enter key that no field uses up presses
  // Cancel, so a stray key cannot save.
  btnCancel->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addSpacing(16);
  buttons->addWidget(btnCancel);
  buttons->addStretch(1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 10);
  layout->addLayout(grid);
  auto* middle = new QHBoxLayout;
  middle->setContentsMargins(12, 0, 12, 0);
  middle->addWidget(gbBottom);
  layout->addLayout(middle);
  layout->addStretch(1);
  layout->addLayout(buttons);
  // The size it is designed for, larger only when its font needs more, and
  // no other: a window manager draws a resize handle under a window that can
  // be resized, a strip below the buttons that reads as a cut-off row.
  setFixedSize(QSize(569, 407).expandedTo(minimumSizeHint()));

  connect(btnExperiment, &QPushButton::clicked, this, &TfrmArrangeExperiment::btnExperimentClick);
  connect(btnExperiments, &QPushButton::clicked, this, &TfrmArrangeExperiment::btnExperimentsClick);
  connect(btnLab, &QPushButton::clicked, this, &TfrmArrangeExperiment::btnLabClick);
  connect(btnDefaultLab, &QPushButton::clicked, this, &TfrmArrangeExperiment::btnDefaultLabClick);
  connect(btnClass, &QPushButton::clicked, this, &TfrmArrangeExperiment::btnClassClick);
  connect(btnSubjectTeacher, &QPushButton::clicked, this, &TfrmArrangeExperiment::btnSubjectTeacherClick);
  connect(btnAssistant, &QPushButton::clicked, this, &TfrmArrangeExperiment::btnAssistantClick);
  connect(selStatus, &QComboBox::currentIndexChanged, this, &TfrmArrangeExperiment::selStatusChange);
  connect(selExperimentDate, &TDateEdit::dateChanged, this, &TfrmArrangeExperiment::selExperimentDateChange);
  connect(selSession, &QComboBox::currentIndexChanged, this, &TfrmArrangeExperiment::selSessionChange);
  connect(btnOK, &QPushButton::clicked, this, &TfrmArrangeExperiment::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnOuput, &QToolButton::clicked, this, &TfrmArrangeExperiment::btnOuputClick);
}

// Prepares the form for one request. Both records are emptied before the lists and the date are
// touched, because those changes raise signals whose handlers already read and write the records.
void TfrmArrangeExperiment::Setup(bool IsEdit, int ArrangeExperimentID, int Session, int SessionCount,
                                  const QDate& Date)
{
  TDBVeltrano* db = DataModule::MainDB;
  // The administrator's id is looked up once and kept in the shared state. Zero means not known
  // yet, so a lookup that finds nobody is tried again the next time a dialog is set up.
  if (DataModule::AdminStaffID == 0 && db)
    DataModule::AdminStaffID = db->FindAdminStaffID();

  FOutputting = false;
  FSaved = false;
  FIsEdit = IsEdit;
  // The request's id, lesson and date are put in first. For an edit the stored row replaces them
  // below; if it cannot be read, they are all that row_ holds.
  row_ = TArrangementRow();
  row_.ArrangeExperimentID = ArrangeExperimentID;
  row_.Session = Session;
  row_.ExperimentDate = Date;
  // TopicID and row_.ExperimentID exclude each other: choosing a topic clears the experiment and
  // choosing an experiment clears the topic. btnOKClick relies on this to tell a group from a
  // single arrangement.
  TopicID = 0;
  FPreview = TArrangeExperimentData();

  // The lessons come from the date's term; the caller's count stands outside every term.
  sessionCount_ = SessionCount > 0 ? SessionCount : 8;
  selSession->clear();

  // "申请中" is not offered: what is arranged here is applied for.
  selStatus->clear();
  // Each entry carries its status number as data, since the position is one lower: the entry at
  // index 0 is status 1. Code that needs the status has to read the data, not the index.
  for (int s = 1; s <= 4; ++s)
    selStatus->addItem(StatusName(s), s);
  selStatus->setCurrentIndex(0);

  txtLab->setText(QStringLiteral("教室"));

  if (FIsEdit) {
    setWindowTitle(QStringLiteral("编辑实验计划"));
    // An edit changes one stored row, so a whole topic cannot be chosen for it.
    btnExperiments->setEnabled(false);
    TArrangementEditData data;
    if (db)
      db->LoadArrangementEdit(ArrangeExperimentID, data);
    if (data.Row.ArrangeExperimentID > 0) {
      row_ = data.Row;
      const TArrangementRow& r = row_;
      txtExperiment->setText(data.Title);
      // A stored status 0 leaves "已申请" selected, and saving stores 1.
      const int status = selStatus->findData(r.StatusID);
      if (status >= 0)
        selStatus->setCurrentIndex(status);
      selExperimentDate->setDate(r.ExperimentDate.isValid() ? r.ExperimentDate : Clock::Today());
      // A stored lesson beyond the day stays shown, so it is seen and mended rather than lost.
      FillSessions(r.Session);
      // FillSessions blocks the lesson list's signals, so the time text has to be brought up to
      // date by hand.
      UpdateTimeText();
      txtLab->setText(r.LabID != 0 ? data.LabName : QStringLiteral("教室"));
      txtClass->setText(data.ClassName);
      txtSubjectTeacher->setText(data.SubjectTeacher);
      txtAssistant->setText(data.Assistant);
    } else {
      selExperimentDate->setDate(Clock::Today());
      FillSessions(0);
      UpdateTimeText();
    }
    // Read last on purpose: setting the date, lesson and status above runs handlers that write
    // into FPreview, and the stored record has to replace what they left there.
    if (db)
      db->LoadArrangement(ArrangeExperimentID, FPreview);
    if (FPreview.ArrangeExperimentID > 0)
      UpdatePreview();
    return;
  }

  setWindowTitle(QStringLiteral("新建实验计划"));
  selExperimentDate->setDate(Date.isValid() ? Date : Clock::Today());
  // Adding the first lesson would select it: a session is chosen only on purpose.
  FillSessions(0);
  // Lesson 3 is the entry at index 2. A requested lesson beyond the day's list is not added here,
  // unlike in an edit, and leaves no lesson chosen.
  if (Session > 0 && Session <= selSession->count())
    selSession->setCurrentIndex(Session - 1);
  UpdateTimeText();
  const int admin = DataModule::AdminStaffID;
  if (admin > 0) {
    // The administrator is proposed in both roles. The assistant can be replaced through its
    // picker; the proposer has no control on this form and stays as set here.
    row_.AssistantID = row_.ProposerID = admin;
    FPreview.AssistantID = FPreview.ProposerID = admin;
    const QString name = db ? db->StaffName(admin) : QString();
    FPreview.Assistant = FPreview.Proposer = name;
    txtAssistant->setText(name);
  }
  FPreview.ProgressText = StatusName(0);
  FPreview.PlaceText = QStringLiteral("教室");
  // With no experiment chosen yet this draws nothing; the values above wait in the record until
  // btnExperimentClick supplies one.
  UpdatePreview();
}

// Draws the record into the group box's title and text. Without an experiment it returns early and
// leaves the box as it is, so handlers may call it in whatever order the user fills in the form.
void TfrmArrangeExperiment::UpdatePreview()
{
  if (FPreview.ExperimentID <= 0)
    return;
  // The title is cut short to leave room for the notice button, which shares the caption line, and
  // a gap of 12 pixels.
  SetElidedTitle(gbBottom, TDBVeltrano::ArrangementCaption(FPreview, 2), btnOuput->width() + 12);
  memDetail->setPlainText(TDBVeltrano::ArrangementInfoLines(FPreview).join(QLatin1Char('\n')));
}

TPickResult TfrmArrangeExperiment::Pick(const QString& Kind, int CurrentID)
{
  // The picker opens over this dialog, which stays shown: hiding a modal
  // dialog would end its modal run.
  return picker_ ? picker_(Kind, CurrentID) : TPickResult();
}

// Takes over the chosen experiment. The picker's extra values are read by position: term, type,
// book name, a text for the book line, content, book id, instruments, chemicals. Picker and
// handler must agree on that order. A list that is too short yields empty texts and zero ids.
void TfrmArrangeExperiment::btnExperimentClick()
{
  const TPickResult pick = Pick(QStringLiteral("Experiment"), row_.ExperimentID);
  if (pick.ID <= 0)
    return;
  TDBVeltrano* db = DataModule::MainDB;
  TopicID = 0;
  row_.ExperimentID = pick.ID;
  row_.TermID = pick.Values.value(0).toInt();
  // The grade is derived from the term, so it has to be set again whenever the term changes.
  row_.GradeID = TDBVeltrano::GradeOfTerm(row_.TermID);
  row_.TypeID = pick.Values.value(1).toInt();
  txtExperiment->setText(pick.Text);
  FPreview.ExperimentID = row_.ExperimentID;
  FPreview.TermID = row_.TermID;
  FPreview.TypeID = row_.TypeID;
  FPreview.BookName = pick.Values.value(2);
  FPreview.Title = pick.Text;
  FPreview.Content = pick.Values.value(4);
  FPreview.BookID = pick.Values.value(5).toInt();
  FPreview.Instrument = pick.Values.value(6);
  FPreview.Chemical = pick.Values.value(7);
  FPreview.BookText = TermName(row_.TermID) + TwoBlanks + FPreview.BookName + TwoBlanks + pick.Values.value(3);
  FPreview.TypeText = ExperimentTypeName(row_.TypeID);
  // The school's own stock, not the catalogue.
  FPreview.InstrumentDetail = db ? db->FormatItemList(FPreview.Instrument, true, QString()) : QString();
  FPreview.ChemicalDetail = db ? db->FormatItemList(FPreview.Chemical, true, QString()) : QString();
  UpdatePreview();
}

void TfrmArrangeExperiment::btnExperimentsClick()
{
  const TPickResult pick = Pick(QStringLiteral("Experiments"), TopicID);
  if (pick.ID <= 0)
    return;
  // Cleared so that saving takes the topic branch and not the experiment chosen before.
  row_.ExperimentID = 0;
  TopicID = pick.ID;
  txtExperiment->setText(pick.Text);
  SetElidedTitle(gbBottom, pick.Text, btnOuput->width() + 12);
  // The preview record keeps the experiment chosen before, if any.
  QStringList lines;
  if (TDBVeltrano* db = DataModule::MainDB)
    for (const TTopicExperiment& e : db->TopicExperiments(TopicID))
      lines << QStringLiteral("·") + e.Title;
  memDetail->setPlainText(lines.join(QLatin1Char('\n')));
  // A topic without experiments would save no row. With both ids at zero, Validate refuses it and
  // asks for an experiment.
  if (lines.isEmpty())
    TopicID = 0;
}

void TfrmArrangeExperiment::btnLabClick()
{
  const TPickResult pick = Pick(QStringLiteral("Lab"), row_.LabID);
  if (pick.ID > 0) {
    row_.LabID = pick.ID;
    txtLab->setText(pick.Text);
  }
  // Also runs after a cancelled choice. It rebuilds the place from row_, which is unchanged then,
  // so the result is the same.
  UpdateLabText();
}

void TfrmArrangeExperiment::btnDefaultLabClick()
{
  // Lab id 0 stands for the class's own room, not for a missing choice, so Validate does not ask
  // for a lab.
  row_.LabID = 0;
  txtLab->setText(QStringLiteral("教室"));
  UpdateLabText();
}

void TfrmArrangeExperiment::btnClassClick()
{
  const TPickResult pick = Pick(QStringLiteral("Class"), row_.ClassID);
  TDBVeltrano* db = DataModule::MainDB;
  // After a cancelled choice the class and its teacher stay as they were, and the lines below
  // rewrite the preview from the old values.
  if (pick.ID > 0) {
    row_.ClassID = pick.ID;
    txtClass->setText(pick.Text);
    // The class brings its own subject teacher, replacing one chosen before.
    row_.SubjectTeacherID = db ? db->ClassSubjectTeacherID(row_.ClassID) : 0;
    FPreview.SubjectTeacherID = row_.SubjectTeacherID;
    FPreview.SubjectTeacher = pick.Values.value(0);
    txtSubjectTeacher->setText(pick.Values.value(0));
  }
  FPreview.ClassID = row_.ClassID;
  FPreview.ClassName = txtClass->text();
  if (row_.ClassID > 0 && db)
    FPreview.ClassText = db->ClassText(row_.ClassID);
  UpdatePreview();
}

void TfrmArrangeExperiment::btnSubjectTeacherClick()
{
  const TPickResult pick = Pick(QStringLiteral("SubjectTeacher"), row_.SubjectTeacherID);
  if (pick.ID > 0) {
    // Holds until another class is chosen, which puts that class's teacher in again.
    row_.SubjectTeacherID = pick.ID;
    txtSubjectTeacher->setText(pick.Text);
  }
  FPreview.SubjectTeacherID = row_.SubjectTeacherID;
  FPreview.SubjectTeacher = txtSubjectTeacher->text();
  UpdatePreview();
}

void TfrmArrangeExperiment::btnAssistantClick()
{
  const TPickResult pick = Pick(QStringLiteral("Assistant"), row_.AssistantID);
  if (pick.ID > 0) {
    row_.AssistantID = pick.ID;
    txtAssistant->setText(pick.Text);
  }
  FPreview.AssistantID = row_.AssistantID;
  FPreview.Assistant = txtAssistant->text();
  UpdatePreview();
}

void TfrmArrangeExperiment::UpdateLabText()
{
  FPreview.LabID = row_.LabID;
  FPreview.PlaceText = DataModule::MainDB ? DataModule::MainDB->PlaceText(row_.LabID) : QStringLiteral("教室");
  UpdatePreview();
}

// Builds the preview's time line from the two controls. Week 3, a Wednesday and lesson 2 give
// "第3周", the weekday's name, the long date, the lesson's hours if the database knows them, and
// "第2节". A date outside the terms has week 0 and starts with the weekday.
void TfrmArrangeExperiment::UpdateTimeText()
{
  TDBVeltrano* db = DataModule::MainDB;
  const QDate date = selExperimentDate->date();
  FPreview.Week = 0;
  FPreview.ExperimentDate = QDateToJulianDay(date);
  // With no lesson chosen the index is -1, which gives 0, and the lesson number is then left out
  // of the text.
  FPreview.Session = selSession->currentIndex() + 1;
  if (FPreview.ExperimentDate > 0) {
    FPreview.Week = db ? db->GetWeekOfTerm(FPreview.ExperimentDate) : 0;
    QString text;
    if (FPreview.Week > 0)
      text = QStringLiteral("第%1周").arg(FPreview.Week);
    // Qt counts Monday as 1 to Sunday as 7. The remainder turns Sunday into 0 and leaves the other
    // days as they are.
    const QString weekday = WeekdayName(date.dayOfWeek() % 7);
    text = text.isEmpty() ? weekday : text + TwoBlanks + weekday;
    text += TwoBlanks + LongDate(date);
    const QString lesson = db ? db->GetSessionTime(FPreview.Session, FPreview.ExperimentDate) : QString();
    if (!lesson.isEmpty())
      text += QLatin1Char(' ') + lesson;
    if (FPreview.Session > 0)
      text += QStringLiteral("  第%1节").arg(FPreview.Session);
    FPreview.TimeText = text;
  }
  UpdatePreview();
}

void TfrmArrangeExperiment::selExperimentDateChange()
{
  // The other date may lie in a term with a different number of lessons, so the list is refilled
  // while the chosen lesson is kept: index 2 is passed on as lesson 3.
  FillSessions(selSession->currentIndex() + 1);
  UpdateTimeText();
}

// Offers the lessons of the selected date and selects Keep, or nothing when Keep is 0. If the
// database gives no count for the date, the caller's count from Setup is used.
void TfrmArrangeExperiment::FillSessions(int Keep)
{
  TDBVeltrano* db = DataModule::MainDB;
  int lessons = db ? db->DaySessionCount(QDateToJulianDay(selExperimentDate->date())) : 0;
  if (lessons <= 0)
    lessons = sessionCount_;
  // The list grows to hold the kept lesson: with 8 lessons and Keep 10 it shows ten entries and
  // selects the one at index 9.
  const int shown = std::max(lessons, Keep);
  // Clearing and refilling would otherwise report passing selections to selSessionChange. Callers
  // therefore have to run UpdateTimeText themselves afterwards.
  const QSignalBlocker block(selSession);
  // The entries are the numbers from 1 up, so an equal count means an equal list and nothing needs
  // rebuilding.
  if (selSession->count() != shown) {
    selSession->clear();
    for (int n = 1; n <= shown; ++n)
      selSession->addItem(QString::number(n));
  }
  selSession->setCurrentIndex(Keep >= 1 ? Keep - 1 : -1);
}

// Asks the database whether the date and lesson in row_ can hold an arrangement, so btnOKClick has
// to copy both from the controls first. A refusal is shown and keeps the dialog open.
bool TfrmArrangeExperiment::CheckLessonSlot()
{
  TDBVeltrano* db = DataModule::MainDB;
  const QString problem = db ? db->LessonSlotProblem(QDateToJulianDay(row_.ExperimentDate), row_.Session) : QString();
  if (problem.isEmpty())
    return true;
  // A row outside every term or beyond the day's lessons would show in no cell.
  MsgDialog(problem, TMsgDlgType::mtWarning);
  // The message itself tells which control is at fault, so this comparison works only while the
  // database returns that very constant for a date outside the terms.
  if (problem == TDBVeltrano::DateOutsideTermsText)
    selExperimentDate->setFocus();
  else
    selSession->setFocus();
  return false;
}

void TfrmArrangeExperiment::selStatusChange()
{
  // A new arrangement stays "申请中" in the preview whatever the list shows.
  if (!FIsEdit || !(FPreview.ArrangeDate > 0))
    return;
  // The preview follows the list at once, but row_ takes the status only when OK is pressed.
  FPreview.StatusID = selStatus->currentData().toInt();
  FPreview.ProgressText = StatusName(FPreview.StatusID) + TwoBlanks + LongDate(JulianDayToQDate(FPreview.ArrangeDate));
  UpdatePreview();
}

bool TfrmArrangeExperiment::Validate()
{
  // A typed date not yet taken is taken now; a text that is no date is refused
  // before anything else is asked for.
  if (!selExperimentDate->Commit())
    return false;
  struct Rule {
    bool missing;
    const char* message;
    QWidget* focus;
  };
  // The first rule that fails is reported and the rest wait for the next try, so the order is the
  // order of asking. The class comes before the teacher because choosing a class fills in its
  // teacher. A topic satisfies the first rule as well as an experiment does.
  const Rule rules[] = {
      {row_.ExperimentID == 0 && TopicID == 0, "请选择实验。", btnExperiment},
      {row_.ClassID == 0, "请选择班级。", btnClass},
      {row_.SubjectTeacherID == 0, "请选科任教师。", btnSubjectTeacher},
      {row_.AssistantID == 0, "请选择实验员。", btnAssistant},
  };
  for (const Rule& rule : rules) {
    if (!rule.missing)
      continue;
    MsgDialog(QString::fromUtf8(rule.message), TMsgDlgType::mtWarning);
    rule.focus->setFocus();
    return false;
  }
  return true;
}

// Saves the form. A refused check returns with the dialog still open and the input kept; once a
// write has been tried the dialog closes, except when a topic's slot is already taken.
void TfrmArrangeExperiment::btnOKClick()
{
  if (!Validate())
    return;
  TDBVeltrano* db = DataModule::MainDB;
  if (!db)
    return;
  // The date, lesson and status stay in their controls until now, unlike the picked ids, which the
  // handlers put into row_ at once. CheckLessonSlot below reads the copies made here.
  row_.ExperimentDate = selExperimentDate->date();
  row_.Session = selSession->currentIndex() + 1;
  row_.StatusID = selStatus->currentData().toInt();
  // Every save that gets this far is stamped with today's date, an edit as well as a new
  // arrangement.
  row_.ArrangeDate = Clock::Today();
  if (!CheckLessonSlot())
    return;

  // A new arrangement has no row of its own yet, so the copy's id is set to 0 and the clash test
  // below is given no existing row to leave out.
  TArrangementRow row = row_;
  if (!FIsEdit)
    row.ArrangeExperimentID = 0;

  if (!FIsEdit && TopicID > 0) {
    // One row per experiment of the topic under one new group number, all or none.
    switch (db->InsertTopicArrangements(row, db->TopicExperiments(TopicID))) {
    case TArrangementWrite::awDone:
      FSaved = true;
      break;
    case TArrangementWrite::awTaken:
      MsgDialog(QStringLiteral("实验已经安排。"), TMsgDlgType::mtWarning);
      // The dialog stays open so that another date, lesson or class can be tried, whereas the
      // failures below end it with FSaved still false.
      return;
    case TArrangementWrite::awMissing:
    case TArrangementWrite::awUnchecked:
    case TArrangementWrite::awFailed:
      MsgDialog(QStringLiteral("创建实验计划失败。"), TMsgDlgType::mtWarning);
      break;
    }
    accept();
    return;
  }

  // The edited row is left out of the test, so saving it unchanged passes.
  if (!ArrangementActions::CheckFree(row.ArrangeExperimentID, row_.ClassID, row_.ExperimentID, row_.Session, row_.LabID,
                                     QDateToJulianDay(row_.ExperimentDate)))
    return;
  // FSaved is set only after the write reports success; after a failure the user sees the message
  // and the caller gets false.
  if (FIsEdit ? db->UpdateArrangement(row) : db->InsertArrangement(row))
    FSaved = true;
  else
    MsgDialog(FIsEdit ? QStringLiteral("编辑实验计划失败。") : QStringLiteral("创建实验计划失败。"),
              TMsgDlgType::mtWarning);
  accept();
}

void TfrmArrangeExperiment::btnOuputClick()
{
  // Does nothing while an output is still running or before there is an experiment to write about.
  // The flag matters if the output handles events while it works, since a second click could then
  // arrive in the middle of the first.
  if (FOutputting || FPreview.ExperimentID <= 0)
    return;
  FOutputting = true;
  // The destructor clears the flag on every way out, an exception included; otherwise one failed
  // output would leave the button dead until the next Setup.
  struct TDone {
    bool& flag;
    ~TDone() { flag = false; }
  } done{FOutputting};
  if (noticeOutput_)
    noticeOutput_(ExperimentNoticeLines(FPreview, TNoticeDateLine::OmitWithoutDate));
}
