/*
 * Gives forms the built-in background once the skin is active, and looks for a skin file beside
 * the program.
 */
#include "wendle/win/Skin.h"

#include "wendle/base/FileNames.h"
#include "wendle/win/Tools.h"

namespace wendle::ui {

void TSkinData::Activate() {
  active_ = true;
  if (Owner() && Owner()->Class() == ComponentClass::Form) ApplyTo(*static_cast<TForm*>(Owner()));
}

void TSkinData::ApplyTo(TForm& form) const {
  // Before Activate this does nothing, so the form keeps its colour.
  if (active_) form.SetSkinColor(kBuiltInBackground);
}

std::string SkinFileBesideProgram() {
  const std::string path = ChangeFileExt(TTools::ModulePath(), ".skn");
  const DWORD attr = GetFileAttributesA(path.c_str());
  return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY) ? path : std::string();
}

}  // namespace wendle::ui
