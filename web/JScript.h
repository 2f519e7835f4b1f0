#pragma once
// The site's browser script, which every page loads from
// "/Template/Default/inc": written into "Web/Template/Default/inc" under the
// program folder (GBK, lines ended by CR LF) when the server starts, and
// emptied when it stops and at shutdown, so the file holds the script exactly
// while the server runs.
#include <QString>

// The script's text as the program carries it.
QString ScriptText();
// The file's full name under the program folder.
QString ScriptFileName();
// Writes the script and one line end; throws std::runtime_error when the file
// cannot be written (the folder ships with the program).
void SaveScriptFile();
// Rewrites the file as an empty file; nothing when its folder is missing.
void ClearScriptFile();
