#pragma once
// Settings of the program read from its INI file ("Wendle.ini"): the camera's administrator
// account name and the password preset in the account dialog of families 4, 5 and 6.
#include <string>

#include "wendle/base/IniText.h"

namespace wendle::app {

struct WendleSettings {
  std::string adminUser = "admin";
  std::string presetPassword = "pelut";
};

constexpr const char* kSettingsFileName = "Wendle.ini";
constexpr const char* kSettingsSection = "Account";

// Values from section [Account], keys AdminUser and PresetPassword; missing keys keep the defaults.
WendleSettings ReadSettings(const IniText& ini);

}  // namespace wendle::app
