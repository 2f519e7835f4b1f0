#pragma once
// A program folder with the three databases, the page generator and, on
// request, the real server on a free loopback port.
#include "Clock.h"
#include "GbkCodec.h"
#include "HttpProbe.h"
#include "JScript.h"
#include "TDBMisc.h"
#include "THttpServerLabs.h"
#include "TWebService.h"
#include "TempProgramFolder.h"
#include "TestLog.h"
#include "WebSeed.h"
#include "WebSharedState.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

class WebTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    QDir(folder.Path()).mkpath(QStringLiteral("Web/Template/Default"));
    misc = std::make_unique<TDBMisc>(folder.File("Database/Misc.db"), folder.Key(), "MutexMisc", 1000);
    ASSERT_TRUE(misc->CreateTables());
    main = std::make_unique<TDBVeltrano>(folder.File("Database/Veltrano.db"), folder.Key());
    main->CreateTables();
    standard = std::make_unique<TDBStandard>(folder.File("Database/Standard.db"), folder.Key(), "MutexStandard", 1000);
    DataModule::MiscDB = misc.get();
    DataModule::MainDB = main.get();
    DataModule::StandardDB = standard.get();
    savedSubject_ = DataModule::SubjectID;
    savedSchoolType_ = DataModule::SchoolTypeID;
    DataModule::SubjectID = 1;
    DataModule::SchoolTypeID = 2;
    Clock::SetFixed(QDateTime(web_seed::Today, QTime(10, 0)));
    pages = std::make_unique<TWebService>(QStringLiteral("Default"));
    DataModule::PageGenerator = pages.get();
  }

  void TearDown() override
  {
    server.reset();
    DataModule::PageGenerator = nullptr;
    pages.reset();
    DataModule::MiscDB = nullptr;
    DataModule::MainDB = nullptr;
    DataModule::StandardDB = nullptr;
    standard.reset();
    main.reset();
    misc.reset();
    DataModule::SubjectID = savedSubject_;
    DataModule::SchoolTypeID = savedSchoolType_;
    Clock::Reset();
  }

  // The pages as a start of the server prepares them, without a server.
  void LoadPages()
  {
    pages->ResetTemplate();
    pages->LoadPages();
  }

  // The server on a free loopback port; probe points at it.
  void StartServer(bool countConnections = true) { StartServerOf<THttpServerLabs>(countConnections); }
  // The same with a server of the test's own kind (one that watches its
  // handler); it replaces the running one. `configure` sets it up before it
  // starts.
  template <class Server>
  Server* StartServerOf(bool countConnections = true, const std::function<void(Server&)>& configure = {})
  {
    auto own = std::make_unique<Server>(countConnections);
    Server* started = own.get();
    server = std::move(own);
    if (configure)
      configure(*started);
    server->SetBinding(QStringLiteral("127.0.0.1"), 0, 60000);
    EXPECT_TRUE(server->Start());
    const QStringList bound = server->ActiveBindings();
    EXPECT_EQ(bound.size(), 1);
    probe.Port = bound.value(0).section(':', -1).toInt();
    EXPECT_GT(probe.Port, 0);
    return started;
  }

  static QString Text(const QByteArray& gbk) { return Gbk::Decode(gbk); }

  QByteArray ReadFile(const QString& relative) const
  {
    QFile f(folder.File(relative));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
  void WriteFile(const QString& relative, const QByteArray& bytes) const
  {
    QDir().mkpath(QFileInfo(folder.File(relative)).absolutePath());
    QFile f(folder.File(relative));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }

  TempProgramFolder folder;
  TestLog log{folder};
  std::unique_ptr<TDBMisc> misc;
  std::unique_ptr<TDBVeltrano> main;
  std::unique_ptr<TDBStandard> standard;
  std::unique_ptr<TWebService> pages;
  std::unique_ptr<THttpServerLabs> server;
  THttpProbe probe;

private:
  int savedSubject_ = 0;
  int savedSchoolType_ = 0;
};
