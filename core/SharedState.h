#pragma once
// Process-wide state of the data module: the program folder, the log and a few
// switches. Start-up and the first-run set-up write it on the user-interface
// thread before the web server can start; everything else only reads it, but
// for the administrator, which the arrangement dialog and page look up again
// on the same thread while it is 0. The subject and the school type change
// again with a restore or a clear while the web server's threads may read them
// for a page, so those two are atomic. Empty or zero until start-up fills it.
// The log is the data module's: LogFile only points at it, from the start-up
// until the shutdown frees it last. The layers above declare their own shared
// objects in the same namespace (the databases in DatabaseSharedState.h, the
// web objects in WebSharedState.h).
#include <QString>
#include <atomic>

class TLogFile;

namespace DataModule {

inline QString AppPath;     // program folder, ending in "/"
inline QString TitleFormat; // subject initial and page caption go into its two %s
inline QString DBKey;       // the database key: a secret, never logged or shown
inline QString MiscDBFile;
inline QString StandardDBFile;
inline QString MainDBFile;

inline TLogFile* LogFile = nullptr;

inline std::atomic<int> SubjectID{0};    // 0 not set up; 1 physics, 2 chemistry, 3 biology
inline std::atomic<int> SchoolTypeID{0}; // 1..5 or 100; 0 not set up
inline int AdminStaffID = 0;
inline std::atomic<int> ConnectionCount{0}; // kept by the web server's connection handlers
inline bool AutoFinishPast = false;
inline bool SearchOnType = false;

} // namespace DataModule
