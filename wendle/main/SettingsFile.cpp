/*
 * Chooses the settings file's path and parses the whole file, with default-constructed settings
 * when it cannot be opened.
 */
#include "wendle/main/SettingsFile.h"

#include <windows.h>

#include <fstream>
#include <sstream>

#include "wendle/win/Tools.h"

namespace wendle::main {

namespace {

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

std::string SettingsFilePath() {
  char profile[MAX_PATH] = {};
  const DWORD n = GetEnvironmentVariableA("APPDATA", profile, MAX_PATH);
  // On success n is the length without the terminator. 0 means no value, and MAX_PATH or more is
  // the size a longer value needs; both lead to the program's folder.
  if (n > 0 && n < MAX_PATH) {
    const std::string inProfile = std::string(profile) + "\\Wendle\\" + app::kSettingsFileName;
    if (Exists(inProfile)) return inProfile;
  }
  return TTools::AppPath() + app::kSettingsFileName;
}

app::WendleSettings LoadSettingsFile() {
  std::ifstream file(SettingsFilePath(), std::ios::binary);
  if (!file) return app::WendleSettings{};
  std::ostringstream text;
  text << file.rdbuf();
  const std::string data = text.str();
  return app::ReadSettings(IniText(data.data(), data.size()));
}

}  // namespace wendle::main
