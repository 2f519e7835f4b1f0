/*
 * Splits a stored item list into its fields, and supplies the digits-only test for keys and the
 * display text of quantities; parsing does not test the keys.
 */
#include "ItemList.h"

#include "Global.h"

QList<TItemListEntry> ParseItemList(const QString& list)
{
  QList<TItemListEntry> items;
  const QString blank = QStringLiteral(" ");
  for (const QString& part : list.split(QLatin1Char('`'), Qt::SkipEmptyParts)) {
    QString rest = part;
    TItemListEntry item;
    SplitFirst(rest, blank, true, true, item.Key);
    SplitFirst(rest, blank, true, true, item.Quantity);
    SplitFirst(rest, blank, true, true, item.Unit);
    // What follows the unit is one text, however many blanks it holds.
    item.Extra = TrimBlanks(rest);
    items << item;
  }
  return items;
}

bool IsItemKey(const QString& key)
{
  if (key.isEmpty())
    return false;
  // Compared by range because QChar::isDigit would also accept the digits of other scripts.
  for (const QChar c : key)
    if (c < QLatin1Char('0') || c > QLatin1Char('9'))
      return false;
  return true;
}

QString ItemQuantityText(const QString& quantity)
{
  return quantity == QLatin1String("0") ? QStringLiteral("适量") : quantity;
}
