// File dialogs and message boxes, each with a hook through which tests answer them.
#pragma once
#include <functional>
#include <string>

#include "wendle/win/Component.h"

namespace wendle::ui {

class TFileDialog : public TComponent {
 public:
  // Filter in the "Description|*.ext|Description|*.ext" form. Filter and Title are texts of the
  // layer (WinText.h); FileName, DefaultExt and InitialDir are paths in the system's ANSI code page.
  std::string Filter;
  std::string FileName;
  std::string DefaultExt;
  std::string InitialDir;
  std::string Title;
  // Shows the dialog; true and FileName when the user chose a file.
  bool Execute();
  virtual bool IsSave() const = 0;

 protected:
  using TComponent::TComponent;
};

class TOpenDialog : public TFileDialog {
 public:
  TOpenDialog(TComponent* owner, std::string name) : TFileDialog(owner, std::move(name)) {}
  ComponentClass Class() const override { return ComponentClass::OpenDialog; }
  bool IsSave() const override { return false; }
};

class TSaveDialog : public TFileDialog {
 public:
  TSaveDialog(TComponent* owner, std::string name) : TFileDialog(owner, std::move(name)) {}
  ComponentClass Class() const override { return ComponentClass::SaveDialog; }
  bool IsSave() const override { return true; }
};

// A modal message box owned by the application's active form; returns the answer (IDOK, IDYES...).
int ShowMessageBox(const std::string& text, const std::string& caption, unsigned style);

// Test hooks: when set, they answer instead of the real dialog.
using MessageBoxHook = std::function<int(const std::string& text, const std::string& caption, unsigned style)>;
void SetMessageBoxHook(MessageBoxHook hook);
using FileDialogHook = std::function<bool(TFileDialog& dialog)>;
void SetFileDialogHook(FileDialogHook hook);

}  // namespace wendle::ui
