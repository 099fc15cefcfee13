/*
 * Writes registry values under HKEY_LOCAL_MACHINE and can put the old state back. The typed
 * setters build the bytes and pass them to Set, which has CreateKey open the path, reads the
 * former value and then writes. New keys and former values go into two lists that the destructor
 * walks backwards unless the seed is to be kept. SeedTcpipFromIpHelper uses the setters to copy
 * the adapter list into TCP/IP keys.
 */
#include "tests/wendle/net/RegistrySeed.h"

#include <winsock2.h>
#include <iphlpapi.h>

#include "wendle/net/NetCard.h"

RegistrySeed::~RegistrySeed() {
  if (keep_) return;
  // Backwards, because a value may be set twice: for an absent EnableDHCP set to 0 and then to 1,
  // the undo first writes 0 and then deletes the value.
  for (auto it = oldValues_.rbegin(); it != oldValues_.rend(); ++it) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, it->key.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) continue;
    if (it->existed) {
      RegSetValueExA(key, it->name.c_str(), 0, it->type, it->data.data(), static_cast<DWORD>(it->data.size()));
    } else {
      RegDeleteValueA(key, it->name.c_str());
    }
    RegCloseKey(key);
  }
  // Children were recorded after their parents and must go first, as RegDeleteKeyA refuses a key
  // that still has subkeys.
  for (auto it = createdKeys_.rbegin(); it != createdKeys_.rend(); ++it) RegDeleteKeyA(HKEY_LOCAL_MACHINE, it->c_str());
}

bool RegistrySeed::CreateKey(const std::string& key, HKEY* handle) {
  // Create parent by parent so that every key made here is known and can be removed again.
  std::size_t pos = 0;
  while (true) {
    // For A\B\C the parts are A, A\B and A\B\C: at the last one find gives npos and substr takes
    // the whole text. Only that key's handle stays open, for the caller to close.
    pos = key.find('\\', pos + 1);
    const std::string part = key.substr(0, pos);
    DWORD disposition = 0;
    HKEY h;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, part.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, &disposition) !=
        ERROR_SUCCESS) {
      return false;
    }
    if (disposition == REG_CREATED_NEW_KEY) createdKeys_.push_back(part);
    if (pos == std::string::npos) {
      *handle = h;
      return true;
    }
    RegCloseKey(h);
  }
}

bool RegistrySeed::Set(const std::string& key, const char* name, DWORD type, const void* data, DWORD size) {
  HKEY h;
  if (!CreateKey(key, &h)) return false;
  OldValue old{key, name, false, 0, {}};
  DWORD oldSize = 0;
  if (RegQueryValueExA(h, name, nullptr, &old.type, nullptr, &oldSize) == ERROR_SUCCESS) {
    old.data.resize(oldSize);
    old.existed = RegQueryValueExA(h, name, nullptr, &old.type, old.data.data(), &oldSize) == ERROR_SUCCESS;
  }
  const bool ok = RegSetValueExA(h, name, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
  RegCloseKey(h);
  // Noted only after a successful write, so the undo does not touch a value that was never
  // changed.
  if (ok) oldValues_.push_back(std::move(old));
  return ok;
}

bool RegistrySeed::SetString(const std::string& key, const char* name, const std::string& value) {
  return Set(key, name, REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
}

bool RegistrySeed::SetMultiString(const std::string& key, const char* name, const std::vector<std::string>& values) {
  std::string data;
  for (const auto& v : values) {
    data += v;
    data += '\0';
  }
  data += '\0';
  return Set(key, name, REG_MULTI_SZ, data.data(), static_cast<DWORD>(data.size()));
}

bool RegistrySeed::SetDword(const std::string& key, const char* name, DWORD value) {
  return Set(key, name, REG_DWORD, &value, sizeof value);
}

int SeedTcpipFromIpHelper(RegistrySeed& seed) {
  ULONG size = 0;
  if (GetAdaptersInfo(nullptr, &size) != ERROR_BUFFER_OVERFLOW || size == 0) return 0;
  std::vector<unsigned char> buffer(size);
  auto* first = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data());
  if (GetAdaptersInfo(first, &size) != ERROR_SUCCESS) return 0;
  int written = 0;
  for (const IP_ADAPTER_INFO* a = first; a; a = a->Next) {
    const std::string interfaceKey = std::string(kTcpipInterfacesKey) + a->AdapterName;
    // With DHCP off, ReadAdaptersNt takes the fixed values written below and not the Dhcp ones.
    seed.SetDword(interfaceKey, "EnableDHCP", 0);
    seed.SetMultiString(interfaceKey, "IPAddress", {a->IpAddressList.IpAddress.String});
    seed.SetMultiString(interfaceKey, "SubnetMask", {a->IpAddressList.IpMask.String});
    seed.SetMultiString(interfaceKey, "DefaultGateway", {a->GatewayList.IpAddress.String});
    seed.SetString(interfaceKey, "NameServer", "");
    seed.SetString(std::string(kNetworkConnectionsKey) + a->AdapterName + "\\Connection", "Name", a->Description);
    ++written;
  }
  return written;
}
