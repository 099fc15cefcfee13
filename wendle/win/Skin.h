// The skin component of the main form. The built-in look is ours (a fixed background colour for the
// form and the captions on it). A ".skn" file beside the program is accepted as the skin file; its
// format is not read, so the built-in look is applied with it as well.
#pragma once
#include <string>

#include "wendle/win/Form.h"

namespace wendle::ui {

class TSkinData : public TComponent {
 public:
  TSkinData(TComponent* owner, std::string name) : TComponent(owner, std::move(name)) {}
  ComponentClass Class() const override { return ComponentClass::SkinData; }
  std::string SkinFile;
  bool Active() const { return active_; }
  // Applies the look to the owning form (and every form passed later to ApplyTo).
  void Activate();
  void ApplyTo(TForm& form) const;
  static constexpr COLORREF kBuiltInBackground = RGB(0xEC, 0xE9, 0xD8);

 private:
  bool active_ = false;
};

// The program file's path with its extension replaced by ".skn" when that file exists, else empty.
std::string SkinFileBesideProgram();

}  // namespace wendle::ui
