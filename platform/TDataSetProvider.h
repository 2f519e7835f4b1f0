#pragma once
// Reads a query into a cached dataset packet by packet and writes the cached
// dataset's changes back to the query's connection. Rows are located by their key
// columns alone; every value is bound.
#include "TCachedRecord.h"
#include "TField.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <vector>

class TSQLite3Query;

class TDataSetProvider {
public:
  explicit TDataSetProvider(TSQLite3Query* dataSet = nullptr) : dataSet_(dataSet) {}

  TSQLite3Query* DataSet() const { return dataSet_; }
  void SetDataSet(TSQLite3Query* dataSet) { dataSet_ = dataSet; }

  // (Re)opens the query and answers the fields of its rows: auto-increment keys
  // read-only and never written, date fields as the query's owner made them.
  // Secret fields (by name, without regard to case) are flagged Secret.
  std::vector<TField> OpenData(const QStringList& secretFields = {});
  // Appends up to count rows (all when count < 0) to rows; answers how many.
  // A query closed from outside (a disconnect) is reopened past the rows
  // already read.
  int GetRecords(int count, std::vector<std::unique_ptr<TCachedRecord>>& rows);
  // All rows of the query have been read.
  bool Eof() const { return eof_; }
  void CloseData();

  // From the query: the table the changes go to (empty for a join) and the key
  // columns that locate a row.
  QString TableName();
  QStringList KeyFields() const;

  // One change to apply. Values are the row's current values (insert, modify),
  // OldValues the values as read (modify, delete).
  struct TChange {
    TUpdateStatus Status = usUnmodified;
    const TRecordValues* Values = nullptr;
    const TRecordValues* OldValues = nullptr;
    bool Applied = false;
    QString Error;   // why the database rejected it
    QVariant NewKey; // insert: the key the database gave the row
  };
  // Applies the changes in one transaction of the connection, one bound statement
  // each: INSERT of the fields that have a value (never the auto-increment key),
  // UPDATE of the changed fields only, DELETE; both on the old key. A change that
  // fails or touches other than one row is undone and rejected; the rest commit.
  // Answers the number rejected. Nothing raises out of it: a failure of the
  // database itself (a full disk, an I/O error) rejects every change, and
  // none of them stays in the file.
  int ApplyUpdates(const std::vector<TField>& fields, std::vector<TChange>& changes);

private:
  // Identifiers in the statements a provider writes are double-quoted.
  static constexpr QChar QuoteChar = u'"';
  // Where an apply writes: the table and the indexes of its key fields.
  struct TApplyTarget {
    QString Table;
    std::vector<int> Keys;
  };
  // One change's own statement: its text and the values bound to it in
  // order. No text when there is nothing to write (the change is then
  // Applied) or it cannot be written (its Error says why).
  struct TRowStatement {
    QString SQL;
    QVariantList Values;
  };
  class TApplyStatements;

  int ApplyChanges(const std::vector<TField>& fields, std::vector<TChange>& changes);
  TRowStatement RowStatement(const TApplyTarget& target, const std::vector<TField>& fields, TChange& c) const;
  // Applies one change inside the apply's transaction under a savepoint of
  // its own, undone when it fails or touches other than one row; false when
  // SQLite ended the whole transaction.
  bool ApplyRow(TApplyStatements& statements, const std::vector<TField>& fields, TChange& c, const TRowStatement& s);

  TSQLite3Query* dataSet_ = nullptr;
  std::vector<TField> fields_;
  std::vector<int> secretIndexes_;
  TRecordValues scratch_;
  bool eof_ = true;
  qint64 read_ = 0;
};
