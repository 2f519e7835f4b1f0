#pragma once
// The database objects of the data module's shared state, read by nearly every
// page, dialog and web request. The data module owns the objects: these only
// point at them, from the start-up that opens them until the shutdown frees
// them (after the web server, whose threads read them). A restore or a clear
// reopens a database's connection and keeps its object, so the web server's
// threads read pointers that do not change while it runs. Nothing that reads
// them frees or replaces them; tests that run without a data module point
// them at databases of their own.
#include "SharedState.h"

class TDBMisc;
class TDBStandard;
class TDBVeltrano;

namespace DataModule {

inline TDBMisc* MiscDB = nullptr;
inline TDBStandard* StandardDB = nullptr;
inline TDBVeltrano* MainDB = nullptr;

} // namespace DataModule
