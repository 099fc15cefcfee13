// The panel's two web addresses and which addresses may be handed to the shell.
#include <gtest/gtest.h>

#include <string>

#include "tests/wendle/app/FakePanel.h"
#include "wendle/app/DeviceExport.h"
#include "wendle/app/DeviceList.h"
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

// A device's address with leading zeros is the address it names, read as decimal: the list, the inner
// web address (which the Open button and a double-click hand to the browser) and the export show it in
// plain form, never as a text that a browser reads as octal. A text that names no address stays as sent.
TEST(WebAddress, AddressWithLeadingZerosIsTheAddressItNames) {
  const struct {
    const char* ip;
    const char* shown;
  } cases[] = {
      {"10.77.0.011", "10.77.0.11"},
      {"010.077.000.009", "10.77.0.9"},
      {"192.168.1.10", "192.168.1.10"},
      {"", ""},
      {"cam.local", "cam.local"},
  };
  for (const auto& c : cases) {
    TDevInfo d;
    d.Family = kFamilyImagia;
    d.Mac = "001A2B3C4D5E";
    d.IP = c.ip;
    d.HttpPort = 81;
    const std::string url = std::string("http://") + c.shown + ":81";
    EXPECT_EQ(InnerUrl(d), url) << c.ip;
    FakePanel panel;
    ShowSelectedDevice(panel, &d);
    EXPECT_EQ(panel["edUrl"].text, url) << c.ip;
    EXPECT_EQ(RowOf(d).ip, c.shown) << c.ip;
    EXPECT_EQ(ExportText({&d}), std::string("1\tM\t\t") + c.shown + "\t001A2B3C4D5E\r\n") << c.ip;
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
