// The stock page's search index: a trigram full-text table over the columns
// the page searches, holding no text of its own (it reads the stock rows) and
// kept in step with them by triggers, so a search of three characters or more
// reads its candidates from the index instead of matching every row.
#include "TDBVeltrano.h"

namespace {

// The columns the stock page searches, in its order.
constexpr const char* SearchedColumns = "KeyWord,NO,Name,Spec,Remark,ExecutionStandardCode,ClassificationCode,Location";

QString Prefixed(const char* prefix)
{
  QStringList columns = QString::fromLatin1(SearchedColumns).split(QLatin1Char(','));
  for (QString& column : columns)
    column.prepend(QLatin1String(prefix));
  return columns.join(QLatin1Char(','));
}

} // namespace

const QString TDBVeltrano::StockSearchTable = QStringLiteral("InstrumentInOut_Search");

bool TDBVeltrano::UpgradeStockSearch()
{
  const QString table = StockSearchTable;
  const QString columns = QString::fromLatin1(SearchedColumns);
  // An external-content index answers for rows it was told about: one made
  // over a file that already holds stock must first be filled from it.
  const bool made =
      GetInt64(QStringLiteral("select count(*) from sqlite_master where type='table' and name=?"), false, {table}) > 0;
  // "delete" must be given the values the row had, so the index can find
  // the trigrams it is to remove.
  const QString remove = QStringLiteral("insert into %1(%1,rowid,%2) values('delete',old.InstrumentInOutID,%3);")
                             .arg(table, columns, Prefixed("old."));
  const QString add = QStringLiteral("insert into %1(rowid,%2) values(new.InstrumentInOutID,%3);")
                          .arg(table, columns, Prefixed("new."));
  QStringList lines = {
      // case_sensitive 0 folds case beyond ASCII, where LIKE does not: the
      // index finds a superset that the page's LIKE conditions then narrow.
      QStringLiteral("create virtual table if not exists %1 using fts5(%2,content='InstrumentInOut',"
                     "content_rowid='InstrumentInOutID',tokenize='trigram case_sensitive 0');")
          .arg(table, columns),
      QStringLiteral("create trigger if not exists %1_Insert after insert on InstrumentInOut begin %2 end;")
          .arg(table, add),
      QStringLiteral("create trigger if not exists %1_Delete after delete on InstrumentInOut begin %2 end;")
          .arg(table, remove),
      // Quantities change far more often than texts; only a change of what
      // the index holds (or of the key it holds it under) touches it.
      QStringLiteral("create trigger if not exists %1_Update after update of InstrumentInOutID,%2 on InstrumentInOut "
                     "begin %3 %4 end;")
          .arg(table, columns, remove, add),
  };
  if (!made)
    lines << QStringLiteral("insert into %1(%1) values('rebuild');").arg(table);
  return ExecSQLList(lines);
}
