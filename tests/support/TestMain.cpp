// One main for every test executable: a QApplication on the offscreen platform
// (widget tests need it, the rest do not mind), then GoogleTest, or with
// --child=NAME the named child entry alone (see ChildProcess.h). Each run gets
// a runtime folder of its own, so nothing it makes there meets another run.
#include "ChildProcess.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir runtime(QDir::tempPath() + "/veltrano-test-runtime-XXXXXX");
  if (runtime.isValid()) {
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
  }
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  const QString child = ChildNameOf(argc, argv);
  if (!child.isEmpty())
    return RunChild(child);
  return RUN_ALL_TESTS();
}
