#pragma once
// Named entries that a test runs in a child process of its own (a copy that
// is killed, holds a lock, or shows a window on another display). The parent
// starts its own executable with --child=NAME; the test main then runs that
// entry instead of the tests and ends with the entry's exit code.
//
//   TEST_CHILD(HoldGuard) { ...; return 0; }
//   process.start(QCoreApplication::applicationFilePath(), ChildArguments("HoldGuard"));
#include <QStringList>

#include <functional>

using ChildEntry = std::function<int()>;

// Adds an entry under its name; true, so that it can run at static set-up.
bool RegisterChild(const char* name, ChildEntry entry);

// The arguments that start this executable as the named child.
QStringList ChildArguments(const char* name);

// The name after --child= in the arguments, or empty.
QString ChildNameOf(int argc, char** argv);

// Runs the named entry: its exit code, 1 when a check inside it failed, 2 when
// no entry has that name.
int RunChild(const QString& name);

#define TEST_CHILD(Name)                                                                                               \
  static int Name##ChildEntry();                                                                                       \
  [[maybe_unused]] static const bool Name##ChildRegistered = RegisterChild(#Name, Name##ChildEntry);                   \
  static int Name##ChildEntry()
