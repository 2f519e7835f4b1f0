/*
 * Fills and trims a borrowed combo box, which itself holds the items and selection.
 */
#include "TComboBoxFiller.h"

#include <QComboBox>

int TComboBoxFiller::Count() const { return box_.count(); }

void TComboBoxFiller::Clear() { box_.clear(); }

void TComboBoxFiller::RemoveFrom(int index)
{
  if (index < 0)
    index = 0;
  // From the end: with 5 items and index 3, items 4 and 3 go.
  while (box_.count() > index)
    box_.removeItem(box_.count() - 1);
}

void TComboBoxFiller::Add(const QString& text, const QVariant& value) { box_.addItem(text, value); }

// An index outside the list becomes -1, which selects nothing.
void TComboBoxFiller::SetItemIndex(int index) { box_.setCurrentIndex(index >= 0 && index < box_.count() ? index : -1); }

int TComboBoxFiller::ItemIndex() const { return box_.currentIndex(); }
