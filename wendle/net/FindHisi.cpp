/*
 * Loads the device-search library, starts its search and turns its callbacks into TDevInfo records
 * for the registered handler. The search is given this object as its context, so the static
 * HisiFoundCallback can find its way back and pass the record to DoFound. The handler is shared
 * between threads and guarded by handlerLock_. SetCallback belongs before Search, because a device
 * reported while no handler is set is dropped.
 */
#include "wendle/net/FindHisi.h"

#include <cstdint>

#include "wendle/families/DevConversions.h"

namespace {

std::string Text(const char* text) { return text ? std::string(text) : std::string(); }

template <typename Function>
Function As(FARPROC address) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(address));
}

}  // namespace

TFind_Hisi::TFind_Hisi() : TFind_Hisi(ProgramFolder() + "Dorrak\\SORRELClient.dll") {}

TFind_Hisi::TFind_Hisi(const std::string& libraryPath) {
  // No error box when the library or one of its dependencies is missing: family 4 just stays empty.
  const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // The handle stays null when loading fails, and Export then returns null for every name, which
  // is what makes Search and Config report false.
  FLibrary = LoadLibraryA(libraryPath.c_str());
  // The error mode belongs to the whole process, so the old one is put back at once.
  SetErrorMode(oldMode);
}

TFind_Hisi::~TFind_Hisi() {
  if (!FLibrary) return;
  {
    // Callbacks that come while the library stops find no handler; nothing waits for anyone.
    std::lock_guard<std::mutex> lock(handlerLock_);
    FOnFound = nullptr;
  }
  // Called with handlerLock_ released, so a callback waiting for that lock can finish even if the
  // stop call waits for it. The library's code must stay mapped until stop returns, so unloading
  // comes last.
  if (auto stop = As<SorrelStopSearch>(Export(SORREL_STOP_SEARCH))) stop();
  FreeLibrary(FLibrary);
  FLibrary = nullptr;
}

std::string TFind_Hisi::ProgramFolder() {
  char path[MAX_PATH + 1] = {};
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, n);
  const std::size_t slash = folder.find_last_of("\\/");
  // Keeps the separator: "C:\Apps\w.exe" gives "C:\Apps\". The result is empty when the path could
  // not be read.
  return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

FARPROC TFind_Hisi::Export(const char* name) const { return FLibrary ? GetProcAddress(FLibrary, name) : nullptr; }

// Waits for a handler that is running, since DoFound holds the same lock; a handler must therefore
// not call this on the same object, as the mutex is not recursive.
void TFind_Hisi::SetCallback(THisiFoundHandler handler) {
  std::lock_guard<std::mutex> lock(handlerLock_);
  FOnFound = std::move(handler);
}

bool TFind_Hisi::Search() {
  auto search = As<SorrelSearchServers>(Export(SORREL_SEARCH_SERVERS));
  if (!search) return false;
  return search(3000, 1, &TFind_Hisi::HisiFoundCallback, this, 0) == 0;
}

bool TFind_Hisi::Config(const TDevInfo& record) {
  auto config = As<SorrelConfigServer>(Export(SORREL_CONFIG_SERVER));
  if (!config) return false;
  std::uint8_t mac[6];
  HexToBytes(record.Mac, mac, 6);
  return config(mac, record.AuthUser.c_str(), record.AuthPassword.c_str(), record.Name.c_str(), record.IP.c_str(),
                record.HttpPort, record.DataPort, record.Mask.c_str(), record.Gateway.c_str(),
                record.HisiParam10.c_str(), record.Dns1.c_str(), record.HisiParam12,
                record.IpMode == kIpModeDhcp ? 1 : 0) == 0;
}

void TFind_Hisi::DoFound(const TDevInfo& record) {
  // The handler runs under the lock so that none runs once the destructor has cleared it; it only
  // posts a copy, so holding the lock costs nothing.
  std::lock_guard<std::mutex> lock(handlerLock_);
  if (FOnFound) FOnFound(&record);
}

void SORREL_CALL TFind_Hisi::HisiFoundCallback(std::uintptr_t, const char* name, std::uintptr_t, const char* ip,
                                               const unsigned char* mac, std::uint32_t httpPort,
                                               std::uint32_t dataPort, const char* mask, const char* gateway,
                                               const char* param10, const char* dns1, std::uint32_t param12,
                                               std::uint32_t param13, std::uint32_t dhcp, void* context) {
  auto* finder = static_cast<TFind_Hisi*>(context);
  if (!finder) return;
  TDevInfo record;
  record.Family = kFamilyHisi;
  record.Name = Text(name);
  record.IP = Text(ip);
  if (mac) record.Mac = MacToHex(mac);
  // Only the low 16 bits of the slot are kept, so 0x00010050 becomes 80.
  record.HttpPort = static_cast<std::uint16_t>(httpPort);
  record.DataPort = static_cast<std::uint16_t>(dataPort);
  record.Mask = Text(mask);
  record.Gateway = Text(gateway);
  record.HisiParam10 = Text(param10);
  record.Dns1 = Text(dns1);
  record.HisiParam12 = static_cast<std::uint16_t>(param12);
  record.HisiParam13 = param13;
  record.IpMode = dhcp == 1 ? kIpModeDhcp : kIpModeFixed;
  finder->DoFound(record);
}
