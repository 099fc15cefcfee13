#pragma once
// The upgrade upload over one TCP connection: the request head and part header, the file streamed
// in chunks, the trailer, then the camera's answer. Any 2xx status is a success; everything else
// (no connection, a broken one, a time-out, any other status, redirects and 401 included) fails. An
// answer not complete by its deadline fails as no answer, whatever part of it came.
#include <cstdint>
#include <cstdio>
#include <string>

#include "wendle/upgrade/TcpStream.h"
#include "wendle/upgrade/UploadRequest.h"

namespace wendle::upgrade {

struct UploadTimeouts {
  unsigned connectMs = 10000;
  unsigned readMs = 60000;    // also the bound of a send that makes no progress
  // The whole answer, head and body, from the end of the request: longer than one read's wait, so a
  // camera that goes quiet after its status still gets the read's verdict, and one that trickles ends.
  unsigned answerMs = 120000;
};

struct UploadOutcome {
  bool success = false;
  int status = 0;     // the answer's status code, 0 when none arrived
  std::string error;  // why it failed
};

// Reads the rest of `file` (from its current position, `fileSize` bytes) in chunks and sends it.
UploadOutcome PostUpgradeFile(ITcpConnector& connector, const HttpTarget& target, const UploadRequest& request,
                              std::FILE* file, std::uint64_t fileSize, const UploadTimeouts& timeouts);

// The status code of an answer's first line "HTTP/x.y NNN ...", or 0 when it is no status line.
int ParseStatusLine(const std::string& line);

}  // namespace wendle::upgrade
