/*
 * Swaps its own log into DataModule::LogFile and puts the previous pointer back on destruction.
 */
#include "TestLog.h"

#include "SharedState.h"
#include "TempProgramFolder.h"

TestLog::TestLog(const TempProgramFolder& folder) : log_(folder.File("Log")), saved_(DataModule::LogFile)
{
  DataModule::LogFile = &log_;
}

TestLog::~TestLog() { DataModule::LogFile = saved_; }
