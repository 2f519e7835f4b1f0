#pragma once
// A plain (unenciphered) database with one row, made through SQLite directly so
// that no part of the connection under test has touched it.
#include <QString>
#include <gtest/gtest.h>
#include <sqlite3.h>

inline void MakePlainFile(const QString& file)
{
  sqlite3* h = nullptr;
  ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &h), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(h, "create table t(a text); insert into t values('平文');", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(h);
}
