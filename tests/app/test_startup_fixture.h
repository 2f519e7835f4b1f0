#pragma once
// What the start-up tests share: a program folder, the scripted dialogs, a
// standard database made once per test run and copied into each folder, and a
// start-up run with the first-run dialog answered by the test.
#include "ChildProcess.h"
#include "DataModule.h"
#include "ScriptedDialogService.h"
#include "ShowModal.h"
#include "TDBStandard.h"
#include "TempProgramFolder.h"
#include "TfrmInit.h"
#include "TfrmMain.h"
#include "WebSharedState.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace startup_test {

// The catalogue as far as its data files are there, built once.
struct TStandardTemplate {
  QString file;
  QString key;
  bool complete = false;
  QStringList problems;
};

inline const TStandardTemplate& StandardTemplate()
{
  static QTemporaryDir dir;
  static TStandardTemplate made = [] {
    TStandardTemplate t;
    t.key = TempProgramFolder::RandomKey();
    t.file = dir.path() + QStringLiteral("/Standard.db");
    QStringList data;
    t.complete = TDBStandard::BuildDataList(data, t.problems);
    TDBStandard db(t.file, t.key, QStringLiteral("MutexStandard"), 1000);
    db.CreateTables(data);
    return t;
  }();
  return made;
}

// Whether every catalogue data file is there and sound; the failure names the
// files, so a test that copies the catalogue fails instead of passing on part of it.
inline ::testing::AssertionResult CatalogueComplete()
{
  if (StandardTemplate().complete)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "catalogue data incomplete: "
                                       << StandardTemplate().problems.join("; ").toStdString();
}

inline void WriteFile(const QString& name, const QByteArray& content)
{
  QFile file(name);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << name.toStdString();
  file.write(content);
}

inline QByteArray ReadFile(const QString& name)
{
  QFile file(name);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file of the database folder that a start makes only on its way to the
// real name.
inline QStringList Leftovers(const QString& folder)
{
  return QDir(folder + "Database")
      .entryList({"*.part", "*.part-journal", "*.enc-tmp"}, QDir::Files | QDir::Hidden | QDir::System);
}

// Starts this test program as the named child, with the environment's
// variables set as given and its two outputs merged.
inline void StartTestChild(QProcess& child, const char* name, const QList<QPair<const char*, QString>>& variables)
{
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const auto& [variable, value] : variables)
    env.insert(QString::fromLatin1(variable), value);
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), ChildArguments(name));
}

// The program on a folder, in a child process: its data module and its
// window, started (every port free), with scripted dialogs.
struct TChildProgram {
  explicit TChildProgram(const QString& folder)
  {
    dm.SetAppPath(folder);
    dm.PortCheck = [](int) { return true; };
    window = std::make_unique<TfrmMain>(&dm);
    started = window->FormCreate();
  }
  ScriptedDialogService dialogs;
  TdmMain dm;
  std::unique_ptr<TfrmMain> window;
  bool started = false;
};

// The first-run dialog's answers and what the test saw of it.
struct TInitAnswer {
  int schoolTypeIndex = -1; // -1 keeps the dialog's selection
  int subjectIndex = -1;
  int shown = 0;
};

class StartupTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    qunsetenv("VELTRANO_DB_KEY");
    Modal::SetHook([this](QDialog& dialog) {
      if (auto* init = qobject_cast<TfrmInit*>(&dialog)) {
        ++answer.shown;
        if (answer.schoolTypeIndex >= 0)
          init->selSchoolType->setCurrentIndex(answer.schoolTypeIndex);
        if (answer.subjectIndex >= 0)
          init->selSubject->setCurrentIndex(answer.subjectIndex);
        init->btnOK->click();
        return init->result();
      }
      ADD_FAILURE() << "unexpected modal dialog " << dialog.objectName().toStdString();
      return 0;
    });
  }

  void TearDown() override
  {
    window.reset();
    dm.reset();
    Modal::SetHook({});
    qunsetenv("VELTRANO_DB_KEY");
  }

  QString Path(const QString& relative) const { return folder.File(relative); }

  // The standard database of the template, with its key as the folder's key file.
  void UseStandardTemplate()
  {
    const TStandardTemplate& t = StandardTemplate();
    QDir(folder.Path()).mkpath(QStringLiteral("Database"));
    WriteFile(Path(QStringLiteral("Database/db.key")), t.key.toLatin1());
    QFile::setPermissions(Path(QStringLiteral("Database/db.key")), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile::remove(Path(QStringLiteral("Database/Standard.db")));
    ASSERT_TRUE(QFile::copy(t.file, Path(QStringLiteral("Database/Standard.db"))));
    QFile::setPermissions(Path(QStringLiteral("Database/Standard.db")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  }

  // A fresh data module and main window over the folder; the start-up runs.
  bool Start()
  {
    window.reset();
    dm.reset();
    dm = std::make_unique<TdmMain>();
    dm->SetAppPath(folder.Path());
    dm->PortCheck = [this](int port) {
      checkedPorts << port;
      return !busyPorts.contains(port);
    };
    placedFiles.clear();
    dm->StepHook = [this](const QString& step) {
      if (step.startsWith(QStringLiteral("Placed:")))
        placedFiles << Path(QStringLiteral("Database/") + step.mid(7));
    };
    if (checkAhead)
      dm->CheckFilesAhead();
    if (afterChecksAhead)
      afterChecksAhead();
    window = std::make_unique<TfrmMain>(dm.get());
    return window->FormCreate();
  }

  // A folder that has been through one whole start (a senior school,
  // chemistry), its window closed and its data module gone.
  void StartOnceAndClose()
  {
    UseStandardTemplate();
    answer.subjectIndex = 1;
    ASSERT_TRUE(Start());
    CloseWindow();
    window.reset();
    dm.reset();
  }

  // The orderly end: the window closes, the shutdown saves.
  void CloseWindow()
  {
    ASSERT_TRUE(window);
    window->close();
  }

  // Whether a start checks its files before its window is made, as the program does.
  bool checkAhead = false;
  // Runs between those checks and the start-up, as a change to the folder would.
  std::function<void()> afterChecksAhead;
  TempProgramFolder folder;
  ScriptedDialogService dialogs;
  TInitAnswer answer;
  QSet<int> busyPorts;
  QList<int> checkedPorts;
  // The database files the last start made and put in place, in that order.
  QStringList placedFiles;
  std::unique_ptr<TdmMain> dm;
  std::unique_ptr<TfrmMain> window;
};

} // namespace startup_test
