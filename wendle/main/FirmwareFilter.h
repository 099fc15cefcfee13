#pragma once
// The built-in filter of the two firmware file dialogs (the flash file of the main form and the
// upgrade dialog's file): firmware package files "*.bin". Its description is Chinese in both
// editions, in the GB2312 code page like the Chinese language table ("固件包文件").
namespace wendle::main {

constexpr const char kFirmwareFilter[] = "\xB9\xCC\xBC\xFE\xB0\xFC\xCE\xC4\xBC\xFE (*.bin)|*.bin";

}  // namespace wendle::main
