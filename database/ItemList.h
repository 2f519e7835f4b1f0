#pragma once
// The item lists of the Instrument and Chemical columns of an experiment: items
// joined by a backquote, each a key, a quantity, a unit and an optional extra
// text separated by single blanks. The extra text runs to the end of the item,
// blanks included ("957 1 个 36V 25W").
#include <QList>
#include <QString>

struct TItemListEntry {
  QString Key;      // a stock key (main database) or a catalogue key (standard database)
  QString Quantity; // "0" means an adequate amount
  QString Unit;
  QString Extra; // trimmed; may hold blanks
};

// The items in order; empty items (two backquotes in a row) are skipped.
QList<TItemListEntry> ParseItemList(const QString& list);

// A key that may reach SQL: decimal digits only, at least one.
bool IsItemKey(const QString& key);

// "适量" for the quantity "0", else the quantity as written.
QString ItemQuantityText(const QString& quantity);
