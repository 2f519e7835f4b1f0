#pragma once
// A one-line edit for a whole number within a range. Only digits can be typed,
// and every digit typed goes in: a number outside the range is refused when
// editing ends (the focus leaves the box, or Return) with the box's warning,
// which names the range, and the box goes back to its last value within the
// range. An emptied box is left to its owner, which hears when editing ends,
// so that it takes a default only then, never while the user is still typing.
#include <QLineEdit>

class TNumericEdit : public QLineEdit {
  Q_OBJECT
public:
  TNumericEdit(int minimum, int maximum, QWidget* parent = nullptr);
  int MinValue() const { return min_; }
  int MaxValue() const { return max_; }
  // The number shown; 0 when the text is not a number.
  int Value() const;
  void SetValue(int value);
  // The text is a whole number within the range (an empty box is not).
  bool InRange() const;
  // The text when it is a number within the range, else the last such text
  // the box held: what a reader that cannot ask the user takes.
  QString GoodText() const { return InRange() ? QString::number(Value()) : lastGood_; }
  // The warning for a number outside the range.
  void SetRangeMessage(const QString& message) { rangeMessage_ = message; }
  QString RangeMessage() const { return rangeMessage_; }

signals:
  // Editing ended, whatever the text: the focus left the box, or Return was pressed.
  void EditingEnded();

protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void EndEditing();

  int min_;
  int max_;
  QString rangeMessage_;
  // The text to go back to: the last one within the range.
  QString lastGood_;
};
