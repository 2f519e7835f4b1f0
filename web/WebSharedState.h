#pragma once
// The web objects of the data module's shared state: the page generator the
// server answers with and the server the main window starts and stops. Made by
// start-up, freed only by the shutdown; empty until then.
#include "DatabaseSharedState.h"

class TWebService;
class THttpServerLabs;

namespace DataModule {

inline TWebService* PageGenerator = nullptr; // the web site's page generator
inline THttpServerLabs* HttpServer = nullptr;

} // namespace DataModule
