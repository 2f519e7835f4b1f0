#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

const QString ChildOption = QStringLiteral("--child=");

// Filled at static set-up, before main runs.
std::map<std::string, ChildEntry>& Entries()
{
  static std::map<std::string, ChildEntry> entries;
  return entries;
}

} // namespace

bool RegisterChild(const char* name, ChildEntry entry)
{
  Entries()[name] = std::move(entry);
  return true;
}

QStringList ChildArguments(const char* name) { return {ChildOption + QString::fromLatin1(name)}; }

QString ChildNameOf(int argc, char** argv)
{
  for (int i = 1; i < argc; ++i) {
    const QString argument = QString::fromLocal8Bit(argv[i]);
    if (argument.startsWith(ChildOption))
      return argument.mid(ChildOption.size());
  }
  return {};
}

int RunChild(const QString& name)
{
  const auto entry = Entries().find(name.toStdString());
  if (entry == Entries().end()) {
    std::fprintf(stderr, "no child entry named %s\n", name.toLocal8Bit().constData());
    return 2;
  }
  const int code = entry->second();
  std::fflush(stdout);
  // A check that failed inside the entry is written out by gtest; the parent
  // learns of it from the exit code.
  if (::testing::UnitTest::GetInstance()->ad_hoc_test_result().Failed())
    return code == 0 ? 1 : code;
  return code;
}
