// The main form's web addresses, dynamic-DNS check, export and hidden command.
#include <memory>

#include "wendle/app/DeviceExport.h"
#include "wendle/app/WebAddress.h"
#include "wendle/families/CommaTextFamilies.h"
#include "wendle/main/Main.h"
#include "wendle/win/Shell.h"
#include "wendle/win/StrRes.h"
#include "wendle/win/Tools.h"
#include "wendle/win/WinText.h"

namespace wendle::main {

using namespace wendle::ui;

namespace {

// The check's services on the main form: WinInet for the requests, the language table and message
// boxes for what is shown.
class TDdnsServices : public app::IDdnsServices {
 public:
  explicit TDdnsServices(const TMainOptions& options) : options_(options) {}
  bool HttpGet(const std::string& url, std::string& answer, unsigned timeoutMs) override {
    return TTools::HttpGet(options_.urlRewrite ? options_.urlRewrite(url) : url, answer, timeoutMs);
  }
  std::string ResString(const std::string& id) override { return GetResString(id); }
  void ShowText(const std::string& text, const std::string& captionId, unsigned style) override {
    ShowMessageBox(text, GetResString(captionId), style);
  }
  int ShowResMessage(const std::string& textId, const std::string& captionId, unsigned style) override {
    return wendle::ShowResMessage(textId, captionId, style);
  }
  void SetBusy(bool busy) override { Application().SetBusyCursor(busy); }

 private:
  const TMainOptions& options_;
};

// The system's text for an error code, as a text of the forms.
std::string SystemErrorText(DWORD code) {
  wchar_t words[512] = {};
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, words,
                                 sizeof words / sizeof words[0], nullptr);
  std::string text = FromWide(words, static_cast<int>(n));
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text.empty() ? "Error " + std::to_string(code) : text;
}

// Writes the bytes to the file, replacing it; false with the system's error code.
bool WriteFileReplacing(const std::string& path, const std::string& bytes, DWORD* error) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = GetLastError();
    return false;
  }
  DWORD written = 0;
  const BOOL ok = bytes.empty() || WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  *error = ok ? 0 : GetLastError();
  CloseHandle(file);
  return ok && written == bytes.size();
}

}  // namespace

void TfrmMain::OpenAddress(const std::string& address) {
  // Only an address of our own making with a plain host part reaches the shell: a text from the
  // network can never become part of what the shell runs.
  if (address.empty() || !app::IsOpenableWebAddress(address)) return;
  ShellOpen(address);
}

void TfrmMain::spbOpenClick(TComponent*) { OpenAddress(edUrl->Text()); }

void TfrmMain::spbOpenOuterUrlClick(TComponent*) { OpenAddress(edOuterUrl->Text()); }

void TfrmMain::spbCheckOuterUrlClick(TComponent*) {
  TDdnsServices services(options_);
  app::CheckDdnsAccount(SelectedDevice(), services, options_.ddnsTimeoutMs);
}

void TfrmMain::btnExportClick(TComponent*) {
  SaveDialog1->FileName = app::kExportFileName;
  if (!SaveDialog1->Execute()) return;
  std::vector<const TDevInfo*> entries;
  for (int i = 0; i < ListView->ItemCount(); ++i) entries.push_back(static_cast<const TDevInfo*>(ListView->Item(i)->Data));
  DWORD error = 0;
  if (!WriteFileReplacing(SaveDialog1->FileName, app::ExportText(entries), &error))
    ShowMessageBox(SystemErrorText(error), Application().Title, MB_ICONERROR);
}

void TfrmMain::FormShortCut(TComponent*, int key, TShiftState shift, bool&) {
  constexpr int kKeyD = 68;
  if (!shift.ctrl || !shift.alt || !shift.shift || key != kKeyD) return;
  const TDevInfo* selected = SelectedDevice();
  if (!selected) return;
  const std::string mac = selected->Mac;
  bool sent = false;
  if (selected->Family == kFamilyImagia) {
    IDatagramSocket* socket = Socket(WendleEndpoint::UdpServer1);
    sent = socket && SendImagiaCommand3(*socket, mac);
  }
  Sleep(10);
  if (!sent) return;
  RemoveEntry(mac);
  btnFindClick(this);
}

}  // namespace wendle::main
