/*
 * Fills a list with the computer's network adapters that have an IP address, from the source that
 * fits the system kind OsKind reports. On NT the IP Helper list names the adapters and the
 * registry supplies their addresses; on Windows 9x the registry supplies both. Cards start zeroed
 * and ReadField leaves a field alone when its value is missing, so a missing address reads as
 * empty and HasAddress drops the card. The readers append and do not clear the list first.
 */
#include "wendle/net/NetCard.h"

#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>

#include <algorithm>
#include <cstring>

const char kTcpipInterfacesKey[] = "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\";
const char kNetworkConnectionsKey[] =
    "SYSTEM\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\";

namespace {

// One opened HKEY_LOCAL_MACHINE key, closed when it goes.
class RegKey {
 public:
  // A key that cannot be opened leaves the handle null, so callers ask IsOpen before reading.
  explicit RegKey(const std::string& path) {
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key_) != ERROR_SUCCESS) key_ = nullptr;
  }
  ~RegKey() {
    if (key_) RegCloseKey(key_);
  }
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;

  bool IsOpen() const { return key_ != nullptr; }
  HKEY Handle() const { return key_; }

  // The value's raw bytes; false when it is missing.
  bool ReadBytes(const char* name, std::vector<char>* bytes) const {
    DWORD size = 0;
    // The first call passes no buffer and only learns the size; the second fetches the data.
    if (RegQueryValueExA(key_, name, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) return false;
    bytes->assign(size, '\0');
    if (size == 0) return true;
    if (RegQueryValueExA(key_, name, nullptr, nullptr, reinterpret_cast<BYTE*>(bytes->data()), &size) !=
        ERROR_SUCCESS) {
      return false;
    }
    // The value may have shrunk between the two calls, so the count from the second one is what
    // holds.
    bytes->resize(size);
    return true;
  }

  // A string value into a fixed field, cut to fit with its terminating zero byte; a multi-string
  // therefore shows its first string. A missing value leaves the field as it is.
  void ReadField(const char* name, char* field, std::size_t width) const {
    std::vector<char> bytes;
    if (!ReadBytes(name, &bytes)) return;
    // One byte is kept back for the terminator: a 128-byte field takes at most 127 bytes of the
    // value.
    const std::size_t n = std::min(bytes.size(), width - 1);
    std::memcpy(field, bytes.data(), n);
    field[n] = '\0';
  }

  // A missing value, one of another type or one wider than four bytes gives 0, so without a proper
  // EnableDHCP an adapter counts as having a fixed address.
  DWORD ReadDword(const char* name) const {
    DWORD value = 0;
    DWORD size = sizeof value;
    DWORD type = 0;
    if (RegQueryValueExA(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD) {
      return 0;
    }
    return value;
  }

 private:
  HKEY key_ = nullptr;
};

bool HasAddress(const TNET_CARD& card) { return card.IP[0] != '\0' && std::strcmp(card.IP, "0.0.0.0") != 0; }

std::unique_ptr<TNET_CARD> NewCard() {
  auto card = std::make_unique<TNET_CARD>();
  std::memset(card->Desc, 0, sizeof card->Desc);
  std::memset(card->Gateway, 0, sizeof card->Gateway);
  std::memset(card->IP, 0, sizeof card->IP);
  std::memset(card->Mask, 0, sizeof card->Mask);
  std::memset(card->DNS1, 0, sizeof card->DNS1);
  std::memset(card->DNS2, 0, sizeof card->DNS2);
  card->DHCP = false;
  return card;
}

void CopyText(char* field, std::size_t width, const char* text) {
  std::strncpy(field, text, width - 1);
  field[width - 1] = '\0';
}

std::unique_ptr<TNET_CARD> ReadNtAdapter(const IP_ADAPTER_INFO& adapter) {
  const RegKey key(std::string(kTcpipInterfacesKey) + adapter.AdapterName);
  if (!key.IsOpen()) return nullptr;
  auto card = NewCard();
  CopyText(card->Desc, sizeof card->Desc, adapter.Description);
  card->DHCP = key.ReadDword("EnableDHCP") == 1;
  // Stays empty when the value is missing, and SplitNameServers then gives two empty servers.
  std::vector<char> nameServers;
  if (card->DHCP) {
    key.ReadField("DhcpDefaultGateway", card->Gateway, sizeof card->Gateway);
    key.ReadField("DhcpIPAddress", card->IP, sizeof card->IP);
    key.ReadField("DhcpSubnetMask", card->Mask, sizeof card->Mask);
    key.ReadBytes("DhcpNameServer", &nameServers);
  } else {
    key.ReadField("DefaultGateway", card->Gateway, sizeof card->Gateway);
    key.ReadField("IPAddress", card->IP, sizeof card->IP);
    key.ReadField("SubnetMask", card->Mask, sizeof card->Mask);
    key.ReadBytes("NameServer", &nameServers);
  }
  SplitNameServers(nameServers.data(), nameServers.size(), card->DNS1, card->DNS2);
  // AddressLength is capped at the size of the Address array, so the conversion cannot read past
  // it.
  const std::size_t macLength = std::min<std::size_t>(adapter.AddressLength, MAX_ADAPTER_ADDRESS_LENGTH);
  card->MAC = MacToText(adapter.Address, macLength);

  const RegKey connection(std::string(kNetworkConnectionsKey) + adapter.AdapterName + "\\Connection");
  if (connection.IsOpen()) {
    char name[257] = {};
    connection.ReadField("Name", name, sizeof name);
    card->Name = name;
  }
  return card;
}

}  // namespace

int OsKind() {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  const DWORD version = GetVersion();
  // The top bit marks a system outside the NT line, and the low byte is the major version:
  // 0xC0000004 has the bit set and major 4, giving 2.
  if (version & 0x80000000u) return (version & 0xFF) < 4 ? 1 : 2;
  OSVERSIONINFOA info = {};
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExA(&info)) return 4;
#pragma GCC diagnostic pop
  return info.dwMajorVersion < 4 ? 3 : 4;
}

void ReadAdapters(TAdapterList& list) {
  switch (OsKind()) {
    case 2: ReadAdapters9x(list); break;
    case 4: ReadAdaptersNt(list); break;
    default: break;
  }
}

// Each retry uses the size the last call asked for: if the list needs 7000 bytes, the first call
// with 5120 fails, the buffer grows to 7000 and the second call succeeds. The records' Next
// pointers point into the buffer itself, so it may be moved, as the return does, but a copy would
// still link to the old memory.
std::vector<unsigned char> ReadAdapterInfoList(const AdapterInfoGetter& get) {
  constexpr int kAttempts = 4;
  std::vector<unsigned char> buffer(kAdapterInfoFirstSize);  // new[] memory: aligned for the records
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    unsigned long size = static_cast<unsigned long>(buffer.size());
    const unsigned long result = get(buffer.data(), &size);
    if (result == ERROR_SUCCESS) return buffer;
    // Too small: once more with the size asked for, unless it is no larger or beyond reason.
    if (result != ERROR_BUFFER_OVERFLOW || size <= buffer.size() || size > kAdapterInfoSizeLimit) break;
    buffer.assign(size, 0);
  }
  return {};
}

bool ReadAdaptersNt(TAdapterList& list) {
  std::vector<unsigned char> buffer = ReadAdapterInfoList([](void* into, unsigned long* size) {
    return GetAdaptersInfo(static_cast<IP_ADAPTER_INFO*>(into), size);
  });
  if (buffer.empty()) return false;
  const auto* first = reinterpret_cast<const IP_ADAPTER_INFO*>(buffer.data());
  for (const IP_ADAPTER_INFO* adapter = first; adapter; adapter = adapter->Next) {
    std::unique_ptr<TNET_CARD> card = ReadNtAdapter(*adapter);
    if (card && HasAddress(*card)) list.push_back(std::move(card));
  }
  return true;
}

bool ReadAdapters9x(TAdapterList& list) {
  char nameServer[256] = {};
  {
    const RegKey mstcp("System\\CurrentControlSet\\Services\\VxD\\MSTCP");
    if (mstcp.IsOpen()) mstcp.ReadField("NameServer", nameServer, sizeof nameServer);
  }
  const std::string netKey = "System\\CurrentControlSet\\Services\\Class\\Net";
  const RegKey net(netKey);
  if (!net.IsOpen()) return false;
  DWORD subkeys = 0;
  DWORD longest = 0;
  if (RegQueryInfoKeyA(net.Handle(), nullptr, nullptr, nullptr, &subkeys, &longest, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  for (DWORD i = 0; i < subkeys; ++i) {
    // The longest name is counted without its terminator, hence the extra byte. nameSize is set
    // anew each time round because the call overwrites it with the length found.
    std::vector<char> name(longest + 1, '\0');
    DWORD nameSize = longest + 1;
    if (RegEnumKeyExA(net.Handle(), i, name.data(), &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
      continue;
    }
    auto card = NewCard();
    {
      const RegKey driver(netKey + "\\" + name.data());
      if (driver.IsOpen()) driver.ReadField("DriverDesc", card->Desc, sizeof card->Desc);
    }
    {
      // The same subkey name is looked up under both Net, for the description, and NetTrans, for
      // the addresses.
      const RegKey trans(std::string("System\\CurrentControlSet\\Services\\Class\\NetTrans\\") + name.data());
      if (trans.IsOpen()) {
        trans.ReadField("DefaultGateway", card->Gateway, sizeof card->Gateway);
        trans.ReadField("IPAddress", card->IP, sizeof card->IP);
        trans.ReadField("IPMask", card->Mask, sizeof card->Mask);
        CopyText(card->DNS1, sizeof card->DNS1, nameServer);
      }
    }
    if (HasAddress(*card)) list.push_back(std::move(card));
  }
  return true;
}

void FreeAdapters(TAdapterList& list) { list.clear(); }

// The bytes 0x00, 0x1A, 0x2B give "00-1A-2B"; a count of 0 gives an empty text.
std::string MacToText(const std::uint8_t* bytes, std::size_t count) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    if (i) text += '-';
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  return text;
}

void SplitNameServers(const char* value, std::size_t size, char dns1[128], char dns2[128]) {
  char text[257] = {};  // one zero byte always stays behind the 256 bytes looked at
  if (value && size) std::memcpy(text, value, std::min<std::size_t>(size, 256));
  for (char& c : text) {
    if (c == ',' || c == ' ') c = '\0';
  }
  CopyText(dns1, 128, text);
  const char* second = text + std::strlen(text) + 1;
  // With 256 bytes and no separator, second lands one past the array; the bounds test comes first
  // so that strlen does not read there.
  if (second >= text + sizeof text || std::strlen(second) < 7) {
    dns2[0] = '\0';
  } else {
    CopyText(dns2, 128, second);
  }
}
