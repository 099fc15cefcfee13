/*
 * Reads the account settings, handing each field's initial value to Read as the default for its
 * key.
 */
#include "wendle/app/Settings.h"

namespace wendle::app {

WendleSettings ReadSettings(const IniText& ini) {
  WendleSettings settings;
  settings.adminUser = ini.Read(kSettingsSection, "AdminUser", settings.adminUser);
  settings.presetPassword = ini.Read(kSettingsSection, "PresetPassword", settings.presetPassword);
  return settings;
}

}  // namespace wendle::app
