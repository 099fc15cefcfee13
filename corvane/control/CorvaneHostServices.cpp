// The platform services that the control's core asks for: event firing, name resolution, the
// camera-name conversions, local time, the shell, dialogs, the registry and files.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "corvane/control/CameraNameConversion.h"
#include "corvane/control/CameraNames.h"
#include "corvane/control/CorvaneCtrl.h"
#include "corvane/control/ResolvedPaths.h"

namespace corvane {

namespace {

// "A|b||" filters of the save and open dialogs, as the dialog's NUL-separated list.
std::string DialogFilter(const char* filter) {
  // Each bar becomes a NUL in place, so the string keeps its length: "A|b||" turns into A, NUL, b,
  // NUL, NUL.
  std::string out(filter);
  for (char& c : out)
    if (c == '|') c = '\0';
  // The dialog reads pairs until it meets an empty string, so two NULs are added to end the list
  // even when the filter has no trailing bars.
  out.push_back('\0');
  out.push_back('\0');
  return out;
}

}  // namespace

// Builds one VARIANT for each argument, in the same order, and owns them until the base class has
// delivered the event. While the freeze count is above zero the event is dropped, not queued for
// later.
void CCorvaneCtrl::FireEvent(int dispid, const std::vector<AutoValue>& args) {
  if (freezeCount_ > 0) return;  // the container asked for no events
  std::vector<VARIANT> variants(args.size());
  for (std::size_t i = 0; i < args.size(); ++i) {
    VARIANT& v = variants[i];
    VariantInit(&v);
    switch (args[i].type) {
      case AutoType::Short: V_VT(&v) = VT_I2; V_I2(&v) = static_cast<SHORT>(args[i].number); break;
      case AutoType::Long: V_VT(&v) = VT_I4; V_I4(&v) = args[i].number; break;
      // VARIANT_TRUE is -1, so a number such as 1 has to be mapped and not copied.
      case AutoType::Bool: V_VT(&v) = VT_BOOL; V_BOOL(&v) = args[i].number ? VARIANT_TRUE : VARIANT_FALSE; break;
      case AutoType::String: {
        std::string wideless = args[i].text;
        // This first call only measures. The length is passed explicitly, so embedded NULs survive
        // and no terminator is counted; empty text gives n = 0 and an empty BSTR.
        const int n = MultiByteToWideChar(CP_ACP, 0, wideless.data(), static_cast<int>(wideless.size()), nullptr, 0);
        V_VT(&v) = VT_BSTR;
        V_BSTR(&v) = SysAllocStringLen(nullptr, static_cast<UINT>(n));
        if (n > 0) MultiByteToWideChar(CP_ACP, 0, wideless.data(), static_cast<int>(wideless.size()), V_BSTR(&v), n);
        break;
      }
      // The variant stays VT_EMPTY, as VariantInit left it.
      case AutoType::Void: break;
    }
  }
  // Hold the control while the host runs: a sink may release it.
  LifeHold hold(*this);
  COleControl::FireEvent(dispid, variants);
  // Frees the BSTRs allocated above, which have to stay valid until the event call has returned.
  for (VARIANT& v : variants) VariantClear(&v);
}

// Takes the first IPv4 result and returns it in network byte order. The lookup blocks the calling
// thread, and on failure the address is left untouched.
bool CCorvaneCtrl::ResolveHost(const std::string& host, std::uint32_t& address) {
  addrinfo hints = {};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
  address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
  freeaddrinfo(found);
  return true;
}

std::string CCorvaneCtrl::DisplayCameraName(const char* field, std::size_t width) {
  // The namespace qualifier is needed: the plain name would find this member function first. The
  // same holds for StoreCameraName below.
  return corvane::DisplayCameraName(field, width, &utf82ansi_n);
}

bool CCorvaneCtrl::StoreCameraName(const std::string& text, std::uint8_t* field, std::size_t width) {
  return corvane::StoreCameraName(text, field, width, &ansi2utf8);
}

std::string CCorvaneCtrl::LocalTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm local = {};
  localtime_s(&local, &now);
  char text[32] = {};
  // Gives fourteen digits, year first and each part zero-padded, so comparing two such texts as
  // strings also compares their times.
  std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &local);
  return text;
}

void CCorvaneCtrl::OpenFolderInShell(const std::string& folder) {
  // A null verb asks the shell for the folder's default action.
  ShellExecuteA(ControlWindow(), nullptr, folder.c_str(), nullptr, nullptr, SW_SHOW);
}

bool CCorvaneCtrl::AskSaveFile(const char* defaultExtension, const std::string& suggestedName, const char* filter,
                               std::string& path) {
  char file[MAX_PATH] = {};
  // The buffer serves both ways: it offers the suggested name, cut to 259 characters if longer,
  // and receives the chosen path.
  std::snprintf(file, sizeof file, "%s", suggestedName.c_str());
  // Has to outlive the dialog call, because lpstrFilter points into this string.
  const std::string filters = DialogFilter(filter);
  OPENFILENAMEA dialog = {};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = ControlWindow();
  dialog.lpstrFilter = filters.c_str();
  dialog.lpstrFile = file;
  dialog.nMaxFile = sizeof file;
  dialog.lpstrDefExt = defaultExtension;
  // The process's current folder is the host's: the dialog leaves it alone.
  dialog.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR;
  // A cancel and a dialog error both end here, with the caller's path unchanged.
  if (!GetSaveFileNameA(&dialog)) return false;
  path = file;
  return true;
}

bool CCorvaneCtrl::AskOpenFile(const char* filter, std::string& path) {
  // The zeroed first character tells the dialog that there is no initial file name.
  char file[MAX_PATH] = {};
  const std::string filters = DialogFilter(filter);
  OPENFILENAMEA dialog = {};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = ControlWindow();  // owned by the control, so it goes with the control's window
  dialog.lpstrFilter = filters.c_str();
  dialog.lpstrFile = file;
  dialog.nMaxFile = sizeof file;
  dialog.Flags = OFN_NOCHANGEDIR;
  if (!GetOpenFileNameA(&dialog)) return false;
  path = file;
  return true;
}

// Returns 1 with the path set, 0 when no folder was chosen, and -1 when the chosen item has no
// file system path. The path changes only in the first case.
int CCorvaneCtrl::AskFolder(std::string& path) {
  BROWSEINFOA browse = {};
  browse.hwndOwner = ControlWindow();
  browse.ulFlags = BIF_RETURNONLYFSDIRS;
  LPITEMIDLIST chosen = SHBrowseForFolderA(&browse);
  if (!chosen) return 0;
  char folder[MAX_PATH] = {};
  const BOOL hasPath = SHGetPathFromIDListA(chosen, folder);
  // The shell allocated this item list and the caller has to free it; doing so before the check
  // covers both outcomes.
  CoTaskMemFree(chosen);
  if (!hasPath) return -1;
  path = folder;
  return 1;
}

bool CCorvaneCtrl::WindowAlive() { return ControlWindow() != nullptr && IsWindow(ControlWindow()); }

bool CCorvaneCtrl::WriteFolderKey(const char* keyName, const std::string& path) {
  const std::string keyPath = std::string("SOFTWARE\\Quarrendon\\Corvane\\") + keyName;
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                      nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  // The null name selects the key's default value. The size includes the terminator, as REG_SZ
  // requires: a path of 4 characters is written as 5 bytes.
  const LONG rc = RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                                 static_cast<DWORD>(path.size() + 1));
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

// Only a regular file is written: a device, pipe or folder of that name is left alone.
bool CCorvaneCtrl::WriteWholeFile(const std::string& path, const std::string& bytes) {
  ++PathFileSystemCalls();
  // OPEN_ALWAYS keeps existing content, so the checks below can run before anything is cut;
  // CREATE_ALWAYS would empty the file first. Share mode 0 keeps other opens out meanwhile.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info = {};
  // The order matters: SetEndOfFile comes last, so it runs only on a disk file that is not a
  // folder. The file pointer is still at 0, so it cuts the old content to nothing.
  bool ok = GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
            !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && SetEndOfFile(file);
  DWORD written = 0;
  ok = ok && WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
       written == bytes.size() && FlushFileBuffers(file);
  // CloseHandle stands first so that the handle is closed even when an earlier step failed.
  return CloseHandle(file) && ok;
}

}  // namespace corvane
