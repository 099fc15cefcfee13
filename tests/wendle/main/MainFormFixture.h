/*
 * Builds a fresh TfrmMain for each test and lets the test talk to it in datagrams. SetUp binds the
 * probe first, since its port goes into the options the form is constructed with; TearDown undoes
 * the steps in reverse. A test sends bytes from Sq610Reply or MoiReply with SendToForm, calls
 * PumpUntil so that the form handles them, and reads what the form sent with Drain. The message
 * box hook answers Yes and keeps the texts in boxes_.
 */
#pragma once
// The main window under Wine on loopback, for tests: every broadcast and multicast send of the form
// is pointed at a probe socket of the test, which also plays the devices.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <ws2tcpip.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "wendle/families/Sq610Family.h"
#include "wendle/main/Main.h"
#include "wendle/win/Dialogs.h"

using namespace wendle::main;
using namespace wendle::ui;

namespace mainform {

using Bytes = std::vector<std::uint8_t>;

// Writes items of tag, length and value after the five-byte signature. They end at byte 79 (5 + 8
// + 18 + 18 + 5 * 6); the rest of the 256 bytes stays zero.
inline Bytes Sq610Reply(const std::uint8_t mac[6], const std::string& name, const std::uint8_t ip[4]) {
  Bytes d(256, 0);
  std::uint8_t* p = d.data();
  std::memcpy(p, "SQ610", 5);
  p += 5;
  auto item = [&](std::uint8_t tag, std::uint8_t length, const void* value, std::size_t size) {
    *p++ = tag;
    *p++ = length;
    // Only size bytes are copied but the cursor moves by length, so "porch" fills 5 of its 16
    // bytes and leaves 11 zeros. A size above the length would be overwritten by the next item.
    std::memcpy(p, value, size);
    p += length;
  };
  const std::uint8_t mask[4] = {255, 255, 255, 0}, gateway[4] = {ip[0], ip[1], ip[2], 1};
  const std::uint8_t port[4] = {80, 0, 0, 0}, mode[4] = {0, 0, 2, 0};
  item(kSq610Mac, 6, mac, 6);
  item(kSq610Name, 16, name.data(), name.size());
  item(kSq610Version, 16, "V1.0", 4);
  item(kSq610Ip, 4, ip, 4);
  item(kSq610Mask, 4, mask, 4);
  item(kSq610Gateway, 4, gateway, 4);
  item(kSq610HttpPort, 4, port, 4);
  item(kSq610IpMode, 4, mode, 4);
  return d;
}

// The payload starts after the 23-byte header and has fixed offsets: id at 0, alias at 13, address
// at 34. An id over 13 bytes or an alias over 21 would run into the field after it.
inline Bytes MoiReply(const std::string& id, const std::string& alias, const std::uint8_t ip[4]) {
  Bytes d(23 + 64, 0);
  std::memcpy(d.data(), "MO_I", 4);
  d[4] = 1;    // search reply
  d[15] = 64;  // payload length
  std::uint8_t* p = d.data() + 23;
  std::memcpy(p, id.data(), id.size());
  std::memcpy(p + 13, alias.data(), alias.size());
  const std::uint8_t rest[16] = {255, 255, 255, 0, ip[0], ip[1], ip[2], 1, ip[0], ip[1], ip[2], 1, 0, 0, 0, 0};
  std::memcpy(p + 34, ip, 4);
  std::memcpy(p + 38, rest, 16);
  const std::uint8_t versions[8] = {4, 2, 0, 1, 1, 0, 0, 5};
  std::memcpy(p + 54, versions, 8);
  p[62] = 0;  // port 80 in network order
  p[63] = 80;
  return d;
}

class MainFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    probe_ = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    ASSERT_NE(probe_, INVALID_SOCKET);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, which getsockname then reports.
    ASSERT_EQ(bind(probe_, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    int size = sizeof local;
    getsockname(probe_, reinterpret_cast<sockaddr*>(&local), &size);
    probePort_ = ntohs(local.sin_port);
    // This timeout is what ends a Drain: 300 ms without a datagram counts as the end of the
    // traffic.
    const DWORD timeout = 300;
    setsockopt(probe_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);

    Application().Initialize();
    Application().Reset();
    SetMessageBoxHook([this](const std::string& text, const std::string&, unsigned) {
      boxes_.push_back(text);
      return IDYES;
    });
    TMainOptions options;
    options.settings.adminUser = "root";
    const std::uint16_t port = probePort_;
    options.rewrite = [port](std::string& host, std::uint16_t& to) {
      if (host == "255.255.255.255" || host == "239.255.255.250") {
        host = "127.0.0.1";
        to = port;
      }
      return true;
    };
    options.multicastInterface = "127.0.0.1";
    options.libraryPath = "Z:\\nonexistent\\SORRELClient.dll";
    options.timerEnabled = false;
    // Runs after the defaults are set and before the form is constructed, so a derived fixture's
    // values win.
    AdjustOptions(options);
    form_ = new TfrmMain(nullptr, options);
    Application().CreateForm(form_);
  }

  // Derived fixtures change the form's options here.
  virtual void AdjustOptions(TMainOptions&) {}

  void TearDown() override {
    // The form goes first, while the hooks and the probe it may use still exist.
    delete form_;
    SetMessageBoxHook(nullptr);
    SetModalHook(nullptr);
    closesocket(probe_);
  }

  // Every datagram waiting at the probe, with the port it came from.
  std::vector<std::pair<Bytes, std::uint16_t>> DrainWithSenders() {
    std::vector<std::pair<Bytes, std::uint16_t>> got;
    for (;;) {
      Bytes buffer(9000);
      sockaddr_in from{};
      int size = sizeof from;
      const int n = recvfrom(probe_, reinterpret_cast<char*>(buffer.data()), static_cast<int>(buffer.size()), 0,
                             reinterpret_cast<sockaddr*>(&from), &size);
      if (n < 0) break;
      buffer.resize(static_cast<std::size_t>(n));
      got.emplace_back(buffer, ntohs(from.sin_port));
    }
    return got;
  }

  void SendToPort(std::uint16_t port, const Bytes& data) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    sendto(probe_, reinterpret_cast<const char*>(data.data()), static_cast<int>(data.size()), 0,
           reinterpret_cast<sockaddr*>(&to), sizeof to);
  }

  // Every datagram waiting at the probe.
  std::vector<Bytes> Drain() {
    std::vector<Bytes> got;
    for (;;) {
      Bytes buffer(9000);
      const int n = recv(probe_, reinterpret_cast<char*>(buffer.data()), static_cast<int>(buffer.size()), 0);
      if (n < 0) break;
      buffer.resize(static_cast<std::size_t>(n));
      got.push_back(buffer);
    }
    return got;
  }

  void SendToForm(int receiver, const Bytes& data) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(form_->Receiver(receiver).Port());
    sendto(probe_, reinterpret_cast<const char*>(data.data()), static_cast<int>(data.size()), 0,
           reinterpret_cast<sockaddr*>(&to), sizeof to);
  }

  template <typename Done>
  bool PumpUntil(Done done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
      Application().ProcessMessages();
      if (done()) return true;
      ::Sleep(5);
    }
    return false;
  }

  void ListTwoDevices() {
    const std::uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, ip0[4] = {10, 77, 0, 20},
                       ip2[4] = {10, 77, 0, 9};
    SendToForm(0, Sq610Reply(mac, "porch", ip0));
    SendToForm(1, MoiReply("CAM0001", "yard", ip2));
    ASSERT_TRUE(PumpUntil([&] { return form_->ListView->ItemCount() == 2; }));
  }

  SOCKET probe_ = INVALID_SOCKET;
  std::uint16_t probePort_ = 0;
  TfrmMain* form_ = nullptr;
  std::vector<std::string> boxes_;
};

}  // namespace mainform
