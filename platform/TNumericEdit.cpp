#include "TNumericEdit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QValidator>

namespace {

// Digits only, and only as many as keep the number within the range: a keystroke
// that would pass the maximum, or a leading zero no number of the range has,
// is refused. A number below the minimum may stand while it is typed ("2" on
// the way to "20" when the minimum is 10); the reader checks the range.
class TRangeValidator : public QValidator {
public:
  TRangeValidator(int minimum, int maximum, QObject* parent) : QValidator(parent), min_(minimum), max_(maximum) {}

  State validate(QString& input, int&) const override
  {
    if (input.isEmpty())
      return Intermediate;
    for (QChar c : input)
      if (c < QLatin1Char('0') || c > QLatin1Char('9'))
        return Invalid;
    if (input.size() > QString::number(max_).size())
      return Invalid;
    if (input.size() > 1 && input.front() == QLatin1Char('0'))
      return Invalid;
    const qint64 value = input.toLongLong();
    if (value > max_ || (value == 0 && min_ > 0))
      return Invalid;
    return value < min_ ? Intermediate : Acceptable;
  }

private:
  int min_;
  int max_;
};

} // namespace

TNumericEdit::TNumericEdit(int minimum, int maximum, QWidget* parent) : QLineEdit(parent), min_(minimum), max_(maximum)
{
  setValidator(new TRangeValidator(minimum, maximum, this));
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

int TNumericEdit::Value() const { return text().toInt(); }

void TNumericEdit::SetValue(int value) { setText(QString::number(value)); }

bool TNumericEdit::InRange() const
{
  bool ok = false;
  const int value = text().toInt(&ok);
  return ok && value >= min_ && value <= max_;
}

void TNumericEdit::focusOutEvent(QFocusEvent* event)
{
  QLineEdit::focusOutEvent(event);
  // A popup (the context menu) takes the focus for a moment only.
  if (event->reason() != Qt::PopupFocusReason)
    emit EditingEnded();
}

void TNumericEdit::keyPressEvent(QKeyEvent* event)
{
  QLineEdit::keyPressEvent(event);
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
    emit EditingEnded();
}
