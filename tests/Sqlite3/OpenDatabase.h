#pragma once
// A keyed connection opened on a file of a fresh program folder, and the
// message of what a call raises, for the case-by-case suites of the
// connection and of the statements and tables over it.
#include "ESQLite3.h"
#include "TSQLite3DB.h"
#include "TempProgramFolder.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

// The message of the SQLite error a call raises, or "no error"; any other
// exception fails the test.
inline QString RaisedMessage(const std::function<void()>& f)
{
  try {
    f();
  } catch (const ESQLite3& e) {
    return e.Message();
  }
  return QStringLiteral("no error");
}

class OpenDatabaseTest : public ::testing::Test {
protected:
  std::unique_ptr<TSQLite3DB> OpenDB(const QString& name = "a.db", int busyTimeout = 1000)
  {
    auto db = TSQLite3DB::CreateForFile(folder.File(name), folder.Key(), busyTimeout);
    db->Open();
    return db;
  }
  TempProgramFolder folder;
};
