#pragma once
// A driver for runs in the private test network, steered by environment variables (nothing
// happens without them):
//   WENDLE_TEST_LOG=file          after every timer tick the list is written to the file
//                                 ("tick N", "adapter <IP of the chosen adapter>", then one line per
//                                 entry: Mode TAB Name TAB IP TAB Mac)
//   WENDLE_TEST_SCREENSHOT=file   the window as a BMP file, at tick WENDLE_TEST_SCREENSHOT_TICK (3)
//   WENDLE_TEST_APPLY_MAC=mac     at tick WENDLE_TEST_APPLY_TICK (4) that device is selected, its name
//   WENDLE_TEST_APPLY_NAME=name   set and Apply pressed; the account dialog is answered with OK
//   WENDLE_TEST_QUIT_TICK=n       the window closes at that tick
//   WENDLE_TEST_MESSAGES=file     message boxes are answered at once (OK, Yes) and appended to the
//                                 file as "caption|text" lines
//   WENDLE_TEST_UPGRADES=steps    upgrades, "TICK,MAC,KIND,PASSWORD,FILE" separated by ";": at the
//                                 tick that device is selected and Upgrade pressed; the account
//                                 dialog gets the password, and the file goes to the upgrade
//                                 dialog (KIND "system" or "web") or to the flash's file dialog
#include <string>

#include "wendle/main/Main.h"

namespace wendle::main {

void StartTestDriver(TfrmMain& form);
void StopTestDriver();

// The window's client area with its controls as a 24-bit BMP file; false when it cannot be written.
bool SaveWindowBitmap(HWND window, const std::string& path);

}  // namespace wendle::main
