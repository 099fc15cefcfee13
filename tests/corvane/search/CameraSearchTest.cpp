// Whole searches against a simulated camera on loopback: the request goes out once, each new
// camera is reported with its fields and subnet, the listening window is reopened only by a new
// camera, an empty datagram is nothing, and the search ends at its window's end, at the host's
// quit, or with one socket-error report (also for a failure inside the search). The search's
// clock is the test's, so that the window's end is decided by the test and not by the machine's
// speed.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#include "corvane/search/CameraSearch.h"
#include "support/Bytes.h"
#include "support/LoopbackSockets.h"
#include "tests/corvane/search/ReplyBytes.h"

namespace corvane::test {
namespace {

struct Report {
  std::int16_t status;
  std::shared_ptr<SearchRecordObject> record;
};

class RecordingHost : public SearchHost {
 public:
  std::atomic<std::uint32_t> now{0};
  std::atomic<bool> quit{false};
  std::atomic<int> passes{0};
  bool tableReadable = true;
  bool tableThrows = false;  // reading the table throws std::bad_alloc (an injected failure)
  std::vector<InterfaceAddress> table{{Net(127, 0, 0, 1), Net(255, 0, 0, 0)}, {Net(10, 77, 0, 1), Net(255, 255, 255, 0)}};

  bool QuitRequested() override {
    ++passes;
    return quit;
  }
  std::uint32_t NowMs() override { return now; }
  bool ReadInterfaceTable(std::vector<InterfaceAddress>& rows) override {
    if (tableThrows) throw std::bad_alloc();
    if (!tableReadable) return false;
    rows = table;
    return true;
  }
  void Report(std::int16_t status, std::unique_ptr<SearchRecordObject> record) override {
    std::lock_guard<std::mutex> guard(lock_);
    reports_.push_back({status, std::shared_ptr<SearchRecordObject>(record.release())});
  }
  std::vector<corvane::test::Report> Reports() {
    std::lock_guard<std::mutex> guard(lock_);
    return reports_;
  }

 private:
  std::mutex lock_;
  std::vector<corvane::test::Report> reports_;
};

template <class Condition>
bool WaitFor(Condition done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::uint16_t FreePort() {
  std::uint16_t port = 0;
  loopback::Close(loopback::UdpBound(&port));
  return port;
}

class Search : public ::testing::Test {
 protected:
  void SetUp() override {
    camera_ = loopback::UdpBound(&cameraPort_);
    ASSERT_NE(camera_, loopback::kInvalid);
  }
  void TearDown() override {
    host.quit = true;
    if (thread_.joinable()) thread_.join();
    loopback::Close(camera_);
  }

  // Starts the search towards the camera (or towards `targetPort` when one is given).
  void Start(std::uint16_t bindPort, int targetPort = -1) {
    const auto port = static_cast<std::uint16_t>(targetPort < 0 ? cameraPort_ : targetPort);
    const SearchTarget target{Net(127, 0, 0, 1), port, bindPort};
    thread_ = std::thread([this, target] {
      try {
        RunCameraSearch(host, target);
      } catch (...) {
        // Nothing may leave the search; a test that sees this fails on the missing report.
      }
      done = true;
    });
  }

  // The request as the camera receives it; remembers where it came from. Returns once the search
  // listens (its window is open from the clock's time then).
  std::vector<std::uint8_t> ReceiveRequest() {
    std::vector<std::uint8_t> bytes(2048);
    const long n = loopback::RecvFrom(camera_, bytes.data(), bytes.size(), &searchPort_, 5000);
    bytes.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
    WaitFor([&] { return done || host.passes >= 1; });
    return bytes;
  }
  void Send(const CameraReply& reply) {
    const std::vector<std::uint8_t> bytes = ReplyBytes(reply);
    ASSERT_TRUE(loopback::SendTo(camera_, bytes.data(), bytes.size(), searchPort_));
  }
  void SendEmpty() { ASSERT_TRUE(loopback::SendTo(camera_, "", 0, searchPort_)); }

  // Waits until the search has taken `n` more turns of its loop: a datagram sent before has been
  // read by then (each turn waits for the socket before it reads).
  bool Turns(int n) {
    const int target = host.passes + n;
    return WaitFor([&] { return done || host.passes >= target; });
  }
  bool ReportsReach(std::size_t n) {
    return WaitFor([&] { return host.Reports().size() >= n || done; }) && host.Reports().size() >= n;
  }
  // Sets the search's clock and lets it look at the new time.
  void At(std::uint32_t ms) {
    host.now = ms;
    Turns(2);
  }

  RecordingHost host;
  std::atomic<bool> done{false};
  std::uint16_t cameraPort_ = 0;
  std::uint16_t searchPort_ = 0;
  CodecSocket camera_ = loopback::kInvalid;
  std::thread thread_;
};

CameraReply Camera(const char* id, std::uint8_t third = 0) {
  CameraReply r;
  r.id = id;
  r.ip[2] = third;
  return r;
}

TEST_F(Search, SendsOneRequestAndReportsEachNewCameraWithItsSubnet) {
  const std::uint16_t bindPort = FreePort();
  Start(bindPort);
  EXPECT_EQ(ToHex(ReceiveRequest()), "4d 4f 5f 49 00 00 00 00 00 00 00 00 00 00 00 04 00 00 00 04 00 00 00 00 00 00 01");
  EXPECT_EQ(searchPort_, bindPort);
  Send(Camera("CAM1"));          // 10.77.0.20/24: the computer's 10.77.0.1/24
  Send(Camera("CAM2", 78));      // 10.77.78.20/24: no interface there
  ASSERT_TRUE(ReportsReach(2));
  const auto reports = host.Reports();
  EXPECT_EQ(reports[0].status, 0);
  EXPECT_STREQ(reports[0].record->record.id, "CAM1");
  EXPECT_STREQ(reports[0].record->record.alias, "Door");
  EXPECT_EQ(reports[0].record->record.ip, Net(10, 77, 0, 20));
  EXPECT_EQ(reports[0].record->record.port, 8080);
  EXPECT_EQ(reports[0].record->record.same_subnet, 1);
  EXPECT_STREQ(reports[1].record->record.id, "CAM2");
  EXPECT_EQ(reports[1].record->record.same_subnet, 0);
  // Nothing is sent again while the search listens.
  std::uint8_t more[64];
  EXPECT_LT(loopback::RecvFrom(camera_, more, sizeof more, nullptr, 50), 0);
}

TEST_F(Search, UnreadableInterfaceTableCountsAsSameSubnet) {
  host.tableReadable = false;
  Start(FreePort());
  ReceiveRequest();
  Send(Camera("FAR", 78));
  ASSERT_TRUE(ReportsReach(1));
  EXPECT_EQ(host.Reports()[0].record->record.same_subnet, 1);
}

TEST_F(Search, OnlyANewCameraReopensTheWindowAndAnEmptyDatagramIsNothing) {
  Start(FreePort());
  ReceiveRequest();
  Send(Camera("A"));  // at 0: open until 1000
  ASSERT_TRUE(ReportsReach(1));
  At(900);
  SendEmpty();
  CameraReply cut = Camera("SHORT");
  cut.payloadSize = 63;
  Send(cut);
  ASSERT_TRUE(Turns(3));
  ASSERT_FALSE(done) << "an empty datagram must not end the search";
  At(999);
  Send(Camera("B"));  // a new camera at 999: open until 1999
  ASSERT_TRUE(ReportsReach(2));
  At(1500);
  Send(Camera("A"));  // already reported: the window stays as it is
  Send(Camera("B"));
  ASSERT_TRUE(Turns(3));
  At(1998);
  EXPECT_FALSE(done);
  host.now = 1999;
  ASSERT_TRUE(WaitFor([&] { return done.load(); })) << "the window must end 1000 ms after the last new camera";
  const auto reports = host.Reports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].status, 0);
  EXPECT_EQ(reports[1].status, 0);
  EXPECT_STREQ(reports[1].record->record.id, "B");
}

TEST_F(Search, WithoutRepliesTheSearchEndsAfterOneWindowWithoutReport) {
  Start(FreePort());
  ReceiveRequest();
  At(999);
  EXPECT_FALSE(done);
  host.now = 1000;
  ASSERT_TRUE(WaitFor([&] { return done.load(); }));
  EXPECT_TRUE(host.Reports().empty());
}

TEST_F(Search, QuitEndsTheSearch) {
  Start(FreePort());
  ReceiveRequest();
  host.quit = true;
  ASSERT_TRUE(WaitFor([&] { return done.load(); }));
  Send(Camera("LATE"));
  EXPECT_TRUE(host.Reports().empty());
}

TEST_F(Search, HeldPortGivesASystemChosenOneThatRepliesReach) {
  std::uint16_t held = 0;
  const CodecSocket holder = loopback::UdpBound(&held);
  Start(held);
  ReceiveRequest();
  EXPECT_NE(searchPort_, held);
  Send(Camera("CAM1"));
  EXPECT_TRUE(ReportsReach(1));
  loopback::Close(holder);
}

TEST_F(Search, SendFailureIsReportedOnceAsSocketError) {
  Start(FreePort(), /*targetPort=*/0);  // no datagram can go to port 0
  ASSERT_TRUE(WaitFor([&] { return done.load(); }));
  const auto reports = host.Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].status, -2);
  EXPECT_EQ(reports[0].record, nullptr);
}

// A failure inside the search ends it with the search-ended report, as a socket error does.
TEST_F(Search, AFailureInsideTheSearchIsReportedOnceAsSocketError) {
  host.tableThrows = true;
  Start(FreePort());
  ReceiveRequest();
  Send(Camera("CAM1"));
  ASSERT_TRUE(WaitFor([&] { return done.load(); }));
  const auto reports = host.Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].status, -2);
  EXPECT_EQ(reports[0].record, nullptr);
}

}  // namespace
}  // namespace corvane::test
