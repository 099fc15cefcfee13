// The panel's two web addresses and which addresses may be handed to the shell.
#include <gtest/gtest.h>

#include <string>

#include "wendle/app/WebAddress.h"

using namespace wendle::app;

namespace {

TEST(WebAddress, AddressTable) {
  const struct {
    const char* ip;
    int port;
    const char* ddnsUser;
    const char* ddnsHost;
    int portInUrl;
    std::string inner, outer;
  } cases[] = {
      {"10.1.2.3", 80, "", "", 0, "http://10.1.2.3", ""},
      {"10.1.2.3", 81, "u", "", 1, "http://10.1.2.3:81", ""},
      {"10.1.2.3", 81, "", "a.b.c", 1, "http://10.1.2.3:81", ""},
      {"10.1.2.3", 81, "u", "plain", 1, "http://10.1.2.3:81", std::string("http://u") + kDdnsDomainSuffix},
      {"10.1.2.3", 8080, "u", "a.b.c:81", 1, "http://10.1.2.3:8080", "http://u.b.c:8080"},
      {"10.1.2.3", 8080, "u", "a.b.c:81", 0, "http://10.1.2.3:8080", "http://u.b.c"},
      {"10.1.2.3", 80, "u", "a.b.c:81", 1, "http://10.1.2.3", "http://u.b.c"},
      {"10.1.2.3", 8080, "u", "a.b.c", 2, "http://10.1.2.3:8080", "http://u.b.c"},
      {"10.1.2.3", 8080, "u", "a.b:c.d", 1, "http://10.1.2.3:8080", "http://u.b:8080"},
  };
  for (const auto& c : cases) {
    TDevInfo d;
    d.IP = c.ip;
    d.HttpPort = static_cast<std::uint16_t>(c.port);
    d.DdnsUser = c.ddnsUser;
    d.DdnsHost = c.ddnsHost;
    d.PortInUrl = c.portInUrl;
    EXPECT_EQ(InnerUrl(d), c.inner) << c.ddnsHost;
    EXPECT_EQ(OuterUrl(d), c.outer) << c.ddnsHost;
  }
}

TEST(WebAddress, OnlyPlainHttpAddressesGoToTheShell) {
  const struct {
    const char* url;
    bool openable;
  } cases[] = {{"http://10.1.2.3", true},
               {"http://10.1.2.3:8080", true},
               {"http://u.ddns-1.example.net:81", true},
               {"", false},
               {"http://", false},
               {"http://10.1.2.3:", false},
               {"http://10.1.2.3:123456", false},
               {"http://10.1.2.3:80x", false},
               {"http://10.1.2.3/path", false},
               {"http://a b.example", false},
               {"http://x\" /c calc", false},
               {"http://u&calc.example", false},
               {"http://u@evil.example", false},
               {"file://c:/windows", false},
               {"HTTP://10.1.2.3", false},
               {"calc.exe", false}};
  for (const auto& c : cases) EXPECT_EQ(IsOpenableWebAddress(c.url), c.openable) << c.url;
}

}  // namespace
