#pragma once
// The built-in filter of the two firmware file dialogs (the flash file of the main form and the
// upgrade dialog's file): firmware package files "*.bin". Each edition's language table replaces it
// with its own text ("OpenDialog1.Filter" of both forms), the Chinese one in its code page, so that
// the description shows in the edition's language on any system.
namespace wendle::main {

constexpr const char kFirmwareFilter[] = "Firmware package files (*.bin)|*.bin";

}  // namespace wendle::main
