#pragma once
// The program's daily log for one test, written into the "Log/" folder of the
// test's program folder and installed as DataModule::LogFile for the life of
// this object. Declare it after the folder and before any database, so the
// databases are gone before the log is. TempProgramFolder::LogLines reads it.
#include "TLogFile.h"

class TempProgramFolder;

class TestLog {
public:
  explicit TestLog(const TempProgramFolder& folder);
  ~TestLog();
  TestLog(const TestLog&) = delete;
  TestLog& operator=(const TestLog&) = delete;

private:
  TLogFile log_;
  TLogFile* saved_;
};
