#pragma once
// Process-wide state of the data module: the program folder, the database
// objects, the log and a few switches. Start-up and the first-run set-up write
// it on the user-interface thread before the web server can start; everything
// else only reads it. Empty or zero until start-up fills it.
#include <QString>
#include <atomic>

class TLogFile;
class TDBMisc;
class TDBStandard;
class TDBVeltrano;
class TWebService;
class THttpServerLabs;

namespace DataModule {

inline QString AppPath;     // program folder, ending in "/"
inline QString TitleFormat; // subject initial and page caption go into its two %s
inline QString DBKey;       // the database key: a secret, never logged or shown
inline QString MiscDBFile;
inline QString StandardDBFile;
inline QString MainDBFile;

inline TLogFile* LogFile = nullptr;
inline TDBMisc* MiscDB = nullptr;
inline TDBStandard* StandardDB = nullptr;
inline TDBVeltrano* MainDB = nullptr;
inline TWebService* PageGenerator = nullptr; // the web site's page generator
inline THttpServerLabs* HttpServer = nullptr;

inline int SubjectID = 0;    // 0 not set up; 1 physics, 2 chemistry, 3 biology
inline int SchoolTypeID = 0; // 1..5 or 100; 0 not set up
inline int AdminStaffID = 0;
inline std::atomic<int> ConnectionCount{0}; // kept by the web server's connection handlers
inline bool AutoFinishPast = false;
inline bool SearchOnType = false;

} // namespace DataModule
