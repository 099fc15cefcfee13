#pragma once
// Binding of the closed device-search library Dorrak\SORRELClient.dll (family 4). The library is
// loaded at run time and its exports resolved by name at each call; a missing library or export
// makes every operation do nothing and report false, silently.
#include <windows.h>

#include <functional>
#include <mutex>
#include <string>

#include "wendle/families/DevInfo.h"
#include "wendle/net/SorrelExports.h"

// The found-device handler. It may run on any thread the library calls from and must not wait for
// the user-interface thread (hand the record over by a posted copy, see HisiDevicePost.h).
using THisiFoundHandler = std::function<void(const TDevInfo* record)>;

class TFind_Hisi {
 public:
  // Loads the library from the program folder + "Dorrak\SORRELClient.dll".
  TFind_Hisi();
  // Loads the library from the given path.
  explicit TFind_Hisi(const std::string& libraryPath);
  // Stops the library's search (when it exports the stop), then unloads it.
  ~TFind_Hisi();
  TFind_Hisi(const TFind_Hisi&) = delete;
  TFind_Hisi& operator=(const TFind_Hisi&) = delete;

  void SetCallback(THisiFoundHandler handler);
  // Starts a search; true when the library returned 0.
  bool Search();
  // Configures one device from the record; true when the library returned 0.
  bool Config(const TDevInfo& record);
  // Calls the registered handler with the record.
  void DoFound(const TDevInfo& record);

  HMODULE Library() const { return FLibrary; }

  // The library's search callback; argument 15 is the TFind_Hisi that started the search.
  static void SORREL_CALL HisiFoundCallback(std::uintptr_t unused1, const char* name, std::uintptr_t unused3,
                                            const char* ip, const unsigned char* mac, std::uint32_t httpPort,
                                            std::uint32_t dataPort, const char* mask, const char* gateway,
                                            const char* param10, const char* dns1, std::uint32_t param12,
                                            std::uint32_t param13, std::uint32_t dhcp, void* context);

  // The folder of the running program, ending with a path separator.
  static std::string ProgramFolder();

 private:
  FARPROC Export(const char* name) const;

  HMODULE FLibrary = nullptr;
  std::mutex handlerLock_;  // guards FOnFound against the library's threads
  THisiFoundHandler FOnFound;
};
