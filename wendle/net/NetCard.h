#pragma once
// The computer's own network adapters, read from the IP Helper adapter list and the TCP/IP
// registry keys (Windows NT 4.0 and later) or from the registry alone (Windows 9x).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct TNET_CARD {
  char Desc[256];
  std::string MAC;  // upper-case hex pairs joined by "-"; empty on Windows 9x
  char Gateway[128];
  char IP[128];
  char Mask[128];
  char DNS1[128];
  char DNS2[128];
  std::string Name;  // connection name as the system shows it; empty on Windows 9x
  bool DHCP;
};

// The adapter list owns its records.
using TAdapterList = std::vector<std::unique_ptr<TNET_CARD>>;

// 1 Win32s, 2 Windows 9x, 3 Windows NT before 4.0, 4 Windows NT 4.0 and later.
int OsKind();

// Appends the computer's adapters with an address (kind 2 and 4; the other kinds add nothing).
void ReadAdapters(TAdapterList& list);
// The IP Helper adapter list as GetAdaptersInfo (`get`, tests pass their own) fills it: a buffer of
// 5120 bytes first, then of the size the list asks for, so that every adapter is there however many
// there are (a list that grows between the calls is asked for again, a few times, up to 1 MiB).
// Empty when the list cannot be read.
using AdapterInfoGetter = std::function<unsigned long(void* buffer, unsigned long* size)>;
std::vector<unsigned char> ReadAdapterInfoList(const AdapterInfoGetter& get);
constexpr unsigned long kAdapterInfoFirstSize = 5120;
constexpr unsigned long kAdapterInfoSizeLimit = 1024 * 1024;
bool ReadAdaptersNt(TAdapterList& list);
bool ReadAdapters9x(TAdapterList& list);
void FreeAdapters(TAdapterList& list);

// Each byte as two upper-case hex digits, joined by "-".
std::string MacToText(const std::uint8_t* bytes, std::size_t count);

// Splits a name-server value (at most 256 bytes are looked at; "," and blanks separate) into the
// first and second server; a second server of fewer than 7 characters is dropped.
void SplitNameServers(const char* value, std::size_t size, char dns1[128], char dns2[128]);

// Registry keys the readers use.
extern const char kTcpipInterfacesKey[];   // + adapter name
extern const char kNetworkConnectionsKey[];  // + adapter name + "\\Connection"
