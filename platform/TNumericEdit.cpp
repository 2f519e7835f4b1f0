#include "TNumericEdit.h"

#include <QRegularExpressionValidator>

TNumericEdit::TNumericEdit(int minimum, int maximum, QWidget* parent) : QLineEdit(parent), min_(minimum), max_(maximum)
{
  // Digits only; the range is the reader's business, so a value can be typed
  // through an intermediate state ("0" on the way to "8080").
  const int digits = int(QString::number(qMax(qAbs(minimum), qAbs(maximum))).size());
  setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(digits)), this));
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

int TNumericEdit::Value() const { return text().toInt(); }

void TNumericEdit::SetValue(int value) { setText(QString::number(value)); }
