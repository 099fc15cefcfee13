/*
 * Runs TTools::HttpGet against a loopback server that plays back scripted chunks, each a piece of
 * the reply paired with a delay in milliseconds. Together the tests fix the contract: true means
 * some body text arrived, whatever the status code, and false leaves the result empty. The
 * time-out limits the whole call, not each read. Tests that expect false start with "old" in the
 * result, so a call that left it untouched would show.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "LoopbackHttpServer.h"
#include "wendle/win/Tools.h"

namespace {

using wendle::TTools;
using Chunk = LoopbackHttpServer::Chunk;

TEST(HttpGet, ErrorPageBodyIsAnAnswer) {
  LoopbackHttpServer server({{"HTTP/1.0 404 Not Found\r\nContent-Type: text/plain\r\n\r\nnochange", 0}});
  std::string result = "old";
  EXPECT_TRUE(TTools::HttpGet(server.Url("/missing"), result, 5000));
  EXPECT_EQ(result, "nochange");
  const std::string request = server.LastRequest();
  // Searching backwards from position 0 can match only at the start, so this is a prefix test that
  // leaves the minor HTTP version open.
  EXPECT_EQ(request.rfind("GET /missing HTTP/1.", 0), 0u) << request;
  EXPECT_NE(request.find("User-Agent: MyIP"), std::string::npos) << request;
  EXPECT_EQ(request.find("Authorization:"), std::string::npos) << request;
}

TEST(HttpGet, ReplySplitAcrossSegmentsIsReadWhole) {
  const std::string body(3000, 'b');
  // The break falls between header lines, then inside the body. The delays add up to 550 ms, far
  // below the 5000 ms time-out.
  LoopbackHttpServer server({{"HTTP/1.0 200 OK\r\n", 0},
                             {"Content-Type: text/plain\r\n\r\n", 100},
                             {"good ", 150},
                             {body.substr(0, 1500), 150},
                             {body.substr(1500), 150}});
  std::string result;
  EXPECT_TRUE(TTools::HttpGet(server.Url(), result, 5000));
  EXPECT_EQ(result, "good " + body);
}

TEST(HttpGet, SendsBasicAuthorization) {
  LoopbackHttpServer server({{"HTTP/1.0 200 OK\r\n\r\nok", 0}});
  std::string result;
  EXPECT_TRUE(TTools::HttpGet(server.Url("/a"), result, 5000, "admin", "pw"));
  EXPECT_EQ(result, "ok");
  // Basic authorization carries the user and password joined by a colon, in Base64.
  EXPECT_NE(server.LastRequest().find("Authorization: Basic YWRtaW46cHc="), std::string::npos) << server.LastRequest();
}

TEST(HttpGet, AnswerEndsAtFirstNul) {
  // The length is explicit because a plain literal would end at the NUL: 19 bytes of header plus 5
  // of body make 24.
  LoopbackHttpServer server({{std::string("HTTP/1.0 200 OK\r\n\r\nab\0cd", 24), 0}});
  std::string result;
  EXPECT_TRUE(TTools::HttpGet(server.Url(), result, 5000));
  EXPECT_EQ(result, "ab");
}

TEST(HttpGet, EmptyBodyIsFalse) {
  // The reply is complete and its status is 200, yet without a body it does not count as an
  // answer.
  LoopbackHttpServer server({{"HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n", 0}});
  std::string result = "old";
  EXPECT_FALSE(TTools::HttpGet(server.Url(), result, 5000));
  EXPECT_EQ(result, "");
}

TEST(HttpGet, ClosedPortIsFalse) {
  unsigned short port;
  {
    // This server exists only to obtain a port number that was free a moment ago.
    LoopbackHttpServer gone({});
    port = gone.Port();
  }  // listener closed: nothing listens there now
  std::string result = "old";
  EXPECT_FALSE(TTools::HttpGet("http://127.0.0.1:" + std::to_string(port) + "/", result, 3000));
  EXPECT_EQ(result, "");
}

TEST(HttpGet, SilentServerTimesOut) {
  LoopbackHttpServer server({}, 8000);
  std::string result = "old";
  const auto t0 = std::chrono::steady_clock::now();
  // The 6000 ms bound below lies under the server's 8000, so a call that waited for the server
  // would fail.
  EXPECT_FALSE(TTools::HttpGet(server.Url(), result, 700));
  const auto elapsed = std::chrono::steady_clock::now() - t0;
  EXPECT_EQ(result, "");
  // Bounded by the time-out, not by the server's silence (loose bound: this is no timing test).
  EXPECT_LT(elapsed, std::chrono::milliseconds(6000));
}

TEST(HttpGet, TricklingServerIsCutAtTheOverallDeadline) {
  // One byte every 300 ms: every single read stays within the time-out, the whole answer does not.
  std::vector<Chunk> chunks = {{"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n", 0}};
  const std::string body = "0123456789AB";
  // Twelve bytes at 300 ms take 3600 ms, so a 1000 ms time-out lets through roughly the first
  // three.
  for (char c : body) chunks.push_back({std::string(1, c), 300});
  LoopbackHttpServer server(chunks);
  std::string result;
  const auto t0 = std::chrono::steady_clock::now();
  const bool got = TTools::HttpGet(server.Url(), result, 1000);
  const auto elapsed = std::chrono::steady_clock::now() - t0;
  // What arrived before the deadline is the answer; the rest never is.
  EXPECT_TRUE(got);
  EXPECT_LT(result.size(), body.size()) << result;
  // The partial result must be an exact prefix of the body.
  EXPECT_EQ(body.compare(0, result.size(), result), 0) << result;
  EXPECT_LT(elapsed, std::chrono::milliseconds(3000));
}

TEST(HttpGet, TricklingHeaderIsCutAtTheOverallDeadline) {
  std::vector<Chunk> chunks;
  // The header is 45 characters, about 2700 ms at 60 ms each. The deadline therefore falls inside
  // it, and the 2500 ms bound fails a call that reads to its end.
  for (char c : std::string("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nlate")) chunks.push_back({std::string(1, c), 60});
  LoopbackHttpServer server(chunks);
  std::string result = "old";
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(TTools::HttpGet(server.Url(), result, 1000));
  EXPECT_EQ(result, "");
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(2500));
}

}  // namespace
