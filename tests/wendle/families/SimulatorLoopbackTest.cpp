// Wendle's family codecs against the simulated devices over loopback. The searches and sets are
// addressed to the broadcast address; the test socket sends them to the simulator's loopback port
// instead, so nothing leaves the machine.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/Bytes.h"
#include "wendle/families/FamilyTable.h"
#include "wendle/families/MoiFamily.h"
#include "wendle/families/Sq610Family.h"

namespace {

// A UDP socket on loopback that delivers every datagram to one port.
class LoopbackSocket : public IDatagramSocket {
 public:
  explicit LoopbackSocket(std::uint16_t target) : target_(target) {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at);
  }
  ~LoopbackSocket() override { close(fd_); }

  bool SendTo(const std::string& host, std::uint16_t, const std::uint8_t* data, std::size_t size) override {
    hosts.push_back(host);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(target_);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return sendto(fd_, data, size, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) == static_cast<ssize_t>(size);
  }

  // One datagram, or empty after the time-out.
  std::vector<std::uint8_t> Receive(int timeoutMs = 3000) {
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::vector<std::uint8_t> buffer(2048);
    const ssize_t n = recv(fd_, buffer.data(), buffer.size(), 0);
    buffer.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return buffer;
  }

  std::vector<std::string> hosts;

 private:
  int fd_;
  std::uint16_t target_;
};

std::uint16_t FreeUdpPort() {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at);
  socklen_t length = sizeof at;
  getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length);
  close(fd);
  return ntohs(at.sin_port);
}

std::string TempPath(const std::string& name) {
  return std::string(P_tmpdir) + "/wendlefam-" + std::to_string(getpid()) + "-" + name;
}

bool WaitForFile(const std::string& path) {
  for (int i = 0; i < 1500; ++i) {  // up to 15 s: a loaded machine starts Python slowly
    if (std::ifstream(path).good()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A simulator process, ended when the object goes.
class Simulator {
 public:
  explicit Simulator(std::vector<std::string> args) {
    pid_ = fork();
    if (pid_ == 0) {
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(&a[0]);
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
  }
  ~Simulator() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

 private:
  pid_t pid_ = -1;
};

std::string HexLine(const std::uint8_t* data, std::size_t size) {
  std::string hex = ToHex(data, size);
  std::string compact;
  for (char c : hex) {
    if (c != ' ') compact += c;
  }
  return compact;
}

}  // namespace

TEST(SimulatedSq610, AnswersTheQueryAndTakesTheConfiguration) {
  const std::string ready = TempPath("sq610.ready");
  const std::string record = TempPath("sq610.record");
  std::remove(ready.c_str());
  std::remove(record.c_str());
  Simulator sim({"python3", CAMTOOLS_SOURCE_DIR "/simulators/sq610/sq610_device.py", "--bind", "127.0.0.1", "--port",
                 "0", "--ready-file", ready, "--record", record, "--mac", "00AABBCCDDEE", "--name", "Gate",
                 "--ip", "127.0.0.9", "--http-port", "8080", "--mode", "dhcp", "--dns2", "1.1.1.1"});
  ASSERT_TRUE(WaitForFile(ready));
  std::uint16_t port = 0;
  std::ifstream(ready) >> port;
  LoopbackSocket socket(port);

  ASSERT_TRUE(SendSq610Query(kSq610Port, socket));
  auto reply = socket.Receive();
  TDevInfo found;
  ASSERT_TRUE(ParseReply(reply.data(), reply.size(), &found));
  EXPECT_EQ(found.Family, 0);
  EXPECT_EQ(found.Mac, "00AABBCCDDEE");
  EXPECT_EQ(found.Name, "Gate");
  EXPECT_EQ(found.IP, "127.0.0.9");
  EXPECT_EQ(found.HttpPort, 8080);
  EXPECT_EQ(found.IpMode, kIpModeDhcp);
  EXPECT_EQ(found.Dns2, "1.1.1.1");

  TDevInfo edited = found;
  edited.Name = "Gate 2";
  edited.HttpPort = 81;
  edited.IpMode = kIpModeFixed;
  ASSERT_TRUE(SetSq610(socket, kSq610Port, edited, found));
  std::uint8_t expected[kSq610DatagramSize];
  ASSERT_TRUE(BuildSq610Set(edited, found, expected));
  for (int i = 0; i < 300 && ReadLines(record).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const auto lines = ReadLines(record);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], HexLine(expected, sizeof expected));

  ASSERT_TRUE(SendSq610Query(kSq610Port, socket));
  reply = socket.Receive();
  TDevInfo again;
  ASSERT_TRUE(ParseReply(reply.data(), reply.size(), &again));
  EXPECT_EQ(again.Name, "Gate 2");
  EXPECT_EQ(again.HttpPort, 81);
  EXPECT_EQ(again.IpMode, kIpModeFixed);
  for (const auto& host : socket.hosts) EXPECT_EQ(host, "255.255.255.255");
  std::remove(ready.c_str());
  std::remove(record.c_str());
}

TEST(SimulatedMoiCamera, AnswersTheSearchAndRecordsWendlesSetRequest) {
  const std::string ready = TempPath("moi.ready");
  const std::string record = TempPath("moi.record");
  std::remove(ready.c_str());
  std::remove(record.c_str());
  const std::uint16_t port = FreeUdpPort();
  Simulator sim({"python3", CAMTOOLS_SOURCE_DIR "/simulators/camera/moi_camera.py", "--bind", "127.0.0.1", "--port",
                 std::to_string(port), "--ready-file", ready, "--record", record, "--id", "CAMWENDLE0001",
                 "--alias", "Caf\xc3\xa9", "--ip", "127.0.0.20", "--sysver", "4.2.0.1", "--appver", "1.0.0.5",
                 "--http-port", "8081", "--reply-size", "195", "--dhcp", "--ddns-host", "cam.example.net",
                 "--user", "admin", "--password", "ABCDEFGHIJKLM", "--apply-settings"});
  ASSERT_TRUE(WaitForFile(ready));
  LoopbackSocket socket(port);

  SendMoiSearch(kMoiWendlePort, socket);
  auto reply = socket.Receive();
  TDevInfo found;
  ASSERT_TRUE(ParseReply(reply.data(), reply.size(), &found));
  EXPECT_EQ(found.Family, 2);
  EXPECT_EQ(found.Mac, "CAMWENDLE0001");
  EXPECT_EQ(found.Name, "Caf\xe9");
  EXPECT_EQ(found.IP, "127.0.0.20");
  EXPECT_EQ(found.Version, "4.2.0.1:1.0.0.5");
  EXPECT_EQ(found.HttpPort, 8081);
  EXPECT_EQ(found.IpMode, kIpModeDhcp);
  EXPECT_EQ(found.DdnsHost, "cam.example.net");

  TDevInfo edited = found;
  edited.IP = "127.0.0.21";
  edited.HttpPort = 82;
  ASSERT_TRUE(SetMoi(socket, kMoiWendlePort, "admin", "ABCDEFGHIJKLM", edited, found));
  const auto result = socket.Receive();  // the camera's set result, which Wendle drops
  ASSERT_GE(result.size(), 25u);
  EXPECT_EQ(result[4], 3);
  EXPECT_EQ(result[23], 0);  // accepted: the 13-character password arrived whole
  TDevInfo ignored;
  EXPECT_FALSE(ParseReply(result.data(), result.size(), &ignored));

  std::uint8_t expected[kMoiBufferSize];
  const std::size_t size = BuildMoiSetPacket("admin", "ABCDEFGHIJKLM", edited, expected);
  const auto lines = ReadLines(record);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "2 " + HexLine(expected, size));

  SendMoiSearch(kMoiWendlePort, socket);
  reply = socket.Receive();
  TDevInfo again;
  ASSERT_TRUE(ParseReply(reply.data(), reply.size(), &again));
  EXPECT_EQ(again.IP, "127.0.0.21");
  EXPECT_EQ(again.HttpPort, 82);
  std::remove(ready.c_str());
  std::remove(record.c_str());
}
