#pragma once
// The web site a bench serves: the template and main databases of a fresh
// program folder (the main one seeded by the bench before any page is made),
// the page generator and the server on a free loopback port, all in the data
// module's shared state for the run.
#include "TDBMisc.h"
#include "TDBVeltrano.h"
#include "THttpServerLabs.h"
#include "TWebService.h"
#include "TempProgramFolder.h"
#include "WebSharedState.h"

#include <cstdio>
#include <functional>
#include <memory>

class TBenchWebSite {
public:
  explicit TBenchWebSite(TempProgramFolder& folder, const std::function<void(TDBVeltrano&)>& seed = {})
      : misc_(folder.File("Database/Misc.db"), folder.Key(), "MutexMisc", 1000),
        main_(folder.File("Database/Veltrano.db"), folder.Key())
  {
    misc_.CreateTables();
    main_.CreateTables();
    DataModule::MiscDB = &misc_;
    DataModule::MainDB = &main_;
    DataModule::SubjectID = 1;
    DataModule::SchoolTypeID = 2;
    if (seed)
      seed(main_);
    pages_ = std::make_unique<TWebService>("Default");
    DataModule::PageGenerator = pages_.get();
  }
  TBenchWebSite(const TBenchWebSite&) = delete;
  TBenchWebSite& operator=(const TBenchWebSite&) = delete;

  // The port it listens on, or 0 (said on the error stream) when it could not start.
  int Start()
  {
    server_.SetBinding("127.0.0.1", 0, 3600000);
    if (!server_.Start()) {
      std::fprintf(stderr, "the server did not start\n");
      return 0;
    }
    return server_.ActiveBindings().value(0).section(':', -1).toInt();
  }

  THttpServerLabs& Server() { return server_; }
  TDBVeltrano& Main() { return main_; }

private:
  TDBMisc misc_;
  TDBVeltrano main_;
  std::unique_ptr<TWebService> pages_;
  THttpServerLabs server_{true};
};
