// The camera probe: its request, the judgement of the answer, and runs against the simulated
// flash device's web page and against refused and silent peers on loopback.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "PosixNet.h"
#include "support/SimulatorProcess.h"
#include "wendle/upgrade/CameraProbe.h"

using namespace wendle::upgrade;

namespace {

// Checks the camera probe in three stages: the request text, the verdict on fixed answers, and
// whole probes over loopback. The fixture starts a simulated device in its own process and learns
// its HTTP port from a ready file, so Start must come before any probe. The last test uses bare
// listeners in place of a device to tell a refused connection, silence and a cut-off answer apart.
TEST(CameraProbe, RequestAddsOneEqualsSignToTheBase64Account) {
  // The account "u:p" is three bytes and encodes to dTpw with no padding, so the "=" in the
  // expected header is the added one.
  EXPECT_EQ(ProbeRequest("u", "p"),
            "GET /image.jpg HTTP/1.1\r\nConnection: Keep-Alive\r\nAuthorization: Basic dTpw=\r\n\r\n");
  // Even when the Base64 text already ends with "=".
  EXPECT_EQ(ProbeRequest("admin", ""),
            "GET /image.jpg HTTP/1.1\r\nConnection: Keep-Alive\r\nAuthorization: Basic YWRtaW46=\r\n\r\n");
}

// The mark vid=easy counts wherever it stands in the answer, but only in lower case. Either of the
// two exact 401 texts overrules it, while "401 unauthorized" does not.
TEST(CameraProbe, AnswerJudgement) {
  const struct {
    const char* answer;
    ProbeResult result;
  } cases[] = {{"HTTP/1.1 200 OK\r\nServer: vid=easy\r\n\r\n", kProbeRightKind},
               {"HTTP/1.1 200 OK\r\n\r\nvid=other", kProbeRefused},
               {"HTTP/1.1 401 Unauthorized\r\nX: vid=easy\r\n\r\n", kProbeRefused},
               {"HTTP/1.0 401 Authorization Required\r\nvid=easy", kProbeRefused},
               {"HTTP/1.1 401 unauthorized\r\nvid=easy", kProbeRightKind},  // exact texts only
               {"VID=EASY", kProbeRefused}};
  for (const auto& c : cases) EXPECT_EQ(JudgeProbeAnswer(c.answer), c.result) << c.answer;
}

class ProbeAgainstDevice : public ::testing::Test {
 protected:
  // Both ports are given as 0, so the simulator chooses them and reports them in the ready file.
  // The extra arguments go last, after the defaults.
  void Start(const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"python3", CAMTOOLS_SOURCE_DIR "/simulators/flash/flash_device.py", "--port", "0",
                                     "--http-port", "0", "--user", "admin", "--password", "s3cret", "--ready-file",
                                     scratch_.File("ready"), "--probe-log", scratch_.File("probe.log")};
    args.insert(args.end(), extra.begin(), extra.end());
    sim_ = std::make_unique<SimulatorProcess>(args);
    ASSERT_TRUE(WaitForFile(scratch_.File("ready")));
    std::istringstream ports(ReadWholeFile(scratch_.File("ready")));
    int udp = 0;
    // The ready file holds the UDP port first; it is read only to get past it to the HTTP port.
    ports >> udp >> httpPort_;
  }
  // Declared before sim_ and so destroyed after it: the folder is still there while the simulator
  // object is taken down.
  ScratchFolder scratch_{"wendle-probe"};
  std::unique_ptr<SimulatorProcess> sim_;
  int httpPort_ = 0;
  PosixTcpConnector connector_;
};

TEST_F(ProbeAgainstDevice, RightAccountAndKindPass) {
  Start({});
  const ProbeOutcome ok = ProbeCamera(connector_, "127.0.0.1", static_cast<std::uint16_t>(httpPort_), "admin", "s3cret");
  EXPECT_EQ(ok.result, kProbeRightKind) << ok.error;
  // Must be read before the second probe, since the log is expected to equal exactly one request.
  EXPECT_EQ(ReadWholeFile(scratch_.File("probe.log")), ProbeRequest("admin", "s3cret"));
  const ProbeOutcome wrong = ProbeCamera(connector_, "127.0.0.1", static_cast<std::uint16_t>(httpPort_), "admin", "x");
  EXPECT_EQ(wrong.result, kProbeRefused);
}

TEST_F(ProbeAgainstDevice, DeviceOfAnotherKindIsRefused) {
  Start({"--kind", "other"});
  // The account is right here, so the refusal comes from the kind alone.
  EXPECT_EQ(ProbeCamera(connector_, "127.0.0.1", static_cast<std::uint16_t>(httpPort_), "admin", "s3cret").result,
            kProbeRefused);
}

TEST(CameraProbe, UnreachableSilentAndShortAnswers) {
  std::uint16_t closed = 0;
  {
    SilentListener gone;
    // The listener is gone after this block, which leaves a port number that was just in use and
    // on which nobody should listen.
    closed = gone.Port();
  }
  PosixTcpConnector connector;
  const ProbeOutcome refused = ProbeCamera(connector, "127.0.0.1", closed, "u", "p", 500);
  EXPECT_EQ(refused.result, kProbeUnreachable);
  EXPECT_FALSE(refused.error.empty());

  SilentListener silent;
  const ProbeOutcome nothing = ProbeCamera(connector, "127.0.0.1", silent.Port(), "u", "p", 500);
  EXPECT_EQ(nothing.result, kProbeUnreachable);
  // Silence and a refused connection give the same result; only the error text tells them apart.
  EXPECT_NE(nothing.error.find("time-out"), std::string::npos) << nothing.error;

  // A short answer and then silence: what arrived is judged after the time-out.
  SilentListener brief("HTTP/1.1 200 OK\r\nServer: vid=easy\r\n\r\n");
  EXPECT_EQ(ProbeCamera(connector, "127.0.0.1", brief.Port(), "u", "p", 500).result, kProbeRightKind);
  SilentListener briefOther("HTTP/1.1 200 OK\r\n\r\n");
  EXPECT_EQ(ProbeCamera(connector, "127.0.0.1", briefOther.Port(), "u", "p", 500).result, kProbeRefused);
}

}  // namespace
