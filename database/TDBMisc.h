#pragma once
// The web-template database "Database/Misc.db": the HTML templates of the five
// pages of the built-in web site, with the placeholders that the page
// generator fills in. Written once, when the file is created.
#include "TSqliteDataBase.h"

class TDBMisc : public TSqliteDataBase {
public:
  using TSqliteDataBase::TSqliteDataBase;

  // Creates DBVersion and WebPage (one transaction), then stores the version
  // row and the five templates (a second transaction). False when either list
  // fails or a built-in template is missing; the failure is in the log. A file
  // left by a failed creation is not usable: start-up must close and delete it.
  bool CreateTables();
  // The same with a data list of the caller's (tests: a list that fails part-way).
  bool CreateTables(const QStringList& dataList);

  // The stored template of a page of the "Default" set ("Default.htm", ...);
  // empty when there is none. The file name comes from a browser: it is bound,
  // never written into the statement. Takes the connection's lock.
  QString LoadTemplate(const QString& fileName);

  // The five pages in the order of their keys.
  static QStringList PageFileNames();
  // The built-in text of a page, lines ended by CR LF; empty for an unknown page.
  static QString BuiltInTemplate(const QString& fileName);
  // The four statements of the schema list, in order.
  static QStringList SchemaList();
  // The version row, stamped with the program clock's local time.
  static QString VersionRowSQL();
  // The version row and the five template rows in key order; false (the
  // missing pages named) when a built-in template cannot be read.
  static bool BuildDataList(QStringList& statements, QStringList& problems);
};
