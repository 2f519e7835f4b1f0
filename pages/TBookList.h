#pragma once
// A page's second dataset chain over the textbooks, for an in-cell lookup
// list of BookID: its own query (Name 100 characters), provider and cached
// dataset, with the lookup control that shows a textbook's name for its key.
#include "TCachedDataSet.h"
#include "TDataSetProvider.h"
#include "TSQLite3Query.h"

#include <QString>
#include <QStringList>
#include <functional>

class LookupDelegate;
class QObject;

class TBookList {
public:
  // The lookup control is named ControlName and owned by Owner.
  TBookList(const QString& ControlName, QObject* Owner);

  // Reopens the textbooks of a statement with its values; nothing without the main database.
  void Open(const QString& sql, const QVariantMap& values = {});
  // Reopens the last statement.
  void Reopen();
  TCachedDataSet& DataSet() { return cdsBook; }
  LookupDelegate* Control() const { return control_; }
  // The names listed now, in their order.
  QStringList Names() const;
  // Runs after every reopen, so a grid can follow the names it shows.
  std::function<void()> AfterReopen;

  TSQLite3Query Query;
  TDataSetProvider dpBook;
  TCachedDataSet cdsBook;

private:
  LookupDelegate* control_;
};
