#pragma once
// The stock rows a text's kept keys list, as a plain condition over them: the
// set the page's narrowed statement reads, in whatever order a statement
// built on it asks for, so that tests can put it beside the page's other
// conditions and compare what each way finds.
#include "TDBVeltrano.h"

#include <QMap>
#include <QString>
#include <QVariant>

inline QString KeyedCondition()
{
  return QStringLiteral("InstrumentInOutID in (select value from json_each(:SearchKeys))");
}

// The condition for the text with its keys put in params as :SearchKeys;
// empty where the page walks its order instead.
inline QString KeyedStockCondition(TDBVeltrano& db, const QString& text, QMap<QString, QVariant>& params)
{
  const QString keys = db.StockSearchKeys(text);
  if (keys.isNull())
    return {};
  params.insert(QStringLiteral("SearchKeys"), keys);
  return KeyedCondition();
}
