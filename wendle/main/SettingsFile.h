#pragma once
// Where the program's settings come from: "Wendle.ini" in the user's profile folder
// (%APPDATA%\Wendle\Wendle.ini) when it exists, otherwise the one beside the program.
#include <string>

#include "wendle/app/Settings.h"

namespace wendle::main {

std::string SettingsFilePath();
app::WendleSettings LoadSettingsFile();

}  // namespace wendle::main
