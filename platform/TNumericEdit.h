#pragma once
// A one-line edit for a whole number within a range: only digits that keep the
// number within the range can be typed, and the value is read and written as a
// number. Its owner hears when editing ends (the focus leaves the box, or
// Return), so that an emptied box takes a default only then, never while the
// user is still typing.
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

signals:
  // Editing ended, whatever the text: the focus left the box, or Return was pressed.
  void EditingEnded();

protected:
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  int min_;
  int max_;
};
