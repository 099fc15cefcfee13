/*
 * Builds the texts around an uploaded file and takes camera addresses apart, with no input or
 * output of its own. A path made for the firmware kind goes into a URL, the URL is parsed into a
 * target, and the target, boundary and file name become the request. The content length is worked
 * out from the finished part header and trailer, so these must be sent exactly as built.
 */
#include "wendle/upgrade/UploadRequest.h"

#include <cstdio>

#include "common/QueryText.h"

namespace wendle::upgrade {

namespace {

// The remainder keeps the last two digits, so 2024 gives "24" and 7 gives "07".
std::string TwoDigits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value % 100);
  return text;
}

}  // namespace

// 5 March 2024, 14:07:09.045 gives "--------030524140709045": 8 dashes, 12 digits of date and
// time, 3 of milliseconds.
std::string UploadBoundary(const LocalTime& t) {
  char ms[8];
  std::snprintf(ms, sizeof ms, "%03d", t.millisecond % 1000);
  return "--------" + TwoDigits(t.month) + TwoDigits(t.day) + TwoDigits(t.year) + TwoDigits(t.hour) +
         TwoDigits(t.minute) + TwoDigits(t.second) + ms;
}

std::string UpgradePath(upgradefiles::UpgradeKind kind, const std::string& user, const std::string& password) {
  const char* cgi = kind == upgradefiles::UpgradeKind::SysWare ? upgradefiles::kSysWareCgi : upgradefiles::kAppWareCgi;
  // User and password are encoded so that a character such as '&' in them does not end the value
  // early.
  return std::string(cgi) + "?user=" + querytext::PercentEncode(user) + "&pwd=" + querytext::PercentEncode(password) +
         "&next_url=reboot.htm";
}

std::string UpgradeUrl(const std::string& host, int port, const std::string& path) {
  if (port == 80) return "http://" + host + path;
  // The capital H does no harm to ParseHttpUrl, which compares the scheme in lower case.
  return "Http://" + host + ":" + std::to_string(port) + path;
}

bool ParseHttpUrl(const std::string& url, HttpTarget* target) {
  const std::string scheme = "http://";
  if (url.size() < scheme.size()) return false;
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    char c = url[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != scheme[i]) return false;
  }
  const std::string rest = url.substr(scheme.size());
  const std::size_t slash = rest.find('/');
  const std::string authority = rest.substr(0, slash);
  // Filled aside and copied out only at the end, so a refused URL leaves the caller's target
  // unchanged.
  HttpTarget t;
  t.path = slash == std::string::npos ? "/" : rest.substr(slash);
  const std::size_t colon = authority.find(':');
  t.host = authority.substr(0, colon);
  if (t.host.empty()) return false;
  if (colon != std::string::npos) {
    const std::string port = authority.substr(colon + 1);
    // At most five digits keeps the sum at 99999 or less, so it cannot overflow before the range
    // test. A colon with nothing after it is refused, while no colon leaves port 80.
    if (port.empty() || port.size() > 5) return false;
    unsigned long value = 0;
    for (char c : port) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    if (value == 0 || value > 65535) return false;
    t.port = static_cast<std::uint16_t>(value);
  }
  *target = t;
  return true;
}

std::string PartFileName(const std::string& path) {
  // The colon counts as a separator too, so "C:fw.bin" gives "fw.bin". A path ending in a
  // separator gives an empty name.
  const std::size_t cut = path.find_last_of("\\/:");
  const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  std::string out;
  for (char c : name) {
    // These characters would end the quoted name or the header line in the part header.
    if (c != '"' && c != '\r' && c != '\n') out += c;
  }
  return out;
}

UploadRequest BuildUploadRequest(const HttpTarget& target, const std::string& boundary, const std::string& fileName,
                                 std::uint64_t fileSize) {
  UploadRequest r;
  r.partHeader = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + fileName +
                 "\"\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: binary\r\n\r\n";
  // The leading line break belongs to the boundary, not to the file, but it still counts in the
  // content length.
  r.trailer = "\r\n--" + boundary + "--\r\n";
  r.contentLength = r.partHeader.size() + fileSize + r.trailer.size();
  std::string host = target.host;
  if (target.port != 80) host += ":" + std::to_string(target.port);
  r.head = "POST " + target.path + " HTTP/1.0\r\n" +
           "Connection: keep-alive\r\n"
           "Content-Type: multipart/form-data; boundary=" + boundary + "\r\n" +
           "Content-Length: " + std::to_string(r.contentLength) + "\r\n" +
           "Host: " + host + "\r\n" +
           "Accept: text/html, */*\r\n"
           "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
           "\r\n";
  return r;
}

// Any kind other than SysWare is checked as the web UI's, the same split that UpgradePath makes.
bool UploadFileKindAccepted(upgradefiles::UpgradeKind kind, const std::uint8_t* head, std::size_t count) {
  return kind == upgradefiles::UpgradeKind::SysWare ? upgradefiles::HasSysWareSignature(head, count)
                                                    : upgradefiles::HasAppWareMagic(head, count);
}

}  // namespace wendle::upgrade
