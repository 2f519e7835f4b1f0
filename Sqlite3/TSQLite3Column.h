#pragma once
// The description of one result column of a query dataset, filled from the
// prepared statement and the table's schema when the dataset opens.
#include <QString>

struct TSQLite3Column {
  QString Name;            // result column name as SQLite gives it
  int ColumnType = 3;      // 1 integer, 2 float, 3 text, 4 blob
  QString DeclaredType;    // empty for expressions
  QString OriginName;      // the table column behind the result column, empty for expressions
  QString TableName;       // its table
  QString DatabaseName;    // its schema ("main" for the main file)
  bool PrimaryKey = false; // the origin column is (part of) the table's primary key
  bool Unique = false;     // primary key, or member of a unique index of the table
  bool NotNull = false;    // declared NOT NULL (set only for columns that are not primary key)
};
