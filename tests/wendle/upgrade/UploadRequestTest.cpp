// The upgrade upload's request: path and URL rules, the boundary from the clock, and the request's
// bytes for a fixed clock.
#include <gtest/gtest.h>

#include <string>

#include "wendle/upgrade/UploadRequest.h"

using namespace wendle::upgrade;
using upgradefiles::UpgradeKind;

namespace {

// The digits are month, day, two-digit year, hour, minute, second and three-digit millisecond,
// each padded with zeros: 03 14 24 09 05 07 042. Eight dashes and 15 digits make the fixed length
// of 23.
TEST(UploadRequest, BoundaryIsEightDashesAndTheClockDigits) {
  LocalTime t;
  t.year = 2024, t.month = 3, t.day = 14, t.hour = 9, t.minute = 5, t.second = 7, t.millisecond = 42;
  EXPECT_EQ(UploadBoundary(t), "--------031424090507042");
  t.year = 2009, t.month = 12, t.day = 31, t.hour = 23, t.minute = 59, t.second = 59, t.millisecond = 999;
  EXPECT_EQ(UploadBoundary(t), "--------123109235959999");
  EXPECT_EQ(UploadBoundary(t).size(), 23u);
}

// The account is percent-encoded so that its own & or = can't split the query; a space becomes
// %20, not a plus sign. An empty password still keeps its pwd key.
TEST(UploadRequest, PathCarriesTheEncodedAccountAndTheNextPage) {
  EXPECT_EQ(UpgradePath(UpgradeKind::SysWare, "admin", ""), "/upgrade_firmware.cgi?user=admin&pwd=&next_url=reboot.htm");
  EXPECT_EQ(UpgradePath(UpgradeKind::AppWare, "a&b", "p w=1"),
            "/upgrade_htmls.cgi?user=a%26b&pwd=p%20w%3D1&next_url=reboot.htm");
}

// Port 80 is left out of the URL, while another port is written out and comes with a capital H in
// the scheme. The parser must therefore accept both spellings, and it fills in 80 when no port is
// given.
TEST(UploadRequest, UrlSchemeAndPortFollowThePort) {
  EXPECT_EQ(UpgradeUrl("10.0.0.5", 80, "/x"), "http://10.0.0.5/x");
  EXPECT_EQ(UpgradeUrl("10.0.0.5", 8080, "/x"), "Http://10.0.0.5:8080/x");
  HttpTarget t;
  ASSERT_TRUE(ParseHttpUrl("Http://10.0.0.5:8080/a?b=c", &t));
  EXPECT_EQ(t.host, "10.0.0.5");
  EXPECT_EQ(t.port, 8080);
  EXPECT_EQ(t.path, "/a?b=c");
  ASSERT_TRUE(ParseHttpUrl("http://cam/x", &t));
  EXPECT_EQ(t.port, 80);
  // In order: a foreign scheme, two empty hosts, ports just below and just above the range 1 to
  // 65535, and a port with a letter in it.
  for (const char* bad : {"ftp://x/", "http://", "http://:80/", "http://h:0/", "http://h:65536/", "http://h:8o/"})
    EXPECT_FALSE(ParseHttpUrl(bad, &t)) << bad;
}

// Backslash, slash and colon all end the directory part. Quotes and line breaks are dropped from
// the name, since it goes inside a quoted header value; a path that ends in a separator gives an
// empty name.
TEST(UploadRequest, PartFileNameIsTheNameAlone) {
  const struct {
    const char* path;
    const char* name;
  } cases[] = {{"C:\\fw\\sys.bin", "sys.bin"},   {"/home/u/web ui.bin", "web ui.bin"}, {"plain.bin", "plain.bin"},
               {"C:plain.bin", "plain.bin"},      {"a\\b\"c\r\n.bin", "bc.bin"},        {"dir\\", ""}};
  for (const auto& c : cases) EXPECT_EQ(PartFileName(c.path), c.name) << c.path;
}

TEST(UploadRequest, RequestBytesForAFixedClock) {
  LocalTime t;
  t.year = 2024, t.month = 3, t.day = 14, t.hour = 9, t.minute = 5, t.second = 7, t.millisecond = 42;
  HttpTarget target;
  ASSERT_TRUE(ParseHttpUrl(UpgradeUrl("10.0.0.5", 8080, UpgradePath(UpgradeKind::SysWare, "ad&m", "p w")), &target));
  const UploadRequest r = BuildUploadRequest(target, UploadBoundary(t), PartFileName("C:\\fw\\sys.bin"), 4);
  EXPECT_EQ(r.head,
            "POST /upgrade_firmware.cgi?user=ad%26m&pwd=p%20w&next_url=reboot.htm HTTP/1.0\r\n"
            "Connection: keep-alive\r\n"
            "Content-Type: multipart/form-data; boundary=--------031424090507042\r\n"
            "Content-Length: 204\r\n"
            "Host: 10.0.0.5:8080\r\n"
            "Accept: text/html, */*\r\n"
            "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
            "\r\n");
  EXPECT_EQ(r.partHeader,
            "----------031424090507042\r\n"
            "Content-Disposition: form-data; name=\"file\"; filename=\"sys.bin\"\r\n"
            "Content-Type: application/octet-stream\r\n"
            "Content-Transfer-Encoding: binary\r\n"
            "\r\n");
  EXPECT_EQ(r.trailer, "\r\n----------031424090507042--\r\n");
  // The length covers the part header, the file and the trailer: 169 + 4 + 31 = 204. The file's
  // bytes are not passed in, only their count.
  EXPECT_EQ(r.contentLength, 204u);

  // Port 80: the Host line has no port.
  ASSERT_TRUE(ParseHttpUrl(UpgradeUrl("10.0.0.5", 80, "/upgrade_htmls.cgi"), &target));
  const UploadRequest plain = BuildUploadRequest(target, "b", "f", 0);
  EXPECT_NE(plain.head.find("\r\nHost: 10.0.0.5\r\n"), std::string::npos) << plain.head;
}

// Each kind accepts only its own four leading bytes, and a count of 3 is refused even when those
// three match. The last case has its text at offset 8, which is not enough for acceptance.
TEST(UploadRequest, FileKindByTheFirstFourBytes) {
  const std::uint8_t bneg[] = {'B', 'N', 'E', 'G', 0};
  const std::uint8_t magic[] = {0xBD, 0x9A, 0x0C, 0x44, 0};  // header fields not looked at
  const std::uint8_t formB[] = "xxxxxxxxUPGRADE APP_WARE FILE";
  const struct {
    UpgradeKind kind;
    const std::uint8_t* bytes;
    std::size_t count;
    bool accepted;
  } cases[] = {{UpgradeKind::SysWare, bneg, 4, true},   {UpgradeKind::SysWare, bneg, 3, false},
               {UpgradeKind::SysWare, magic, 4, false}, {UpgradeKind::AppWare, magic, 4, true},
               {UpgradeKind::AppWare, magic, 3, false}, {UpgradeKind::AppWare, bneg, 4, false},
               {UpgradeKind::AppWare, formB, 29, false}};
  for (const auto& c : cases) EXPECT_EQ(UploadFileKindAccepted(c.kind, c.bytes, c.count), c.accepted);
}

}  // namespace
