#pragma once
// The standard database "Database/Standard.db": the built-in catalogue of
// category trees, instruments and chemicals, textbooks, topics and textbook
// experiments for junior and senior secondary physics, chemistry and biology.
// Written once, when the file is created; only read afterwards (by the user
// interface and by the web server's threads).
#include "TSqliteDataBase.h"
#include "WebRecords.h"

#include <vector>

class TDBStandard : public TSqliteDataBase {
public:
  using TSqliteDataBase::TSqliteDataBase;

  // Creates the twelve tables (schema list, one transaction), then writes the
  // version row and the whole catalogue (data list, a second transaction).
  // False when the catalogue data cannot be read or either list fails; the
  // failure is in the log. A file left by a failed creation is not usable:
  // start-up must close and delete it, so that the next start creates it anew.
  bool CreateTables();
  // The same with a data list of the caller's (tests: a list that fails part-way).
  bool CreateTables(const QStringList& dataList);

  // The name of a category of the current subject (DataModule::SubjectID)
  // after its ancestors' names, root first, joined by "┄"; empty for an
  // unknown key or subject. Takes the connection's lock.
  QString GetCategoryPath(int CategoryID);

  // The instrument categories of the current subject under ParentID (0: the
  // top ones), by number and key; none for an unknown subject.
  std::vector<TWebCategoryRow> InstrumentCategories(int ParentID);

  // The catalogue rows that a main database of a school type and subject is
  // seeded with: the textbooks of its stages and subject, their topics, the
  // subject's instruments and chemicals of its stages and the subject's
  // experiments of its terms (every experiment for a school type without
  // terms of its own). The columns come in the order the main database's
  // table takes them, the keys first; the rows in the catalogue's order. Null
  // when the query fails (logged) or the subject is unknown. Unlocked.
  enum class TCatalogueTable { Book, Topic, Instrument, Experiment };
  std::unique_ptr<TSQLiteTable> CatalogueRows(TCatalogueTable Table, int SchoolTypeID, int SubjectID);

  // The twenty-four statements of the schema list, in order.
  static QStringList SchemaList();
  // The version row statement, stamped with the program clock's local time.
  static QString VersionRowSQL();
  // The version row followed by the catalogue in build order; false (problems
  // named) when a data file is missing or malformed.
  static bool BuildDataList(QStringList& statements, QStringList& problems);

private:
  void PrependCategoryAncestors(const QString& table, qint64 parent, QString& text);
};
