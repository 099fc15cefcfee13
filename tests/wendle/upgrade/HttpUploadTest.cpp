// The upgrade upload against the simulated camera's upgrade page (Python's HTTP server, the body
// read by Python's email parser), over loopback: the file arrives byte for byte, and every kind of
// answer is judged as it should be.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "PosixNet.h"
#include "support/SimulatorProcess.h"
#include "wendle/upgrade/HttpUpload.h"

using namespace wendle::upgrade;
using upgradefiles::UpgradeKind;

namespace {

// The simulated upgrade page with the given answers, in a scratch folder that records the requests.
class UpgradePage {
 public:
  explicit UpgradePage(const std::string& answers)
      : scratch_("wendle-upload"),
        sim_({"python3", CAMTOOLS_SOURCE_DIR "/simulators/camera/upgrade_page.py", "--port", "0", "--port-file",
              scratch_.File("port"), "--record-dir", scratch_.Path(), "--user", "ad&min", "--password", "p w=1",
              "--answers", answers}) {
    if (WaitForFile(scratch_.File("port"))) port_ = static_cast<std::uint16_t>(std::stoi(ReadWholeFile(scratch_.File("port"))));
  }
  std::uint16_t Port() const { return port_; }
  std::string Recorded(const std::string& name) const { return ReadWholeFile(scratch_.File(name)); }
  const ScratchFolder& Scratch() const { return scratch_; }

 private:
  ScratchFolder scratch_;
  SimulatorProcess sim_;
  std::uint16_t port_ = 0;
};

std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

struct Upload {
  UploadOutcome outcome;
  UploadRequest request;
};

Upload Post(std::uint16_t port, const std::string& path, const std::string& user, const std::string& password,
            const UploadTimeouts& timeouts = {}) {
  HttpTarget target;
  EXPECT_TRUE(ParseHttpUrl(UpgradeUrl("127.0.0.1", port, UpgradePath(UpgradeKind::SysWare, user, password)), &target));
  std::FILE* file = std::fopen(path.c_str(), "rb");
  EXPECT_NE(file, nullptr);
  std::fseek(file, 0, SEEK_END);
  const auto size = static_cast<std::uint64_t>(std::ftell(file));
  std::rewind(file);
  LocalTime t;
  t.year = 2024, t.month = 3, t.day = 14, t.hour = 9, t.minute = 5, t.second = 7, t.millisecond = 42;
  Upload u;
  u.request = BuildUploadRequest(target, UploadBoundary(t), PartFileName(path), size);
  PosixTcpConnector connector;
  u.outcome = PostUpgradeFile(connector, target, u.request, file, size, timeouts);
  std::fclose(file);
  return u;
}

TEST(HttpUpload, FilesArriveByteForByte) {
  UpgradePage page("200");
  ASSERT_NE(page.Port(), 0);
  const std::size_t sizes[] = {4, 1000, 70000, 300000};
  int request = 0;
  for (std::size_t size : sizes) {
    std::string content = "BNEG" + RandomBytes(size - 4, static_cast<unsigned>(size));
    if (size > 100) content.replace(50, 40, "\r\n------------031424090507042\r\n--\r\r\n\n");  // boundary look-alikes
    const std::string path = page.Scratch().File("fw " + std::to_string(size) + ".bin");
    WriteWholeFile(path, content);
    const Upload u = Post(page.Port(), path, "ad&min", "p w=1");
    ++request;
    EXPECT_TRUE(u.outcome.success) << size << ": " << u.outcome.error;
    EXPECT_EQ(u.outcome.status, 200);
    const std::string n = std::to_string(request);
    EXPECT_EQ(page.Recorded("file-" + n + ".bin"), content) << size;
    // The request as it arrived is exactly what was built: head, part header, file, trailer.
    EXPECT_EQ(page.Recorded("request-" + n + ".raw"), u.request.head + u.request.partHeader + content + u.request.trailer);
    const std::string json = page.Recorded("request-" + n + ".json");
    EXPECT_NE(json.find("\"filename\": \"fw " + std::to_string(size) + ".bin\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"field\": \"file\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"part_type\": \"application/octet-stream\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"parts\": 1"), std::string::npos) << json;
    // The server decoded the per-cent encoded account back to what was typed.
    EXPECT_NE(json.find("\"user\": \"ad&min\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"pwd\": \"p w=1\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"next_url\": \"reboot.htm\""), std::string::npos) << json;
  }
}

TEST(HttpUpload, AnswersOutside2xxFail) {
  // One request per answer, in this order.
  UpgradePage page("204,302,500,401,close");
  ASSERT_NE(page.Port(), 0);
  const std::string path = page.Scratch().File("sys.bin");
  WriteWholeFile(path, "BNEG" + RandomBytes(5000, 1));
  const struct {
    bool success;
    int status;
  } expected[] = {{true, 204}, {false, 302}, {false, 500}, {false, 401}, {false, 0}};
  for (const auto& e : expected) {
    const Upload u = Post(page.Port(), path, "ad&min", "p w=1");
    EXPECT_EQ(u.outcome.success, e.success) << e.status << " " << u.outcome.error;
    EXPECT_EQ(u.outcome.status, e.status);
    if (!e.success) {
      EXPECT_FALSE(u.outcome.error.empty());
    }
  }
  // A wrong account is refused by the camera (401) whatever else it would answer.
  UpgradePage strict("200");
  const Upload wrong = Post(strict.Port(), path, "admin", "p w=1");
  EXPECT_FALSE(wrong.outcome.success);
  EXPECT_EQ(wrong.outcome.status, 401);
}

TEST(HttpUpload, RefusedAndSilentCamerasFailWithinTheirTimeOuts) {
  ScratchFolder scratch("wendle-upload");
  const std::string path = scratch.File("sys.bin");
  WriteWholeFile(path, "BNEG1234");
  std::uint16_t closedPort = 0;
  {
    SilentListener gone;
    closedPort = gone.Port();
  }
  const Upload refused = Post(closedPort, path, "a", "b");
  EXPECT_FALSE(refused.outcome.success);
  EXPECT_FALSE(refused.outcome.error.empty());

  SilentListener silent;
  UploadTimeouts quick;
  quick.readMs = 400;
  const Upload u = Post(silent.Port(), path, "a", "b", quick);
  EXPECT_FALSE(u.outcome.success);
  EXPECT_EQ(u.outcome.status, 0);
  EXPECT_NE(u.outcome.error.find("time-out"), std::string::npos) << u.outcome.error;

  // The simulated camera that reads the request and never answers.
  UpgradePage page("silent");
  const Upload s = Post(page.Port(), path, "ad&min", "p w=1", quick);
  EXPECT_FALSE(s.outcome.success);
}

// A camera whose answer never ends (its head, or the body after a 200) is given up at the answer's
// deadline and the upload fails as with no answer; one that answers and then goes quiet still gets
// the verdict of its status.
TEST(HttpUpload, AnswerThatNeverEndsFailsAtTheDeadline) {
  ScratchFolder scratch("wendle-upload");
  const std::string path = scratch.File("sys.bin");
  WriteWholeFile(path, "BNEG1234");
  UploadTimeouts bounded;
  bounded.readMs = 400;
  bounded.answerMs = 1200;
  const struct {
    const char* what;
    const char* answer;
    int status;
  } trickling[] = {
      {"head", "HTTP/1.0 200 OK\r\nX-Pad: ", 0},
      {"body of announced length", "HTTP/1.0 200 OK\r\nContent-Length: 1000000000\r\n\r\n", 200},
      {"body without length", "HTTP/1.0 200 OK\r\n\r\n", 200},
  };
  for (const auto& c : trickling) {
    SilentListener camera(c.answer, 20);
    const Upload u = Post(camera.Port(), path, "a", "b", bounded);
    EXPECT_FALSE(u.outcome.success) << c.what;
    EXPECT_EQ(u.outcome.status, c.status) << c.what;
    EXPECT_EQ(u.outcome.error, "The camera did not complete its answer in time.") << c.what;
  }
  UploadTimeouts quickRead = bounded;
  quickRead.readMs = 200;
  quickRead.answerMs = 5000;
  SilentListener quiet("HTTP/1.0 200 OK\r\n\r\nok");
  const Upload u = Post(quiet.Port(), path, "a", "b", quickRead);
  EXPECT_TRUE(u.outcome.success) << u.outcome.error;
}

TEST(HttpUpload, StatusLines) {
  const struct {
    const char* line;
    int code;
  } cases[] = {{"HTTP/1.0 200 OK", 200}, {"HTTP/1.1 204", 204}, {"HTTP/1.1 302 Found", 302}, {"HTTP/1.1 2000 x", 0},
               {"HTTP/1.1 20", 0},       {"ICY 200 OK", 0},     {"HTTP/1.1 2x0 OK", 0},      {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(ParseStatusLine(c.line), c.code) << c.line;
}

}  // namespace
