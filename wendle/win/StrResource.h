// TfrmStrRes: the hidden carrier form of the language table. Its creation installs the table of this
// edition (carried inside the program) as the language table of the run; it is never shown.
#pragma once
#include <string>

#include "wendle/win/Form.h"

namespace wendle {

class TfrmStrRes : public ui::TForm {
 public:
  explicit TfrmStrRes(ui::TComponent* owner);
  const std::string& LanguageCode() const { return language_code_; }
  void FormCreate(ui::TComponent* sender);

 private:
  std::string language_code_;
};

// The description of firmware package files with the pattern "*.bin", kept in Chinese (GB2312) in both
// editions, for the firmware file dialogs.
extern const char kFirmwareFileFilter[];

}  // namespace wendle
