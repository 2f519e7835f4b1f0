#pragma once
// A date box that takes a date typed as text, in any of the forms of
// TypedDate.h, beside a calendar that drops down from its arrow (or F4,
// Alt+Down). Typing never merges digits into the sections of the date shown:
// the text is read as a whole when editing ends. As a dialog's box it takes
// the typed date on Return and when Tab leaves it, and refuses a text that is
// no date with a warning naming its field, keeping the text and the focus; as
// a grid cell's editor the grid commits it and the model refuses.
#include <QDate>
#include <QLineEdit>

class QCalendarWidget;
class QFrame;

class TDateEdit : public QLineEdit {
  Q_OBJECT
public:
  explicit TDateEdit(QWidget* parent = nullptr);

  // The date last taken (set, picked, or typed and taken).
  QDate date() const { return date_; }
  void setDate(const QDate& date);
  // The date the text names now; invalid when it names none.
  QDate TypedDate() const;

  // The field a refusal names.
  void SetFieldName(const QString& name) { fieldName_ = name; }
  QString FieldName() const { return fieldName_; }
  // A dialog's box takes the typed date itself on Return and Tab; a grid's editor does not.
  void SetTakesTypedDate(bool takes) { takesTyped_ = takes; }
  // Takes the typed date. A text that is no date is refused with a warning
  // naming the field and stays, with the focus, for the user to mend: False.
  bool Commit();

  QCalendarWidget* calendarWidget() const { return calendar_; }
  void ShowCalendar();

signals:
  void dateChanged(const QDate& date);

protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

private:
  void Pick(const QDate& date);

  QDate date_;
  QString fieldName_;
  bool takesTyped_ = true;
  QFrame* popup_;
  QCalendarWidget* calendar_;
};
