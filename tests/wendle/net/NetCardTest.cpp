// The computer's adapters under Wine: pure text helpers, and the NT and 9x readers over registry
// keys that the test writes (and removes again).
#include <gtest/gtest.h>

#include <winsock2.h>
#include <iphlpapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/wendle/net/RegistrySeed.h"
#include "wendle/net/NetCard.h"

namespace {

std::vector<IP_ADAPTER_INFO> IpHelperAdapters() {
  std::vector<IP_ADAPTER_INFO> out;
  ULONG size = 0;
  if (GetAdaptersInfo(nullptr, &size) != ERROR_BUFFER_OVERFLOW) return out;
  std::vector<unsigned char> buffer(size);
  auto* first = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data());
  if (GetAdaptersInfo(first, &size) != ERROR_SUCCESS) return out;
  for (const IP_ADAPTER_INFO* a = first; a; a = a->Next) out.push_back(*a);
  return out;
}

const TNET_CARD* FindByDesc(const TAdapterList& list, const char* desc) {
  for (const auto& card : list) {
    if (std::string(card->Desc) == desc) return card.get();
  }
  return nullptr;
}

}  // namespace

TEST(MacToText, Table) {
  const unsigned char mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  EXPECT_EQ(MacToText(mac, 0), "");
  EXPECT_EQ(MacToText(mac, 1), "00");
  EXPECT_EQ(MacToText(mac, 6), "00-1A-2B-3C-4D-5E");
  EXPECT_EQ(MacToText(mac, 6).size(), 17u);
}

TEST(SplitNameServers, Table) {
  const struct { std::string value; const char* dns1; const char* dns2; } cases[] = {
      {"192.168.1.1,8.8.8.8", "192.168.1.1", "8.8.8.8"},
      {"192.168.1.1 8.8.8.8", "192.168.1.1", "8.8.8.8"},
      {"10.0.0.1", "10.0.0.1", ""},
      {"10.0.0.1,1.1.1", "10.0.0.1", ""},       // a second entry of fewer than 7 characters is dropped
      {"10.0.0.1,1.1.1.1", "10.0.0.1", "1.1.1.1"},
      {"", "", ""},
      {",8.8.8.8", "", "8.8.8.8"},
      {std::string(300, '7'), "", ""},          // filled below: cut to the field
  };
  for (const auto& c : cases) {
    char dns1[128], dns2[128];
    std::memset(dns1, 'x', sizeof dns1);
    std::memset(dns2, 'x', sizeof dns2);
    SplitNameServers(c.value.data(), c.value.size(), dns1, dns2);
    if (c.value.size() == 300) {
      EXPECT_EQ(std::string(dns1), std::string(127, '7'));
      EXPECT_STREQ(dns2, "");
    } else {
      EXPECT_STREQ(dns1, c.dns1) << c.value;
      EXPECT_STREQ(dns2, c.dns2) << c.value;
    }
  }
}

// A stand-in for GetAdaptersInfo with a given number of adapters per call ("adapter0", ...).
struct FakeAdapterInfo {
  std::vector<int> counts;  // adapters at each call (the last one repeats)
  int calls = 0;
  unsigned long operator()(void* buffer, unsigned long* size) {
    const int n = counts[std::min<std::size_t>(static_cast<std::size_t>(calls), counts.size() - 1)];
    ++calls;
    const unsigned long need = static_cast<unsigned long>(n * sizeof(IP_ADAPTER_INFO));
    if (*size < need) {
      *size = need;
      return ERROR_BUFFER_OVERFLOW;
    }
    auto* a = static_cast<IP_ADAPTER_INFO*>(buffer);
    std::memset(a, 0, need);
    for (int i = 0; i < n; ++i) {
      std::snprintf(a[i].AdapterName, sizeof a[i].AdapterName, "adapter%d", i);
      a[i].Next = i + 1 < n ? &a[i + 1] : nullptr;
    }
    return ERROR_SUCCESS;
  }
};

std::vector<std::string> Names(const std::vector<unsigned char>& buffer) {
  std::vector<std::string> names;
  if (buffer.empty()) return names;
  for (auto* a = reinterpret_cast<const IP_ADAPTER_INFO*>(buffer.data()); a; a = a->Next) names.push_back(a->AdapterName);
  return names;
}

// A computer with more adapters than the first buffer holds (about seven) gets every one of them.
TEST(ReadAdapterInfoList, TakesTheSizeTheListAsksFor) {
  const std::size_t fit = kAdapterInfoFirstSize / sizeof(IP_ADAPTER_INFO);
  for (int n : {1, static_cast<int>(fit), static_cast<int>(fit) + 1, 12, 40}) {
    FakeAdapterInfo fake{{n}};
    const auto names = Names(ReadAdapterInfoList(std::ref(fake)));
    ASSERT_EQ(names.size(), static_cast<std::size_t>(n)) << n << " adapters";
    EXPECT_EQ(names.back(), "adapter" + std::to_string(n - 1));
    EXPECT_EQ(fake.calls, n <= static_cast<int>(fit) ? 1 : 2) << n << " adapters";
  }
  // An adapter that comes between the calls: asked for once more.
  FakeAdapterInfo growing{{12, 13}};
  EXPECT_EQ(Names(ReadAdapterInfoList(std::ref(growing))).size(), 13u);
  EXPECT_EQ(growing.calls, 3);
}

TEST(ReadAdapterInfoList, GivesUpOnAListItCannotHold) {
  // One that grows with every call: a bounded number of calls, then nothing.
  FakeAdapterInfo endless{{10, 11, 12, 13, 14, 15, 16, 17}};
  EXPECT_TRUE(ReadAdapterInfoList(std::ref(endless)).empty());
  EXPECT_LE(endless.calls, 4);
  // One that asks for more than 1 MiB.
  FakeAdapterInfo huge{{static_cast<int>(kAdapterInfoSizeLimit / sizeof(IP_ADAPTER_INFO)) + 1}};
  EXPECT_TRUE(ReadAdapterInfoList(std::ref(huge)).empty());
  EXPECT_EQ(huge.calls, 1);
  // Other failures: nothing, at once.
  int calls = 0;
  EXPECT_TRUE(ReadAdapterInfoList([&](void*, unsigned long*) {
                ++calls;
                return static_cast<unsigned long>(ERROR_NO_DATA);
              }).empty());
  EXPECT_EQ(calls, 1);
}

TEST(ReadAdapters, WineIsNt4AndTheListHoldsOnlyAddressedAdapters) {
  EXPECT_EQ(OsKind(), 4);
  TAdapterList list;
  ReadAdapters(list);
  for (const auto& card : list) {
    EXPECT_STRNE(card->IP, "");
    EXPECT_STRNE(card->IP, "0.0.0.0");
  }
  FreeAdapters(list);
  EXPECT_TRUE(list.empty());
}

TEST(ReadAdaptersNt, ReadsTheInterfaceKeysOfEachAdapter) {
  const auto adapters = IpHelperAdapters();
  if (adapters.empty()) GTEST_SKIP() << "IP Helper reports no adapter here";
  const IP_ADAPTER_INFO& a = adapters[0];
  const std::string key = std::string(kTcpipInterfacesKey) + a.AdapterName;
  const auto keyExists = [&key] {
    HKEY h;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
    RegCloseKey(h);
    return true;
  };
  const bool existedBefore = keyExists();  // a prefix seeded for a private-network run keeps its keys
  {
    RegistrySeed seed;
    ASSERT_TRUE(seed.SetDword(key, "EnableDHCP", 0));
    seed.SetMultiString(key, "IPAddress", {"10.9.8.7", "10.9.8.8"});
    seed.SetMultiString(key, "SubnetMask", {"255.255.255.0", "255.0.0.0"});
    seed.SetMultiString(key, "DefaultGateway", {std::string(200, '1')});
    seed.SetString(key, "NameServer", "192.168.1.1,8.8.8.8");
    seed.SetString(key, "DhcpIPAddress", "10.1.1.1");  // not read without DHCP
    seed.SetString(std::string(kNetworkConnectionsKey) + a.AdapterName + "\\Connection", "Name", "Local Area Connection");

    TAdapterList list;
    ASSERT_TRUE(ReadAdaptersNt(list));
    const TNET_CARD* card = FindByDesc(list, a.Description);
    ASSERT_NE(card, nullptr);
    EXPECT_STREQ(card->IP, "10.9.8.7");                 // the first string of the multi-string
    EXPECT_STREQ(card->Mask, "255.255.255.0");
    EXPECT_EQ(std::string(card->Gateway), std::string(127, '1'));  // cut to the field
    EXPECT_STREQ(card->DNS1, "192.168.1.1");
    EXPECT_STREQ(card->DNS2, "8.8.8.8");
    EXPECT_EQ(card->Name, "Local Area Connection");
    EXPECT_EQ(card->MAC, MacToText(a.Address, a.AddressLength));
    EXPECT_FALSE(card->DHCP);

    // A DHCP adapter without a lease is not listed.
    seed.SetDword(key, "EnableDHCP", 1);
    seed.SetString(key, "DhcpIPAddress", "0.0.0.0");
    TAdapterList again;
    ReadAdaptersNt(again);
    EXPECT_EQ(FindByDesc(again, a.Description), nullptr);

    // With a lease it is, with the DHCP values.
    seed.SetString(key, "DhcpIPAddress", "10.1.1.1");
    seed.SetString(key, "DhcpSubnetMask", "255.255.0.0");
    seed.SetString(key, "DhcpDefaultGateway", "10.1.0.1");
    seed.SetString(key, "DhcpNameServer", "10.1.0.2 1.1.1");
    TAdapterList leased;
    ReadAdaptersNt(leased);
    card = FindByDesc(leased, a.Description);
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->DHCP);
    EXPECT_STREQ(card->IP, "10.1.1.1");
    EXPECT_STREQ(card->Mask, "255.255.0.0");
    EXPECT_STREQ(card->Gateway, "10.1.0.1");
    EXPECT_STREQ(card->DNS1, "10.1.0.2");
    EXPECT_STREQ(card->DNS2, "");
  }
  // The seed removed the keys it made.
  EXPECT_EQ(keyExists(), existedBefore);
}

TEST(ReadAdapters9x, ReadsClassNetAndNetTrans) {
  const std::string net = "System\\CurrentControlSet\\Services\\Class\\Net\\";
  const std::string trans = "System\\CurrentControlSet\\Services\\Class\\NetTrans\\";
  RegistrySeed seed;
  ASSERT_TRUE(seed.SetString("System\\CurrentControlSet\\Services\\VxD\\MSTCP", "NameServer", "192.168.1.1,8.8.8.8"));
  seed.SetString(net + "0000", "DriverDesc", "NE2000 Compatible");
  seed.SetString(trans + "0000", "IPAddress", "192.168.0.5");
  seed.SetString(trans + "0000", "IPMask", "255.255.255.0");
  seed.SetString(trans + "0000", "DefaultGateway", "192.168.0.1");
  seed.SetString(net + "0001", "DriverDesc", "Dial-Up Adapter");
  seed.SetString(trans + "0001", "IPAddress", "0.0.0.0");
  TAdapterList list;
  ASSERT_TRUE(ReadAdapters9x(list));
  ASSERT_EQ(list.size(), 1u);
  const TNET_CARD& card = *list[0];
  EXPECT_STREQ(card.Desc, "NE2000 Compatible");
  EXPECT_STREQ(card.IP, "192.168.0.5");
  EXPECT_STREQ(card.Mask, "255.255.255.0");
  EXPECT_STREQ(card.Gateway, "192.168.0.1");
  EXPECT_STREQ(card.DNS1, "192.168.1.1,8.8.8.8");  // the whole text on Windows 9x
  EXPECT_STREQ(card.DNS2, "");
  EXPECT_TRUE(card.MAC.empty());
  EXPECT_TRUE(card.Name.empty());
  EXPECT_FALSE(card.DHCP);
}
