#pragma once
// The test driver of the scripted Wendle build (ScriptedWendle.cpp; the shipped program has none),
// for runs in the private test network, steered by environment variables (nothing happens without
// them):
//   WENDLE_TEST_LOG=file          after every timer tick the list is written to the file
//                                 ("tick N", "adapter <IP of the chosen adapter>", then one line per
//                                 entry: Mode TAB Name TAB IP TAB Mac; then per entry "device" TAB Family
//                                 TAB Mode TAB Name TAB IP TAB Mask TAB Gateway TAB HttpPort TAB Version
//                                 TAB Mac; then one line per Apply made so far: "applied" TAB Mac TAB
//                                 tick TAB "sent" or "kept")
//   WENDLE_TEST_SCREENSHOT=file   the window as a BMP file, at tick WENDLE_TEST_SCREENSHOT_TICK (3);
//   WENDLE_TEST_SCREENSHOT_END=f  and, at the same tick, with the list scrolled to its last entry
//   WENDLE_TEST_LAYOUT=file       at that tick too, where things are, for a test that reads the display:
//                                 "client SX SY W H" (the client area on the screen), "background X Y"
//                                 (a point of the form's own area), "inside NAME X Y" (a point of each
//                                 group box's own area), "text NAME X Y W H" (where each visible
//                                 label, the name edit and each tab show their text); all but the
//                                 first in the form's client coordinates
//   WENDLE_TEST_APPLY_MAC=mac     at tick WENDLE_TEST_APPLY_TICK (4) that device is selected, its name
//   WENDLE_TEST_APPLY_NAME=name   set and Apply pressed; the account dialog is answered with OK
//   WENDLE_TEST_APPLY_LIST=list   from WENDLE_TEST_APPLY_TICK on, one Apply a tick, in order: entries
//                                 "mac|name|port" separated by ";" (an empty name or port is left as
//                                 shown); an entry whose device is not listed at its tick waits
//   WENDLE_TEST_QUIT_TICK=n       the window closes at that tick
//   WENDLE_TEST_MESSAGES=file     message boxes are answered at once (OK, Yes) and appended to the
//                                 file as "caption|text" lines
//   WENDLE_TEST_UPGRADES=steps    upgrades, "TICK,MAC,KIND,PASSWORD,FILE" separated by ";": at the
//                                 tick that device is selected and Upgrade pressed; the account
//                                 dialog gets the password, and the file goes to the upgrade
//                                 dialog (KIND "system" or "web") or to the flash's file dialog;
//                                 an empty FILE leaves the real file dialog on the screen
#include <string>

#include "wendle/main/Main.h"

namespace wendle::main {

void StartTestDriver(TfrmMain& form);
void StopTestDriver();

// The window's client area with its controls as a 24-bit BMP file; false when it cannot be written.
bool SaveWindowBitmap(HWND window, const std::string& path);

}  // namespace wendle::main
