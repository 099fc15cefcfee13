// The main window under Wine on loopback: every broadcast and multicast send of the form is pointed
// at a probe socket of the test, which also plays the devices.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <ws2tcpip.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "wendle/families/MoiFamily.h"
#include "wendle/families/Sq610Family.h"
#include "wendle/main/Main.h"
#include "TestDriver.h"
#include "wendle/net/HisiDevicePost.h"
#include "wendle/win/Dialogs.h"
#include "wendle/lang/StrResourceData.h"
#include "wendle/win/StrRes.h"
#include "wendle/win/WinText.h"

using namespace wendle::main;
using namespace wendle::ui;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Sq610Reply(const std::uint8_t mac[6], const std::string& name, const std::uint8_t ip[4]) {
  Bytes d(256, 0);
  std::uint8_t* p = d.data();
  std::memcpy(p, "SQ610", 5);
  p += 5;
  auto item = [&](std::uint8_t tag, std::uint8_t length, const void* value, std::size_t size) {
    *p++ = tag;
    *p++ = length;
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

// Plays the answer of a MO_I camera. From the address on, the blocks of the 64-byte payload follow
// each other without a gap: address 34 to 37, rest 38 to 53, versions 54 to 61, port 62 and 63.
Bytes MoiReply(const std::string& id, const std::string& alias, const std::uint8_t ip[4]) {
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

// Owns the probe socket and the form for one test. The tests run the form's handlers on their own
// thread, by calling them directly or through PumpUntil.
class MainFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    probe_ = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    ASSERT_NE(probe_, INVALID_SOCKET);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(probe_, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    int size = sizeof local;
    // The bind was made with port 0; this fills in the port that the system chose, which the
    // rewrite hook needs.
    getsockname(probe_, reinterpret_cast<sockaddr*>(&local), &size);
    probePort_ = ntohs(local.sin_port);
    // Without a receive timeout the last recv of a Drain would block for good.
    const DWORD timeout = 300;
    setsockopt(probe_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);

    Application().Initialize();
    Application().Reset();
    // Set before the form is constructed, because a failed multicast set-up asks its question
    // while the form is being created. Yes lets the form go on.
    SetMessageBoxHook([this](const std::string& text, const std::string&, unsigned) {
      boxes_.push_back(text);
      return IDYES;
    });
    TMainOptions options;
    options.settings.adminUser = "root";
    const std::uint16_t port = probePort_;
    // The broadcast and the multicast address lead to the probe; other hosts keep their address
    // and port. Returning true lets the datagram go out, while the hooks that return false further
    // down hold it back.
    options.rewrite = [port](std::string& host, std::uint16_t& to) {
      if (host == "255.255.255.255" || host == "239.255.255.250") {
        host = "127.0.0.1";
        to = port;
      }
      return true;
    };
    options.multicastInterface = "127.0.0.1";
    options.libraryPath = "Z:\\nonexistent\\SORRELClient.dll";
    // Ticks come only from the tests' own Timer1Timer calls, which makes the ageing checks exact.
    options.timerEnabled = false;
    form_ = new TfrmMain(nullptr, options);
    Application().CreateForm(form_);
  }

  void TearDown() override {
    // Comes before the hooks are cleared and the probe is closed, since the form may still use
    // them while it is destroyed. The message box hook captures this and must not outlive the
    // fixture.
    delete form_;
    SetMessageBoxHook(nullptr);
    SetModalHook(nullptr);
    closesocket(probe_);
  }

  // Every datagram waiting at the probe, with the port it came from.
  std::vector<std::pair<Bytes, std::uint16_t>> DrainWithSenders() {
    // Collects until a receive fails, normally by the 300 ms timeout, so a call takes at least
    // that long. An empty datagram gives n = 0 and is kept.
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

  // Handles the waiting window messages, then tests done, again and again for up to 5 s; false
  // means that the time ran out. Replies are listed on this thread while it handles messages, so a
  // plain Sleep would not bring them in.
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

// The form is created but not shown here, so its receivers must already be listening before Show.
TEST_F(MainFormTest, StartsWithItsComponentsAndEndpoints) {
  EXPECT_EQ(form_->Caption(), "Search Tool");
  EXPECT_EQ(form_->ClientWidth(), 645);
  EXPECT_EQ(form_->ClientHeight(), 439);
  for (const char* name :
       {"Timer1", "btnFind", "btnApply", "btnClose", "img1", "SkinData1", "TeGroupBox1", "lblCard", "cmbCards",
        "Label1", "edCurIP", "Label7", "edCurSubmask", "Label9", "edCurGate", "Label10", "edCurDNS", "Label12",
        "edCurDNS2", "btnFill", "TeGroupBox2", "ListView", "lblDevNum", "spbExport", "TeGroupBox3", "PageControl",
        "tabGeneral", "tabOther", "SaveDialog1", "OpenDialog1", "Label3", "edName", "Label8", "edPort", "lblDataPort",
        "edDataPort", "Label4", "cmbIPAss", "cmbIPAssBak", "lblIP", "edIP", "lblSubmask", "edSubMask", "lblGateway",
        "edGateway", "rbDns_Fix", "rbDns_Auto", "lblDnsServer", "edDNSServer", "lblDnsServer2", "edDnsServer2",
        "Label5", "edUrl", "spbOpen", "Label6", "edOuterUrl", "spbCheckOuterUrl", "spbOpenOuterUrl", "Label11",
        "edVersion", "lblPreMac", "lblMac", "Label2", "edDDnsPwd", "btnUpgrade"})
    EXPECT_NE(form_->FindComponent(name), nullptr) << name;
  EXPECT_EQ(form_->cmbIPAssBak->ItemObject(2), 2);
  EXPECT_EQ(form_->ListView->ColumnCaption(2), "IP");
  EXPECT_EQ(form_->ClientIdText().size(), 36u);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(form_->Receiver(i).Active()) << i;
  // Only lower bounds, so a receiver that got a higher port still passes; the last check rules out
  // one port for both.
  EXPECT_GE(form_->Receiver(0).Port(), 9999);
  EXPECT_GE(form_->Receiver(1).Port(), 10000);
  EXPECT_NE(form_->Receiver(0).Port(), form_->Receiver(1).Port());
}

TEST_F(MainFormTest, ShowSendsTheBurstAndClosesCleanly) {
  form_->Show();
  // The datagrams wait in the probe's buffer, so the burst can be read after Show has returned.
  const auto burst = Drain();
  std::vector<std::string> expected = {"IMAGIAQUERY,0", "TOLVAQUERY,0",     "IPQUERY",
                                       "TOLVACAMQUERY,0", "SQ610",            "MO_I",
                                       "uicam query",   "SEARCH * CTP/1.0", std::string("\x10\x10\x01\x0F", 4),
                                       "SEARCH * HDS/1.0"};
  std::vector<std::string> heads;
  for (std::size_t i = 0; i < burst.size(); ++i) {
    // Only the known head of each datagram is compared, 13 bytes for "IMAGIAQUERY,0". Past the
    // tenth one the whole datagram is kept, so a surplus send makes the lists differ.
    const std::size_t n = i < expected.size() ? expected[i].size() : burst[i].size();
    heads.emplace_back(burst[i].begin(), burst[i].begin() + std::min(n, burst[i].size()));
  }
  // The multicast search needs the multicast sender, which loopback may refuse (then the Yes/No box).
  EXPECT_EQ(heads, boxes_.empty() ? expected : std::vector<std::string>(expected.begin(), expected.end() - 1));
  EXPECT_FALSE(form_->btnApply->Enabled());
  EXPECT_EQ(form_->lblDevNum->Caption(), "Count:");  // the language table's caption until the first tick
  form_->Close();
  EXPECT_TRUE(Application().Terminated());
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(form_->Receiver(i).Active()) << i;
}

TEST_F(MainFormTest, RepliesAreListedOnTheUserInterfaceThread) {
  form_->Show();
  Drain();
  ListTwoDevices();
  TListItem* first = form_->ListView->Item(0);  // sorted by IP: 10.77.0.9 first
  EXPECT_EQ(first->Caption(), "AJ");
  // Column 0 is the caption, so the IP of column 2 is found in SubItem(1).
  EXPECT_EQ(first->SubItem(0), "yard");
  EXPECT_EQ(first->SubItem(1), "10.77.0.9");
  EXPECT_EQ(form_->ListView->Item(1)->Caption(), "E");
  EXPECT_EQ(form_->ListView->Item(1)->SubItem(1), "10.77.0.20");
  EXPECT_EQ(form_->lblDevNum->Caption(), "Count:2");
  // The first reply selected the first item, which filled the panel.
  ASSERT_NE(form_->SelectedDevice(), nullptr);
  EXPECT_TRUE(form_->btnApply->Enabled());
  EXPECT_EQ(form_->edName->Text(), form_->SelectedDevice()->Name);

  // The list is already sorted by this column, so the click turns the order round.
  form_->ListViewColumnClick(form_->ListView, 2);  // IP descending
  EXPECT_EQ(form_->ListView->Item(0)->SubItem(1), "10.77.0.20");
}

// Every family search leaves the receiver its replies come back to.
TEST_F(MainFormTest, FamilySearchesLeaveTheirOwnReceivers) {
  form_->Show();
  const auto burst = DrainWithSenders();
  const struct { std::string head; int receiver; } cases[] = {
      {"IMAGIAQUERY,0", 0}, {"TOLVACAMQUERY,0", 0}, {"SQ610", 0}, {"MO_I", 1}, {"uicam query", 2},
      {"SEARCH * CTP/1.0", 3}, {std::string("\x10\x10\x01\x0F", 4), 4},
  };
  for (const auto& c : cases) {
    // Counted so that a search that was not sent, or was sent twice, fails too, and not only one
    // from the wrong port.
    int seen = 0;
    for (const auto& [bytes, port] : burst) {
      if (std::string(bytes.begin(), bytes.end()).compare(0, c.head.size(), c.head) != 0) continue;
      ++seen;
      EXPECT_EQ(port, form_->Receiver(c.receiver).Port()) << c.head;
    }
    EXPECT_EQ(seen, 1) << c.head;
  }
  // The next tick sends them again.
  form_->Timer1Timer(form_->Timer1);
  int again = 0;
  for (const auto& [bytes, port] : DrainWithSenders()) {
    // Each datagram adds 0 or 1, so the 3 expected below stands for one search from each of these
    // receivers.
    again += port == form_->Receiver(2).Port() || port == form_->Receiver(3).Port() || port == form_->Receiver(4).Port();
  }
  EXPECT_EQ(again, 3);
}

// Replies reach the read handler on every receiver, the multicast one included.
TEST_F(MainFormTest, RepliesOfEveryReceiverAreListed) {
  form_->Show();
  Drain();
  ASSERT_TRUE(form_->MulticastReceiver().Active());
  // The four addresses end in 3, 5, 6 and 8, so the expected rows follow from the sort by IP,
  // whatever order the receivers deliver in.
  Bytes uiv2(62, 0);
  std::memcpy(uiv2.data(), "uiv2", 4);
  uiv2[8] = 0x03;  // MAC 030000000000
  uiv2[16] = 10, uiv2[17] = 77, uiv2[18] = 0, uiv2[19] = 3;
  uiv2[52] = 54;
  SendToForm(2, uiv2);
  const std::string ctp = "REPLY\r\n-name five\r\n-ip 10.77.0.5\r\n-mac 05:00:00:00:00:00";
  SendToForm(3, Bytes(ctp.begin(), ctp.end()));
  // Bytes 2 and 3 tell these messages apart: 01 0F is the search of the burst, 01 8F its summary
  // answer, 0F 0F the request for details and 0F 8F the details. The summary adds no row itself;
  // it makes the form ask.
  Bytes summary(140, 0);
  summary[0] = summary[1] = 0x10;
  summary[2] = 0x01;
  summary[3] = 0x8F;
  SendToForm(4, summary);
  Bytes detail(136, 0);
  detail[0] = detail[1] = 0x10;
  detail[2] = 0x0F;
  detail[3] = 0x8F;
  std::memcpy(detail.data() + 8, "10.77.0.8", 9);
  detail[8 + 88] = 0x08;  // MAC 080000000000
  SendToForm(4, detail);
  // The multicast receiver takes datagrams up to its 8192-byte buffer; a longer one is dropped.
  const std::string hdsHead = "HDS/1.0 200 OK\r\nIP=10.77.0.6\r\nDevice-Name=six\r\nMAC=06-00\r\n";
  Bytes hds(hdsHead.begin(), hdsHead.end());
  hds.resize(8192, ' ');
  Bytes oversized(hdsHead.begin(), hdsHead.end());
  // The MAC becomes 07-00, so this datagram would show as a row of its own if it were taken.
  oversized[hdsHead.find("06-00") + 1] = '7';
  oversized.resize(8193, ' ');
  // Sent before the good one to the same receiver: once the good one is listed, the oversized one
  // has had its turn.
  SendToPort(form_->MulticastReceiver().Port(), oversized);
  SendToPort(form_->MulticastReceiver().Port(), hds);
  ASSERT_TRUE(PumpUntil([&] { return form_->ListView->ItemCount() == 4; }));
  // One more pump, so that a surplus row still in the queue would be seen.
  Application().ProcessMessages();
  std::vector<std::string> rows;
  for (int i = 0; i < form_->ListView->ItemCount(); ++i) {
    TListItem* item = form_->ListView->Item(i);
    rows.push_back(item->Caption() + " " + item->SubItem(0) + " " + item->SubItem(1));
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"F1  10.77.0.3", "H2 five 10.77.0.5", "AH six 10.77.0.6",
                                            "AH  10.77.0.8"}));
  // The summary was answered with a detail request from the fifth receiver.
  int requests = 0;
  for (const auto& [bytes, port] : DrainWithSenders()) {
    if (bytes.size() == 136 && bytes[2] == 0x0F && bytes[3] == 0x0F) {
      ++requests;
      EXPECT_EQ(port, form_->Receiver(4).Port());
    }
  }
  EXPECT_EQ(requests, 1);
}

TEST_F(MainFormTest, IpReplyIsAnsweredWithTheSendersAddress) {
  form_->Show();
  Drain();
  SendToForm(0, Bytes{'I', 'P', 'R', 'E', 'P', 'L', 'Y'});
  std::vector<Bytes> got;
  // Drain empties the socket, so the results are gathered over the rounds; each round waits about
  // 300 ms for silence.
  ASSERT_TRUE(PumpUntil([&] {
    auto more = Drain();
    got.insert(got.end(), more.begin(), more.end());
    return !got.empty();
  }));
  EXPECT_EQ(std::string(got[0].begin(), got[0].end()), "IPREPLY127.0.0.1");
  EXPECT_EQ(form_->ListView->ItemCount(), 0);
}

TEST_F(MainFormTest, SilentDevicesAgeOutTickByTick) {
  form_->Show();
  Drain();
  ListTwoDevices();
  // A device lives through two ticks without a new reply and goes with the third.
  form_->Timer1Timer(form_->Timer1);
  form_->Timer1Timer(form_->Timer1);
  EXPECT_EQ(form_->ListView->ItemCount(), 2);
  form_->Timer1Timer(form_->Timer1);
  EXPECT_EQ(form_->ListView->ItemCount(), 0);
  // The stored devices and the selection have to go along with the rows, since a row's Data points
  // to a TDevInfo.
  EXPECT_EQ(form_->Devices().Count(), 0u);
  EXPECT_EQ(form_->SelectedDevice(), nullptr);
  EXPECT_FALSE(form_->btnApply->Enabled());
  EXPECT_EQ(form_->lblDevNum->Caption(), "Count:0");
  EXPECT_EQ(form_->Tick(), 3);
  // Ticks 1 and 2 carry no IMAGIA query, tick 0 does.
  int imagia = 0;
  // This Drain holds the sends of all three ticks, so 1 means that just one of them carried the
  // query.
  for (const Bytes& d : Drain()) imagia += std::string(d.begin(), d.end()) == "IMAGIAQUERY,0";
  EXPECT_EQ(imagia, 1);
}

TEST_F(MainFormTest, ApplyFamily0SendsTheSetAndSearchesAgain) {
  form_->Show();
  Drain();
  ListTwoDevices();
  TListItem* item = form_->ListView->Item(1);
  // Copied before Apply, which clears the list: item and its data must not be used after that.
  const TDevInfo old = *static_cast<TDevInfo*>(item->Data);
  ASSERT_EQ(old.Family, 0);
  form_->ListView->SetSelected(item);
  form_->ShowSelectedDevice();
  form_->edName->SetText("gate");
  form_->btnApplyClick(form_->btnApply);
  TDevInfo next = old;
  next.Name = "gate";
  std::uint8_t expected[kSq610DatagramSize];
  // The expected bytes come from the program's own builder, so this checks the values the form
  // puts in, old and new, and not the layout of the packet.
  ASSERT_TRUE(BuildSq610Set(next, old, expected));
  const auto sent = Drain();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0], Bytes(expected, expected + kSq610DatagramSize));
  EXPECT_EQ(form_->ListView->ItemCount(), 0);  // Find cleared the list
  EXPECT_GT(sent.size(), 1u);                  // and sent a new burst
}

TEST_F(MainFormTest, ApplyFamily2AsksForTheAccount) {
  form_->Show();
  Drain();
  ListTwoDevices();
  TListItem* item = form_->ListView->Item(0);
  const TDevInfo old = *static_cast<TDevInfo*>(item->Data);
  ASSERT_EQ(old.Family, 2);
  form_->ListView->SetSelected(item);
  form_->ShowSelectedDevice();
  std::string presetUser, presetPassword;
  // Called during btnApplyClick, so the local strings it captures by reference are still alive. It
  // plays the user: it notes what the dialog offers, types a password and presses OK.
  SetModalHook([&](TForm& dialog) {
    auto* user = static_cast<TEdit*>(dialog.FindComponent("edUser"));
    auto* password = static_cast<TEdit*>(dialog.FindComponent("edPwd"));
    presetUser = user->Text();
    presetPassword = password->Text();
    // The spaces check the trimming: the packet below is built with the bare word.
    password->SetText(" s3cret ");
    dialog.SetModalResult(mrOk);
  });
  form_->edIP->SetIPString("10.77.0.99");
  form_->btnApplyClick(form_->btnApply);
  EXPECT_EQ(presetUser, "root");
  EXPECT_EQ(presetPassword, "");
  TDevInfo next = old;
  next.IP = "10.77.0.99";
  std::uint8_t expected[kMoiBufferSize];
  const std::size_t n = BuildMoiSetPacket("root", "s3cret", next, expected);
  ASSERT_EQ(n, kMoiSetSize);
  const auto sent = Drain();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0], Bytes(expected, expected + n));
}

TEST_F(MainFormTest, CancelledAccountDialogKeepsTheEntry) {
  form_->Show();
  Drain();
  ListTwoDevices();
  form_->ListView->SetSelected(form_->ListView->Item(0));
  SetModalHook([](TForm& dialog) { dialog.SetModalResult(mrCancel); });
  form_->btnApplyClick(form_->btnApply);
  // Neither a set nor a new search was sent, and as it is the search that clears the list, both
  // rows stay.
  EXPECT_TRUE(Drain().empty());
  EXPECT_EQ(form_->ListView->ItemCount(), 2);
}

TEST_F(MainFormTest, OddDatagramsAreDroppedAndTheNextOneIsHandled) {
  form_->Show();
  Drain();
  const std::uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5F}, ip[4] = {10, 77, 0, 30};
  // Same MAC and address as the good reply but another name, so the final name tells which of the
  // two was taken.
  Bytes oversized = Sq610Reply(mac, "big", ip);
  oversized.resize(1025, 0);                   // longer than the receiver's buffer
  SendToForm(0, oversized);
  SendToForm(0, Bytes{'S', 'Q', '6', '1', '0'});  // a bare tag: no Mac, not listed
  SendToForm(0, Bytes{0x10, 0x10});
  SendToForm(1, Bytes{'M', 'O', '_', 'I', 1});
  // Goes last to receiver 0, so the odd datagrams sent there came before it; it also shows that
  // the receiver still works after them.
  SendToForm(0, Sq610Reply(mac, "small", ip));
  ASSERT_TRUE(PumpUntil([&] { return form_->ListView->ItemCount() > 0; }));
  Application().ProcessMessages();
  ASSERT_EQ(form_->ListView->ItemCount(), 1);
  EXPECT_EQ(form_->ListView->Item(0)->SubItem(0), "small");
}

TEST_F(MainFormTest, LibraryDevicesArriveByWindowMessageAndNeverExpire) {
  form_->Show();
  TDevInfo found;
  found.Family = kFamilyHisi;
  found.Mac = "00:11:22:33:44:55";
  found.Name = "hisi";
  found.IP = "10.77.0.40";
  // The device enters by a message to the form's window and not by a socket, so the row appears
  // only once messages are handled.
  MakeHisiDevicePoster(form_->MessageHandle())(&found);
  ASSERT_TRUE(PumpUntil([&] { return form_->ListView->ItemCount() == 1; }));
  EXPECT_EQ(form_->ListView->Item(0)->Caption(), "H");
  EXPECT_EQ(form_->lblDevNum->Caption(), "Count:1");
  // Twelve ticks, against the three that remove a silent device found through a socket.
  for (int i = 0; i < 12; ++i) form_->Timer1Timer(form_->Timer1);
  EXPECT_EQ(form_->ListView->ItemCount(), 1);
  form_->btnFindClick(form_->btnFind);
  EXPECT_EQ(form_->ListView->ItemCount(), 0);
}

TEST_F(MainFormTest, PanelRulesReachTheRealControls) {
  form_->Show();
  Drain();
  ListTwoDevices();
  form_->ListView->SetSelected(form_->ListView->Item(0));  // the MO_I camera
  form_->ShowSelectedDevice();
  EXPECT_FALSE(form_->cmbIPAss->Visible());
  EXPECT_FALSE(form_->Label4->Visible());
  EXPECT_TRUE(form_->edName->ReadOnly());
  EXPECT_TRUE(form_->btnUpgrade->Visible());
  EXPECT_EQ(form_->btnUpgrade->Tag, 2);
  EXPECT_FALSE(form_->edDnsServer2->Enabled());
  EXPECT_EQ(form_->lblMac->Text(), "CAM0001");
  EXPECT_EQ(form_->edVersion->Text(), form_->SelectedDevice()->Version);
  form_->ListView->SetSelected(form_->ListView->Item(1));  // the SQ610 device, fixed address
  form_->ShowSelectedDevice();
  EXPECT_TRUE(form_->cmbIPAss->Visible());
  EXPECT_EQ(form_->cmbIPAss->ItemCount(), 3);
  // The check reads the number attached to the chosen entry and not the entry's index, so it holds
  // even if the entries are reordered.
  EXPECT_EQ(form_->cmbIPAss->ItemObject(form_->cmbIPAss->ItemIndex()), 2);
  EXPECT_FALSE(form_->rbDns_Fix->Visible());
  EXPECT_FALSE(form_->edName->ReadOnly());
  EXPECT_FALSE(form_->btnUpgrade->Visible());
  EXPECT_TRUE(form_->edIP->Enabled());
  EXPECT_EQ(form_->edIP->IPString(), "10.77.0.20");
  // The reply named port 80, the default of http, so the address shows no port.
  EXPECT_EQ(form_->edUrl->Text(), "http://10.77.0.20");
  form_->ListView->SetSelected(nullptr);
  // With no selection the panel is emptied and disabled instead of keeping the last device's
  // values.
  form_->ShowSelectedDevice();
  EXPECT_FALSE(form_->btnApply->Enabled());
  EXPECT_FALSE(form_->edName->Enabled());
  EXPECT_FALSE(form_->lblMac->Enabled());
  EXPECT_EQ(form_->edIP->IPString(), "0.0.0.0");
}

TEST_F(MainFormTest, UpdateTakesTheAdaptersNetworkAndApplies) {
  form_->Show();
  Drain();
  ListTwoDevices();
  TListItem* item = form_->ListView->Item(1);
  const TDevInfo old = *static_cast<TDevInfo*>(item->Data);
  form_->ListView->SetSelected(item);
  form_->ShowSelectedDevice();
  form_->edCurIP->SetText("192.168.5.7");  // the device keeps its host byte 20
  form_->edCurSubmask->SetText("255.255.255.0");
  form_->edCurGate->SetText("192.168.5.1");
  form_->edCurDNS->SetText("");
  EXPECT_TRUE(form_->btnFill->Enabled());
  form_->btnFillClick(form_->btnFill);
  ASSERT_EQ(boxes_.size(), 1u);  // the confirmation, answered Yes
  TDevInfo next = old;
  next.IP = "192.168.5.20";
  next.Mask = "255.255.255.0";
  next.Gateway = "192.168.5.1";
  next.Dns1 = next.Dns2 = "192.168.5.1";  // Custom DNS without adapter DNS: the gateway
  next.DnsAuto = false;
  std::uint8_t expected[kSq610DatagramSize];
  ASSERT_TRUE(BuildSq610Set(next, old, expected));
  const auto sent = Drain();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0], Bytes(expected, expected + kSq610DatagramSize));
}

// No caption is cut: in both editions every label, check and radio button holds its text in its
// font within its rectangle (wrapped where a label may wrap).
TEST_F(MainFormTest, EveryCaptionFitsItsControlInBothEditions) {
  struct Edition {
    const char* code;
    const unsigned char* table;
    size_t size;
  };
  for (const Edition& e : {Edition{"en", wendle::kEnglishLanguageTable, wendle::kEnglishLanguageTableSize},
                           Edition{"cn", wendle::kChineseLanguageTable, wendle::kChineseLanguageTableSize}}) {
    wendle::InstallLanguageTable(e.code, reinterpret_cast<const char*>(e.table), e.size);
    wendle::ApplyLanguage(*form_, "frmMain");
    // The count label is written by the form itself, so it is renewed here to be measured in the
    // language just installed.
    form_->UpdateDeviceCount();
    HDC dc = GetDC(form_->Handle());
    for (size_t i = 0; i < form_->ComponentCount(); ++i) {
      TComponent* c = form_->Components(i);
      const bool label = c->Class() == ComponentClass::Label;
      // The cast to TControl below is unchecked, so the class is tested first; the components also
      // include parts such as Timer1.
      if (!label && c->Class() != ComponentClass::CheckBox && c->Class() != ComponentClass::RadioButton) continue;
      auto* control = static_cast<TControl*>(c);
      if (!control->Visible()) continue;
      RECT client{};
      GetClientRect(control->Handle(), &client);
      if (!label) client.right -= 16;  // the box or circle in front of the text
      const std::wstring text = ToWide(control->Caption());
      // DrawTextW measures with the font of the DC, not that of the control, so the control's own
      // font is selected for the call and the old one put back.
      HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control->Handle(), WM_GETFONT, 0, 0)));
      // On entry the right edge is the width at which a label may wrap. DT_CALCRECT draws nothing
      // and returns the size needed; a single word wider than the label moves the right edge out,
      // so the width check catches that too.
      RECT need{0, 0, client.right, 0};
      DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &need,
                DT_CALCRECT | DT_NOPREFIX | (label ? DT_WORDBREAK : DT_SINGLELINE));
      SelectObject(dc, old);
      EXPECT_LE(need.right, client.right) << e.code << " " << c->Name() << " is too narrow";
      EXPECT_LE(need.bottom, client.bottom) << e.code << " " << c->Name() << " is too low";
    }
    ReleaseDC(form_->Handle(), dc);
  }
}

TEST_F(MainFormTest, WindowBitmapIsWritten) {
  form_->Show();
  const std::string path = "wendle_main_window_test.bmp";
  ASSERT_TRUE(SaveWindowBitmap(form_->Handle(), path));
  FILE* f = fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char magic[2] = {};
  EXPECT_EQ(fread(magic, 1, 2, f), 2u);
  fclose(f);
  // Removed before the last check, so a wrong header leaves no file behind.
  remove(path.c_str());
  EXPECT_EQ(std::string(magic, 2), "BM");
}

}  // namespace

namespace {

// Multicast set-up that fails (an interface the computer does not have) asks whether to go on.
class MulticastFailureTest : public ::testing::TestWithParam<int> {};

TEST_P(MulticastFailureTest, AnswerDecidesWhetherTheProgramRuns) {
  Application().Initialize();
  Application().Reset();
  int boxes = 0;
  unsigned boxStyle = 0;
  // Set before the form is constructed, since the question comes up while the form is being
  // created. It answers with the test's parameter, IDYES or IDNO.
  SetMessageBoxHook([&](const std::string&, const std::string&, unsigned style) {
    ++boxes;
    boxStyle = style;
    return GetParam();
  });
  TMainOptions options;
  options.rewrite = [](std::string&, std::uint16_t&) { return false; };  // nothing leaves the test
  // This address belongs to a range reserved for documentation, so no adapter should have it.
  options.multicastInterface = "192.0.2.1";
  options.libraryPath = "Z:\\nonexistent\\SORRELClient.dll";
  options.timerEnabled = false;
  auto* form = new TfrmMain(nullptr, options);
  Application().CreateForm(form);
  EXPECT_EQ(boxes, 1);
  // 20 is MB_YESNO (4) plus MB_ICONERROR (16).
  EXPECT_EQ(boxStyle, 20u);
  if (GetParam() == IDNO) {
    EXPECT_TRUE(Application().Terminated());
    EXPECT_FALSE(form->Receiver(0).Active());
  } else {
    EXPECT_FALSE(Application().Terminated());
    EXPECT_TRUE(form->Receiver(0).Active());
    // After Yes the form runs without this one socket, so code that asks for it has to expect
    // null.
    EXPECT_EQ(form->Socket(WendleEndpoint::MulticastSender), nullptr);
  }
  delete form;
  SetMessageBoxHook(nullptr);
}

INSTANTIATE_TEST_SUITE_P(YesAndNo, MulticastFailureTest, ::testing::Values(IDYES, IDNO));

}  // namespace

namespace {

// A 24-bit BMP file of the given size (rows of grey).
void WriteBmp(const std::string& path, int width, int height) {
  // BMP rows are padded to a multiple of 4 bytes: 265 pixels take 795 bytes and are stored in 796.
  const int stride = ((width * 3 + 3) / 4) * 4;
  // A negative height marks a bitmap stored from the top down, so the size uses its absolute
  // value.
  const int image = stride * (height < 0 ? -height : height);
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;
  // 14 + 40 = 54 bytes of headers; with height 0 they are the whole file, as no pixels are
  // written.
  file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
  file.bfSize = file.bfOffBits + static_cast<DWORD>(image);
  BITMAPINFOHEADER info{};
  info.biSize = sizeof info;
  info.biWidth = width;
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biSizeImage = static_cast<DWORD>(image);
  FILE* f = fopen(path.c_str(), "wb");
  fwrite(&file, sizeof file, 1, f);
  fwrite(&info, sizeof info, 1, f);
  std::vector<char> pixels(static_cast<std::size_t>(image), 0x60);
  if (!pixels.empty()) fwrite(pixels.data(), 1, pixels.size(), f);
  fclose(f);
}

// One logo file and what must become of it; shownWidth counts only when shown is true.
struct LogoCase {
  int width, height;
  bool shown;
  int shownWidth;
};

class LogoTest : public ::testing::TestWithParam<LogoCase> {};

TEST_P(LogoTest, LogoBesideTheProgramKeepsItsHeight) {
  char module[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, module, MAX_PATH);
  std::string logo = module;
  logo = logo.substr(0, logo.find_last_of("\\/") + 1) + "logo3.bmp";
  // The file has to exist before the form is created, as the form loads it by then.
  WriteBmp(logo, GetParam().width, GetParam().height);
  Application().Initialize();
  Application().Reset();
  TMainOptions options;
  options.rewrite = [](std::string&, std::uint16_t&) { return false; };
  options.multicastInterface = "127.0.0.1";
  options.libraryPath = "Z:\\nonexistent\\SORRELClient.dll";
  options.timerEnabled = false;
  SetMessageBoxHook([](const std::string&, const std::string&, unsigned) { return IDYES; });
  auto* form = new TfrmMain(nullptr, options);
  Application().CreateForm(form);
  EXPECT_EQ(!form->img1->Empty(), GetParam().shown);
  if (GetParam().shown) {
    // The picture is scaled to a height of 39 and keeps its proportions: 100 x 20 becomes 100 * 39
    // / 20 = 195 wide.
    EXPECT_EQ(form->img1->Height(), 39);
    EXPECT_EQ(form->img1->Width(), GetParam().shownWidth);
  }
  // The DDNS password is masked.
  EXPECT_EQ(SendMessageA(form->edDDnsPwd->Handle(), EM_GETPASSWORDCHAR, 0, 0), '*');
  delete form;
  SetMessageBoxHook(nullptr);
  // Otherwise the next form created from this folder would find the logo as well.
  DeleteFileA(logo.c_str());
}

// A logo to enlarge, one that already has the right height, and one without rows, whose height of
// 0 allows no scale and which must stay hidden.
INSTANTIATE_TEST_SUITE_P(Sizes, LogoTest,
                         ::testing::Values(LogoCase{100, 20, true, 195}, LogoCase{265, 39, true, 265},
                                           LogoCase{50, 0, false, 0}));

}  // namespace
