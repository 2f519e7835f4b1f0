#pragma once
// The database objects of the data module's shared state: made by start-up,
// freed only by the shutdown, read by nearly every page, dialog and web
// request. Empty until start-up fills them; the web server's threads read them
// only while they do not change.
#include "SharedState.h"

class TDBMisc;
class TDBStandard;
class TDBVeltrano;

namespace DataModule {

inline TDBMisc* MiscDB = nullptr;
inline TDBStandard* StandardDB = nullptr;
inline TDBVeltrano* MainDB = nullptr;

} // namespace DataModule
