#pragma once
// Writes registry keys under HKEY_LOCAL_MACHINE for tests, and removes what it created.
// Wine keeps no TCP/IP interface keys, so tests (and the private-network run) write them from the
// IP Helper adapter list the way Windows keeps them.
#include <windows.h>

#include <string>
#include <vector>

class RegistrySeed {
 public:
  RegistrySeed() = default;
  ~RegistrySeed();  // undoes everything unless Keep() was called
  RegistrySeed(const RegistrySeed&) = delete;
  RegistrySeed& operator=(const RegistrySeed&) = delete;

  bool SetString(const std::string& key, const char* name, const std::string& value);
  // A multi-string value holding the given strings.
  bool SetMultiString(const std::string& key, const char* name, const std::vector<std::string>& values);
  bool SetDword(const std::string& key, const char* name, DWORD value);
  void Keep() { keep_ = true; }

 private:
  bool Set(const std::string& key, const char* name, DWORD type, const void* data, DWORD size);
  bool CreateKey(const std::string& key, HKEY* handle);

  std::vector<std::string> createdKeys_;
  struct OldValue {
    std::string key, name;
    bool existed;
    DWORD type;
    std::vector<BYTE> data;
  };
  std::vector<OldValue> oldValues_;  // what each written value was before, restored in reverse order
  bool keep_ = false;
};

// For every adapter that IP Helper reports: its TCP/IP interface key with a fixed address, mask,
// gateway and no name server, and its connection name (the adapter description).
// Returns the number of adapters written.
int SeedTcpipFromIpHelper(RegistrySeed& seed);
