/*
 * Installs the built-in language table as a side effect of constructing a form, and holds the
 * firmware file filter text.
 */
#include "wendle/win/StrResource.h"

#include "wendle/lang/StrResourceData.h"
#include "wendle/win/StrRes.h"

namespace wendle {

// "固件升级包文件 (*.bin)" in GB2312.
const char kFirmwareFileFilter[] =
    "\xB9\xCC\xBC\xFE\xC9\xFD\xBC\xB6\xB0\xFC\xCE\xC4\xBC\xFE (*.bin)|*.bin";

TfrmStrRes::TfrmStrRes(ui::TComponent* owner) : ui::TForm(owner, "frmStrRes") {
  // Set before DoCreate, so the handler is in place when creation runs.
  OnCreate = [this](ui::TComponent* sender) { FormCreate(sender); };
  DoCreate();
}

void TfrmStrRes::FormCreate(ui::TComponent*) {
  language_code_ = kEditionLanguageCode;
  InstallLanguageTable(language_code_, reinterpret_cast<const char*>(kEditionLanguageTable), kEditionLanguageTableSize);
}

}  // namespace wendle
