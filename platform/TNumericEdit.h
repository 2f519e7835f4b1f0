#pragma once
// A one-line edit for a whole number within a range: only digits can be typed,
// and the value is read and written as a number.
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

private:
  int min_;
  int max_;
};
