#include "TNumericEdit.h"

#include "DialogService.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QValidator>

namespace {

// Digits only. A digit that would take the number past the range still goes
// in: dropping it would leave another number than the one typed, in silence
// (65536 would become 6553); the range is checked when editing ends.
class TDigitsValidator : public QValidator {
public:
  using QValidator::QValidator;

  State validate(QString& input, int&) const override
  {
    for (QChar c : input)
      if (c < QLatin1Char('0') || c > QLatin1Char('9'))
        return Invalid;
    return input.isEmpty() ? Intermediate : Acceptable;
  }
};

} // namespace

TNumericEdit::TNumericEdit(int minimum, int maximum, QWidget* parent) : QLineEdit(parent), min_(minimum), max_(maximum)
{
  setValidator(new TDigitsValidator(this));
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Room for more digits than any number of the range has; past them a number
  // is outside the range whatever they would be.
  setMaxLength(int(QString::number(maximum).size()) + 6);
}

int TNumericEdit::Value() const { return text().toInt(); }

void TNumericEdit::SetValue(int value)
{
  setText(QString::number(value));
  if (InRange())
    lastGood_ = text();
}

bool TNumericEdit::InRange() const
{
  bool ok = false;
  const int value = text().toInt(&ok);
  return ok && value >= min_ && value <= max_;
}

void TNumericEdit::focusInEvent(QFocusEvent* event)
{
  // A value set from elsewhere is the one to go back to.
  if (InRange())
    lastGood_ = QString::number(Value());
  QLineEdit::focusInEvent(event);
}

void TNumericEdit::focusOutEvent(QFocusEvent* event)
{
  QLineEdit::focusOutEvent(event);
  // A popup (the context menu) takes the focus for a moment only.
  if (event->reason() != Qt::PopupFocusReason)
    EndEditing();
}

void TNumericEdit::keyPressEvent(QKeyEvent* event)
{
  QLineEdit::keyPressEvent(event);
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
    EndEditing();
}

void TNumericEdit::EndEditing()
{
  if (InRange()) {
    SetValue(Value()); // "080" reads as 80
  } else if (!text().isEmpty()) {
    // Put back before the warning shows: the focus it takes ends editing again.
    setText(lastGood_);
    if (!rangeMessage_.isEmpty())
      MsgDialog(rangeMessage_, TMsgDlgType::mtWarning);
  }
  emit EditingEnded();
}
