/*
 * Uploads one file to a device by HTTP POST and reports the outcome as a value. PostFile checks
 * the address, opens and measures the file, builds the request from that size and hands everything
 * to PostUpgradeFile with the component's time-outs. Failures before the connection come back as
 * an error text.
 */
#include "wendle/main/IdHTTP.h"

#include <cstdio>
#include <memory>

#include "wendle/net/WinsockTcp.h"

namespace wendle::main {

namespace {

// Closes the file on every way out of PostFile, the early returns included.
struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};

upgrade::LocalTime Now() {
  SYSTEMTIME st{};
  GetLocalTime(&st);
  upgrade::LocalTime t;
  t.year = st.wYear, t.month = st.wMonth, t.day = st.wDay, t.hour = st.wHour, t.minute = st.wMinute;
  t.second = st.wSecond, t.millisecond = st.wMilliseconds;
  return t;
}

upgrade::UploadOutcome Failed(const std::string& error) {
  upgrade::UploadOutcome o;
  o.error = error;
  return o;
}

}  // namespace

upgrade::UploadOutcome TIdHTTP::PostFile(const std::string& url, const std::string& path) {
  upgrade::HttpTarget target;
  if (!upgrade::ParseHttpUrl(url, &target)) return Failed("Not an HTTP address: " + url);
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return Failed("The file " + path + " could not be opened.");
  const std::int64_t size = upgradefiles::FileLength(file.get());
  // Tested before the casts below, which would turn a negative length into a huge unsigned one.
  if (size < 0) return Failed("The file " + path + " could not be read.");
  const upgrade::UploadRequest request = upgrade::BuildUploadRequest(
      target, upgrade::UploadBoundary(Now()), upgrade::PartFileName(path), static_cast<std::uint64_t>(size));
  upgrade::UploadTimeouts timeouts;
  timeouts.connectMs = ConnectTimeout;
  timeouts.readMs = ReadTimeout;
  timeouts.answerMs = AnswerTimeout;
  net::TWinsockConnector connector;
  // The connector, the request and the open file are locals, so the upload has to be over when
  // this returns.
  return upgrade::PostUpgradeFile(connector, target, request, file.get(), static_cast<std::uint64_t>(size), timeouts);
}

}  // namespace wendle::main
