// Wendle's family codecs against the simulated devices over loopback. The searches and sets are
// addressed to the broadcast address; the test socket sends them to the simulator's loopback port
// instead, so nothing leaves the machine.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/Bytes.h"
#include "support/SimulatorProcess.h"
#include "wendle/families/CommaTextFamilies.h"
#include "wendle/families/CtpFamily.h"
#include "wendle/families/FamilyTable.h"
#include "wendle/families/Fixed1010Family.h"
#include "wendle/families/HdsFamily.h"
#include "wendle/families/MoiFamily.h"
#include "wendle/families/Sq610Family.h"
#include "wendle/families/UicamFamily.h"

namespace {

// A UDP socket on loopback that delivers every datagram to one port.
class LoopbackSocket : public IDatagramSocket {
 public:
  // Port 0 in the zeroed address lets the system choose a free port for this end; target is the
  // simulator's port, to which everything is sent.
  explicit LoopbackSocket(std::uint16_t target) : target_(target) {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at);
  }
  ~LoopbackSocket() override { close(fd_); }

  // Keeps the host the codec asked for so that a test can check it, but ignores the port and sends
  // to target_ on loopback. That is why the tests can pass the families' real port constants. A
  // send counts as successful only when the whole datagram went out.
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
    // The time-out is split into seconds and microseconds: 1500 ms becomes 1 s and 500000 us.
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::vector<std::uint8_t> buffer(2048);
    const ssize_t n = recv(fd_, buffer.data(), buffer.size(), 0);
    // recv gives -1 when the time runs out, which turns into an empty vector, and callers take
    // that as no reply.
    buffer.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return buffer;
  }

  // Asks the system which port it chose at bind. The HDS tests need it to tell the simulator where
  // to reply.
  std::uint16_t Port() const {
    sockaddr_in at{};
    socklen_t length = sizeof at;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &length);
    return ntohs(at.sin_port);
  }

  // The host of each send, in order, before it was redirected to loopback.
  std::vector<std::string> hosts;

 private:
  int fd_;
  std::uint16_t target_;
};

// Lets the system pick a port and then closes the socket, so that the simulator can bind that port
// itself. The number is read into the address before the close.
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

// A file that does not exist yet gives an empty list, so the waiting loops can call this before
// the simulator has written anything.
std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The simulators record datagrams as hex without blanks, so "4d 4f" has to become "4d4f" before
// lines can be compared.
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
  const ScratchFolder scratch("wendlefam");
  const std::string ready = scratch.File("sq610.ready");
  const std::string record = scratch.File("sq610.record");
  SimulatorProcess sim({"python3", CAMTOOLS_SOURCE_DIR "/simulators/sq610/sq610_device.py", "--bind", "127.0.0.1", "--port",
                 "0", "--ready-file", ready, "--record", record, "--mac", "00AABBCCDDEE", "--name", "Gate",
                 "--ip", "127.0.0.9", "--http-port", "8080", "--mode", "dhcp", "--dns2", "1.1.1.1"});
  // The simulator was started with port 0 and writes the port it got into the ready file, so the
  // file must be there before the port is read.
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

  // Starts from the record just found, because the set builder is given both the old and the new
  // state.
  TDevInfo edited = found;
  edited.Name = "Gate 2";
  edited.HttpPort = 81;
  edited.IpMode = kIpModeFixed;
  ASSERT_TRUE(SetSq610(socket, kSq610Port, edited, found));
  std::uint8_t expected[kSq610DatagramSize];
  // Built from the same pair as the request just sent, so the recorded line can be compared byte
  // for byte.
  ASSERT_TRUE(BuildSq610Set(edited, found, expected));
  // Nothing comes back for a set, so the record file is polled, for up to 300 times 10 ms, about 3
  // seconds.
  for (int i = 0; i < 300 && ReadLines(record).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const auto lines = ReadLines(record);
  // One line although a query was sent too: this simulator's record holds the configuration only,
  // while the others below also list the queries.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], HexLine(expected, sizeof expected));

  // A second query shows that the device took the values over, not just that the bytes arrived.
  ASSERT_TRUE(SendSq610Query(kSq610Port, socket));
  reply = socket.Receive();
  TDevInfo again;
  ASSERT_TRUE(ParseReply(reply.data(), reply.size(), &again));
  EXPECT_EQ(again.Name, "Gate 2");
  EXPECT_EQ(again.HttpPort, 81);
  EXPECT_EQ(again.IpMode, kIpModeFixed);
  // Covers both queries and the set, since the socket collected the hosts of all three.
  for (const auto& host : socket.hosts) EXPECT_EQ(host, "255.255.255.255");
}

TEST(SimulatedMoiCamera, AnswersTheSearchAndRecordsWendlesSetRequest) {
  const ScratchFolder scratch("wendlefam");
  const std::string ready = scratch.File("moi.ready");
  const std::string record = scratch.File("moi.record");
  // Here the port is chosen beforehand and passed to the simulator, instead of being read back
  // from the ready file.
  const std::uint16_t port = FreeUdpPort();
  SimulatorProcess sim({"python3", CAMTOOLS_SOURCE_DIR "/simulators/camera/moi_camera.py", "--bind", "127.0.0.1", "--port",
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
  // The alias was given as the UTF-8 bytes c3 a9 and arrives in the record as the single byte e9.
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
  // It must be taken off the socket here, or the Receive after the second search would get this
  // datagram instead of the search reply.
  const auto result = socket.Receive();  // the camera's set result, which Wendle drops
  // Guards the two index reads below; byte 23 is the first one after the header.
  ASSERT_GE(result.size(), 25u);
  EXPECT_EQ(result[4], 3);
  EXPECT_EQ(result[23], 0);  // accepted: the 13-character password arrived whole
  // The result carries command 3, and only command 1 is read as a reply, so ParseReply has to
  // refuse it.
  TDevInfo ignored;
  EXPECT_FALSE(ParseReply(result.data(), result.size(), &ignored));

  std::uint8_t expected[kMoiBufferSize];
  const std::size_t size = BuildMoiSetPacket("admin", "ABCDEFGHIJKLM", edited, expected);
  const auto lines = ReadLines(record);
  // The search and the set request. The result has already come back, so there is no polling as in
  // the SQ610 test.
  ASSERT_EQ(lines.size(), 2u);
  // This record puts a number before the hex, here 2, the same as the command byte of the set
  // request.
  EXPECT_EQ(lines[1], "2 " + HexLine(expected, size));

  SendMoiSearch(kMoiWendlePort, socket);
  reply = socket.Receive();
  TDevInfo again;
  ASSERT_TRUE(ParseReply(reply.data(), reply.size(), &again));
  EXPECT_EQ(again.IP, "127.0.0.21");
  EXPECT_EQ(again.HttpPort, 82);
}

namespace {

// A simulator on a free loopback port, with its record file; both files go with the object.
class RunningSimulator {
 public:
  // Starts the script with the common arguments first and the test's own after them. A constructor
  // cannot use ASSERT to end the test, so a failed start shows only in ready, which each test
  // checks before it uses port.
  RunningSimulator(const std::string& tag, const std::string& script, std::vector<std::string> args)
      : scratch_("wendlefam-" + tag), ready_(scratch_.File("ready")), record_(scratch_.File("record")) {
    std::vector<std::string> argv = {"python3", std::string(CAMTOOLS_SOURCE_DIR) + "/simulators/" + script,
                                     "--bind", "127.0.0.1", "--port", "0", "--ready-file", ready_, "--record",
                                     record_};
    argv.insert(argv.end(), args.begin(), args.end());
    sim_ = std::make_unique<SimulatorProcess>(argv);
    ready = WaitForFile(ready_);
    // port stays 0 when the simulator did not come up.
    if (ready) std::ifstream(ready_) >> port;
  }
  // The process object goes first, while the scratch folder with the files it uses still exists.
  ~RunningSimulator() { sim_.reset(); }
  // The recorded datagrams (hex lines), once at least n are there.
  std::vector<std::string> Records(std::size_t n) const {
    // Waits for up to about 3 seconds and then returns whatever is there, which can be fewer than
    // n lines, so callers check the size before they index.
    for (int i = 0; i < 300 && ReadLines(record_).size() < n; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ReadLines(record_);
  }

  bool ready = false;
  std::uint16_t port = 0;

 private:
  // Must stay ahead of ready_ and record_: members are initialised in the order of declaration,
  // and both paths are made from this folder.
  ScratchFolder scratch_;
  std::string ready_, record_;
  std::unique_ptr<SimulatorProcess> sim_;
};

std::string Hex(const std::string& text) {
  return HexLine(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// Takes the next datagram and parses it. ASSERT cannot be used in a function that returns a value,
// so after a failure the caller gets an unfilled record; a printed size of 0 means that no reply
// came. sockets is needed only where reading a reply can send a request.
TDevInfo Read(LoopbackSocket& socket, IEndpointSockets* sockets = nullptr) {
  const auto reply = socket.Receive();
  TDevInfo found;
  EXPECT_TRUE(ParseReply(reply.data(), reply.size(), &found, sockets)) << reply.size();
  return found;
}

}  // namespace

TEST(SimulatedCommaTextDevices, AnswerTheQueriesAndTakeTheLines) {
  // The three families differ in their query and in the shape of their lines, but the device
  // script and the expected values are largely shared.
  const struct { int family; bool (*query)(std::uint16_t, IDatagramSocket&); const char* version; } cases[] = {
      {1, &SendImagiaQuery, "1.0.7"}, {7, &SendTolvaQuery, "1.0.7"}, {999, &SendTolvacamQuery, "1.0.7"}};
  for (const auto& c : cases) {
    RunningSimulator sim("text" + std::to_string(c.family), "commatext/commatext_device.py",
                         {"--family", std::to_string(c.family), "--mac", "00AABBCC0001", "--name", "Hall",
                          "--ip", "127.0.0.11", "--http-port", "8080", "--mode", "dhcp", "--password", "pw"});
    ASSERT_TRUE(sim.ready) << c.family;
    LoopbackSocket socket(sim.port);
    ASSERT_TRUE(c.query(kCommaTextPort, socket));
    const TDevInfo found = Read(socket);
    EXPECT_EQ(found.Family, c.family);
    EXPECT_EQ(found.Mac, "00AABBCC0001");
    EXPECT_EQ(found.IP, "127.0.0.11");
    EXPECT_EQ(found.HttpPort, 8080);
    EXPECT_EQ(found.IpMode, kIpModeDhcp);
    EXPECT_EQ(found.Version, c.version);
    EXPECT_EQ(found.Name, "Hall");
    EXPECT_EQ(found.SubType, c.family == 999 ? 0 : 2);  // families 1 and 7 read fields 20 and 21
    if (c.family == 7) continue;  // no configuration line

    TDevInfo edited = found;
    edited.Name = "Yard";
    edited.IP = "127.0.0.12";
    edited.HttpPort = 81;
    edited.IpMode = kIpModeFixed;
    // Families 1 and 999 have separate set functions with the same parameters; family 7 has left
    // the loop body by now.
    const bool sent = c.family == 1 ? SetImagia(socket, kCommaTextPort, "admin", "pw", edited, found)
                                    : SetTolvacam(socket, kCommaTextPort, "admin", "pw", edited, found);
    ASSERT_TRUE(sent);
    const std::string line = c.family == 1 ? BuildImagiaLine("admin", "pw", edited, found)
                                           : BuildTolvacamLine("admin", "pw", edited, found);
    const auto lines = sim.Records(2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], Hex(line));
    c.query(kCommaTextPort, socket);
    const TDevInfo again = Read(socket);
    EXPECT_EQ(again.IP, "127.0.0.12");
    EXPECT_EQ(again.HttpPort, 81);
    EXPECT_EQ(again.IpMode, kIpModeFixed);
    EXPECT_EQ(again.Name, c.family == 1 ? "Yard" : "Hall");  // the family-999 line carries no name
    // A wrong account changes nothing.
    TDevInfo other = again;
    // 99 is a value that nothing else in the test uses, so it would show up at once if the device
    // took the line.
    other.HttpPort = 99;
    c.family == 1 ? SetImagia(socket, kCommaTextPort, "admin", "bad", other, again)
                  : SetTolvacam(socket, kCommaTextPort, "admin", "bad", other, again);
    // The fourth line is the one with the wrong password, after query, set and query. Waiting for
    // it makes sure the device has it before the last query, so that 81 is not just an answer
    // given too early.
    sim.Records(4);
    c.query(kCommaTextPort, socket);
    EXPECT_EQ(Read(socket).HttpPort, 81);
  }
}

TEST(SimulatedUicamDevice, AnswersAndTakesThePatchedRecord) {
  RunningSimulator sim("uicam", "uicam/uicam_device.py",
                       {"--mac", "00AABBCC0003", "--ip", "127.0.0.13", "--http-port", "8080", "--mode", "pppoe",
                        "--ddns-user", "du", "--ddns-password", "dp", "--ddns-host", "dh.example"});
  ASSERT_TRUE(sim.ready);
  LoopbackSocket socket(sim.port);
  // Sent to the simulator's port like the rest; the reply it draws also supplies the raw record
  // that the later set request is built on.
  SendUicamQuery(kUicamPort, socket);
  const TDevInfo found = Read(socket);
  EXPECT_EQ(found.Family, 3);
  EXPECT_EQ(found.Mac, "00AABBCC0003");
  EXPECT_EQ(found.IP, "127.0.0.13");
  EXPECT_EQ(found.HttpPort, 8080);
  EXPECT_EQ(found.IpMode, kIpModePppoe);
  EXPECT_EQ(found.Version, "0A-1B");
  EXPECT_EQ(found.DdnsUser, "du");
  EXPECT_EQ(found.DdnsPassword, "dp");
  EXPECT_EQ(found.DdnsHost, "dh.example");
  EXPECT_EQ(found.AuthUser, "");  // the device's account stays in the raw reply

  TDevInfo edited = found;
  edited.IP = "127.0.0.14";
  edited.HttpPort = 81;
  edited.IpMode = kIpModeDhcp;
  // The user and password are left empty and the set still goes through.
  ASSERT_TRUE(SetUisp(socket, kUicamPort, "", "", edited, found));
  std::uint8_t expected[kUivRecordSize];
  // The result is null on success, the opposite sense of the builders that return true.
  ASSERT_EQ(BuildUispPacket(edited, found, expected), nullptr);
  const auto lines = sim.Records(2);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], HexLine(expected, sizeof expected));
  SendUicamQuery(kUicamPort, socket);
  const TDevInfo again = Read(socket);
  EXPECT_EQ(again.IP, "127.0.0.14");
  EXPECT_EQ(again.HttpPort, 81);
  EXPECT_EQ(again.IpMode, kIpModeDhcp);
  // The DDNS user was not edited and must come through the set unchanged.
  EXPECT_EQ(again.DdnsUser, "du");
}

TEST(SimulatedCtpDevice, AnswersAndTakesTheSetMessage) {
  RunningSimulator sim("ctp", "ctp/ctp_device.py",
                       {"--ip", "127.0.0.15", "--name", "Porch", "--http-port", "8080", "--password", "pelut"});
  ASSERT_TRUE(sim.ready);
  LoopbackSocket socket(sim.port);
  SendCtpSearch(kCtpPort, socket);
  const TDevInfo found = Read(socket);
  EXPECT_EQ(found.Family, 5);
  EXPECT_EQ(found.Mac, "00:AA:BB:CC:00:05");
  EXPECT_EQ(found.Name, "Porch");
  EXPECT_EQ(found.IP, "127.0.0.15");
  EXPECT_EQ(found.HttpPort, 8080);
  EXPECT_EQ(found.DeviceId, "CTP-0005");

  TDevInfo edited = found;
  edited.Name = "Porch 2";
  edited.IP = "127.0.0.16";
  // A set for this family sends one message, so two recorded lines, search and set, are expected
  // next.
  ASSERT_TRUE(SetCtp(socket, kCtpPort, "admin", "pelut", edited, found));
  const auto lines = sim.Records(2);
  ASSERT_EQ(lines.size(), 2u);
  // The builder takes the password but no user name, and its text equals what was recorded, so
  // "admin" is not part of the message.
  EXPECT_EQ(lines[1], Hex(BuildCtpSet("pelut", edited, found)));
  SendCtpSearch(kCtpPort, socket);
  const TDevInfo again = Read(socket);
  EXPECT_EQ(again.Name, "Porch 2");
  EXPECT_EQ(again.IP, "127.0.0.16");
}

namespace {

// The family-6 search as the burst sends it.
void SendHdsSearch(IDatagramSocket& to) {
  // The empty line at the end closes the header block; Content-Length:0 says that no body follows.
  const std::string search =
      "SEARCH * HDS/1.0\r\nCSeq:1\r\nClient-ID:CID\r\nAccept-Type:text/HDP\r\nContent-Length:0\r\n\r\n";
  // The group address is only noted by LoopbackSocket, which delivers the search to the simulator
  // by unicast.
  to.SendTo(kHdsGroup, kHdsPort, reinterpret_cast<const std::uint8_t*>(search.data()), search.size());
}

}  // namespace

TEST(SimulatedHdsDevice, AnswersAndTakesTheChangedGroups) {
  // This socket only receives, so its target is 0. It must exist before the simulator starts,
  // because its port goes into the --reply-to argument.
  LoopbackSocket socket(0);
  RunningSimulator sim("hds", "hds/hds_device.py",
                       // Loopback only, by unicast: no group to join here (the private network test joins it).
                       {"--no-join", "--reply-to", "127.0.0.1:" + std::to_string(socket.Port()), "--ip", "127.0.0.16",
                        "--name", "Gate", "--dhcp"});
  ASSERT_TRUE(sim.ready);
  // A second socket for sending. Replies do not come back to it but to the --reply-to port, so
  // Read is called on the first one.
  LoopbackSocket to(sim.port);
  SendHdsSearch(to);
  const TDevInfo found = Read(socket);
  EXPECT_EQ(found.Family, 6);
  EXPECT_EQ(found.Mac, "00-AA-BB-CC-00-06");
  EXPECT_EQ(found.Name, "Gate");
  EXPECT_EQ(found.IP, "127.0.0.16");
  EXPECT_EQ(found.IpMode, kIpModeDhcp);
  EXPECT_EQ(found.DeviceId, "HDS-0006");
  EXPECT_EQ(found.Version, "V6.0.1");

  TDevInfo edited = found;
  edited.Name = "Gate 2";
  edited.IpMode = kIpModeFixed;
  edited.HttpPort = 81;
  ASSERT_TRUE(SetHds(to, "CID", "admin", "pelut", edited, found));
  const char* refusal = nullptr;
  const auto messages = BuildHdsSets("CID", "admin", "pelut", edited, found, &refusal);
  // The three edits, name, address mode and port, lead to three separate messages.
  ASSERT_EQ(messages.size(), 3u);
  // The search and the three set messages.
  const auto lines = sim.Records(4);
  ASSERT_EQ(lines.size(), 4u);
  // Also fixes the order: the messages must arrive as the builder lists them, shifted by one
  // because of the search.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(lines[i + 1], Hex(messages[i])) << i;
  SendHdsSearch(to);
  const TDevInfo again = Read(socket);
  EXPECT_EQ(again.Name, "Gate 2");
  EXPECT_EQ(again.IpMode, kIpModeFixed);
  EXPECT_EQ(again.HttpPort, 81);
}

// A device that reports no DNS server takes the whole network command without DNS options.
TEST(SimulatedHdsDevice, TakesANewAddressWithoutDnsOptions) {
  LoopbackSocket socket(0);
  RunningSimulator sim("hdsnodns", "hds/hds_device.py",
                       {"--no-join", "--reply-to", "127.0.0.1:" + std::to_string(socket.Port()), "--ip", "127.0.0.16",
                        "--dns1", "", "--dns2", ""});
  ASSERT_TRUE(sim.ready);
  LoopbackSocket to(sim.port);
  SendHdsSearch(to);
  const TDevInfo found = Read(socket);
  // Both conditions are what the test is about, so it stops if the simulator did not start out
  // with a fixed address and no DNS server.
  ASSERT_EQ(found.IpMode, kIpModeFixed);
  ASSERT_EQ(found.Dns1, "");
  TDevInfo edited = found;
  edited.IP = "127.0.0.17";
  // Automatic DNS together with a new address: the command has no server to name, and the device
  // must still accept it.
  edited.DnsAuto = true;
  ASSERT_TRUE(SetHds(to, "CID", "admin", "pelut", edited, found));
  // The search and a single message, as address and DNS mode travel together.
  ASSERT_EQ(sim.Records(2).size(), 2u);
  SendHdsSearch(to);
  const TDevInfo again = Read(socket);
  EXPECT_EQ(again.IP, "127.0.0.17");
  EXPECT_TRUE(again.DnsAuto);
  EXPECT_EQ(again.Dns1, "");
  EXPECT_EQ(again.Dns2, "");
}

TEST(SimulatedFixed1010Device, TwoStepDiscoveryAndSet) {
  RunningSimulator sim("f1010", "fixed1010/fixed1010_device.py",
                       {"--ip", "127.0.0.18", "--name", "Barn", "--mode-byte", "5", "--ddns-user", "du"});
  ASSERT_TRUE(sim.ready);
  LoopbackSocket socket(sim.port);
  struct Sockets : IEndpointSockets {
    explicit Sockets(IDatagramSocket& s) : socket(s) {}
    // Only UdpServer5 has a socket. If the reader asked for another endpoint it would get null,
    // the detail request would not reach the device and the next Read would fail.
    IDatagramSocket* Socket(WendleEndpoint e) override { return e == WendleEndpoint::UdpServer5 ? &socket : nullptr; }
    IDatagramSocket& socket;
  } sockets(socket);

  // One full discovery: the search brings a summary, parsing the summary sends the detail request
  // through sockets, and the next datagram is the detail. The false from the first ParseReply is
  // therefore the normal course.
  auto discover = [&] {
    Send1010Search(k1010Port, socket);
    const auto summary = socket.Receive();
    TDevInfo none;
    EXPECT_FALSE(ParseReply(summary.data(), summary.size(), &none, &sockets));  // answered with a request
    return Read(socket, &sockets);
  };
  const TDevInfo found = discover();
  EXPECT_EQ(found.Family, 8);
  EXPECT_EQ(found.Mac, "00AABBCC0008");
  EXPECT_EQ(found.DeviceId, "0102030405AB08");
  EXPECT_EQ(found.IP, "127.0.0.18");
  EXPECT_EQ(found.Name, "Barn");
  // The simulator was started with mode byte 5, which has to read as DHCP.
  EXPECT_EQ(found.IpMode, kIpModeDhcp);
  EXPECT_EQ(found.DataPort, 5000);
  EXPECT_EQ(found.Word94, 0x1234);
  EXPECT_EQ(found.DdnsUser, "du");

  TDevInfo edited = found;
  edited.Name = "Barn 2";
  edited.IpMode = kIpModeFixed;
  edited.HttpPort = 81;
  ASSERT_TRUE(Set1010(socket, k1010Port, "admin", "", edited, found));
  std::uint8_t expected[k1010SetSize];
  Build1010Set(edited, found, expected);
  // Search, detail request and set, so the set is at index 2.
  const auto lines = sim.Records(3);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], HexLine(expected, sizeof expected));
  // Both steps run again, because the summary alone does not fill a record.
  const TDevInfo again = discover();
  EXPECT_EQ(again.Name, "Barn 2");
  EXPECT_EQ(again.IpMode, kIpModeFixed);
  EXPECT_EQ(again.HttpPort, 81);
}

// The simulators' odd replies: Wendle drops what it must not list and refuses what it cannot set.
TEST(SimulatedOddReplies, AreDroppedOrRefused) {
  {
    // A family-1 reply of 19 fields whose DNS is not automatic lacks field 19.
    RunningSimulator sim("odd1", "commatext/commatext_device.py", {"--family", "1", "--fields", "19"});
    ASSERT_TRUE(sim.ready);
    LoopbackSocket socket(sim.port);
    SendImagiaQuery(kCommaTextPort, socket);
    const auto reply = socket.Receive();
    // Makes sure that a reply did arrive; an empty one would be refused as well and prove nothing
    // about the missing field.
    ASSERT_FALSE(reply.empty());
    TDevInfo d;
    EXPECT_FALSE(ParseReply(reply.data(), reply.size(), &d));
  }
  {
    // A port text that is not a port gives 80, never a wrapped number.
    RunningSimulator sim("odd999", "commatext/commatext_device.py", {"--family", "999", "--port-text", "65617"});
    ASSERT_TRUE(sim.ready);
    LoopbackSocket socket(sim.port);
    SendTolvacamQuery(kCommaTextPort, socket);
    // 65617 is 65536 + 81, so a value cut to 16 bits would have given 81.
    EXPECT_EQ(Read(socket).HttpPort, 80);
  }
  {
    // Without its MAC line a reply is dropped, even though the other lines are there.
    RunningSimulator sim("odd5", "ctp/ctp_device.py", {"--no-mac"});
    ASSERT_TRUE(sim.ready);
    LoopbackSocket socket(sim.port);
    SendCtpSearch(kCtpPort, socket);
    const auto reply = socket.Receive();
    ASSERT_FALSE(reply.empty());
    TDevInfo d;
    EXPECT_FALSE(ParseReply(reply.data(), reply.size(), &d));
  }
  {
    RunningSimulator sim("odd5b", "ctp/ctp_device.py", {"--ddns-last", "--ddns-user", "bob", "--ddns-host", "h"});
    ASSERT_TRUE(sim.ready);
    LoopbackSocket socket(sim.port);
    SendCtpSearch(kCtpPort, socket);
    // Taking "-ddns" off "-ddnsuser bob" leaves "user bob", and one more character is skipped as
    // the separator, which gives "ser bob".
    EXPECT_EQ(Read(socket).DdnsHost, "ser bob");  // "-ddns" matches the "-ddnsuser" line that comes first
  }
  {
    // Strings that start inside the fixed part: the device is listed but cannot be set.
    RunningSimulator sim("odd3", "uicam/uicam_device.py", {"--string-offset", "50"});
    ASSERT_TRUE(sim.ready);
    LoopbackSocket socket(sim.port);
    SendUicamQuery(kUicamPort, socket);
    const TDevInfo found = Read(socket);
    // The same record is passed as edited and old, so the refusal comes from the record itself and
    // not from an edit. The check returns the reason as text.
    EXPECT_STREQ(UispSetCheck("", "", found, found), kRefusedRecord);
    EXPECT_FALSE(SetUisp(socket, kUicamPort, "", "", found, found));
    EXPECT_EQ(sim.Records(1).size(), 1u);  // only the query arrived
  }
  {
    // A summary too short for the detail request draws none.
    RunningSimulator sim("odd8", "fixed1010/fixed1010_device.py", {"--summary-size", "139"});
    ASSERT_TRUE(sim.ready);
    LoopbackSocket socket(sim.port);
    Send1010Search(k1010Port, socket);
    const auto summary = socket.Receive();
    // Confirms the size first, so that the refusal below is known to concern a 139-byte summary
    // and not a time-out.
    ASSERT_EQ(summary.size(), 139u);
    TDevInfo d;
    // Calls the request function directly, because ParseReply gives false for a good summary too
    // and could not show the difference.
    EXPECT_FALSE(Request1010Detail(summary.data(), summary.size(), k1010Port, socket));
    EXPECT_EQ(sim.Records(1).size(), 1u);
  }
}
