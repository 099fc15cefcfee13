/*
 * Shows message boxes and file dialogs, or lets a hook answer in their place. Texts are converted
 * to UTF-16 for the wide Win32 calls, and a chosen path is converted back into FileName. The hooks
 * are shared by the whole program, and setting an empty one brings the real dialogs back.
 */
#include "wendle/win/Dialogs.h"

#include <commdlg.h>

#include <vector>

#include "wendle/win/Form.h"
#include "wendle/win/WinText.h"

namespace wendle::ui {

namespace {
MessageBoxHook g_message_box_hook;
FileDialogHook g_file_dialog_hook;

// GetActiveWindow sees only the calling thread's windows and gives null when none is active; then
// the main form is used, or no owner at all.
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
  return MessageBoxW(DialogOwner(), ToWide(text).c_str(), ToWide(caption).c_str(), style);
}

bool TFileDialog::Execute() {
  // The hook receives the dialog itself, so it can set FileName as a user's choice would.
  if (g_file_dialog_hook) return g_file_dialog_hook(*this);
  // The filter's "|" separators become NULs; the list ends with two NULs. Filter and title are texts
  // of the layer; file and folder names are paths in the system's ANSI code page.
  std::wstring filter = ToWide(Filter);
  for (wchar_t& c : filter) {
    if (c == L'|') c = L'\0';
  }
  filter.append(2, L'\0');
  const std::wstring title = ToWide(Title);
  const std::wstring initial_dir = ToWideFrom(CP_ACP, InitialDir);
  const std::wstring default_ext = ToWideFrom(CP_ACP, DefaultExt);
  std::vector<wchar_t> file(MAX_PATH * 4, L'\0');
  const std::wstring preset = ToWideFrom(CP_ACP, FileName);
  // copy() adds no terminator; the zeroed buffer and the limit of size - 1 guarantee one, cutting
  // a longer preset.
  preset.copy(file.data(), file.size() - 1);
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = DialogOwner();
  ofn.lpstrFilter = Filter.empty() ? nullptr : filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrInitialDir = InitialDir.empty() ? nullptr : initial_dir.c_str();
  ofn.lpstrTitle = Title.empty() ? nullptr : title.c_str();
  ofn.lpstrDefExt = DefaultExt.empty() ? nullptr : default_ext.c_str();
  ofn.Flags = OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_EXPLORER;
  const BOOL ok = IsSave() ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
  // Cancelling and a failed call both end here, with FileName unchanged.
  if (!ok) return false;
  FileName = FromWideTo(CP_ACP, file.data(), -1);
  return true;
}

}  // namespace wendle::ui
