#pragma once
// The upgrade upload's request: the CGI path with the account, the camera's URL, the boundary made
// from the clock, and the request head, part header and trailer around the file's bytes.
#include <cstdint>
#include <string>

#include "common/UpgradeFiles.h"

namespace wendle::upgrade {

// The local date and time a boundary is made from.
struct LocalTime {
  int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;
};

// "--------" followed by month, day, two-digit year, hour, minutes, seconds and milliseconds (23
// characters in all).
std::string UploadBoundary(const LocalTime& time);

// The CGI of the file kind with the per-cent encoded user and password, and "&next_url=reboot.htm".
std::string UpgradePath(upgradefiles::UpgradeKind kind, const std::string& user, const std::string& password);

// "http://" + host + path for port 80, else "Http://" + host + ":" + port + path.
std::string UpgradeUrl(const std::string& host, int port, const std::string& path);

// Host, port and path of an "http://" address (the scheme in any case); false for anything else.
struct HttpTarget {
  std::string host;
  std::uint16_t port = 80;
  std::string path;
};
bool ParseHttpUrl(const std::string& url, HttpTarget* target);

// The file name sent in the part header: the name without its folders, quotes, CR and LF.
std::string PartFileName(const std::string& path);

struct UploadRequest {
  std::string head;        // request line and header lines, ending with the empty line
  std::string partHeader;  // the one part's header, before the file's bytes
  std::string trailer;     // CR LF and the closing boundary line, after the file's bytes
  std::uint64_t contentLength = 0;
};

// The request for a file of fileSize bytes. The Host line carries ":" and the port unless it is 80.
UploadRequest BuildUploadRequest(const HttpTarget& target, const std::string& boundary, const std::string& fileName,
                                 std::uint64_t fileSize);

// Accepts the file for its kind by its first four bytes ("BNEG" for system firmware, the web UI
// header's magic bytes for the web UI).
bool UploadFileKindAccepted(upgradefiles::UpgradeKind kind, const std::uint8_t* head, std::size_t count);

}  // namespace wendle::upgrade
