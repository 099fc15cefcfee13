#include "wendle/win/Dialogs.h"

#include <commdlg.h>

#include <vector>

#include "wendle/win/Form.h"

namespace wendle::ui {

namespace {
MessageBoxHook g_message_box_hook;
FileDialogHook g_file_dialog_hook;

HWND DialogOwner() {
  HWND active = GetActiveWindow();
  if (active) return active;
  TForm* main = Application().MainForm();
  return main ? main->Handle() : nullptr;
}
}  // namespace

void SetMessageBoxHook(MessageBoxHook hook) { g_message_box_hook = std::move(hook); }
void SetFileDialogHook(FileDialogHook hook) { g_file_dialog_hook = std::move(hook); }

int ShowMessageBox(const std::string& text, const std::string& caption, unsigned style) {
  if (g_message_box_hook) return g_message_box_hook(text, caption, style);
  return MessageBoxA(DialogOwner(), text.c_str(), caption.c_str(), style);
}

bool TFileDialog::Execute() {
  if (g_file_dialog_hook) return g_file_dialog_hook(*this);
  // The filter's "|" separators become NULs; the list ends with two NULs.
  std::string filter = Filter;
  for (char& c : filter) {
    if (c == '|') c = '\0';
  }
  filter.append(2, '\0');
  std::vector<char> file(MAX_PATH * 4, '\0');
  FileName.copy(file.data(), file.size() - 1);
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = DialogOwner();
  ofn.lpstrFilter = Filter.empty() ? nullptr : filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrInitialDir = InitialDir.empty() ? nullptr : InitialDir.c_str();
  ofn.lpstrTitle = Title.empty() ? nullptr : Title.c_str();
  ofn.lpstrDefExt = DefaultExt.empty() ? nullptr : DefaultExt.c_str();
  ofn.Flags = OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_EXPLORER;
  const BOOL ok = IsSave() ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
  if (!ok) return false;
  FileName = file.data();
  return true;
}

}  // namespace wendle::ui
