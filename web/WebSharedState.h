#pragma once
// The web objects of the data module's shared state: the page generator the
// server answers with and the server the main window starts and stops. The
// data module owns both: these only point at them, from the start-up that
// makes them until the shutdown frees them (the server first, then the page
// generator, both before the databases); empty outside that time.
#include "DatabaseSharedState.h"

class TWebService;
class THttpServerLabs;

namespace DataModule {

inline TWebService* PageGenerator = nullptr; // the web site's page generator
inline THttpServerLabs* HttpServer = nullptr;

} // namespace DataModule
