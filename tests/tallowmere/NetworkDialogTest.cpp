// The network configuration dialog: validation order and messages, and the set-network broadcast.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include "TestSupport.h"
#include "tallowmere/NetworkValidation.h"

using tt::Harness;

namespace {

// Takes the port first, in the order the checks run. dhcp keeps its default, so a DHCP case has to
// set it afterwards.
NetworkFields Fields(const char* port, const char* ip, const char* mask, const char* gateway, const char* dns) {
  NetworkFields f;
  f.port = port;
  f.ip = ip;
  f.mask = mask;
  f.gateway = gateway;
  f.dns = dns;
  return f;
}

// The defaults form a valid static setup, so a test changes just the field it is about and a
// refusal can be traced to it.
struct DialogInput {
  bool dhcp = false;
  QString ip = "192.168.1.30", mask = "255.255.255.0", gateway = "192.168.1.1", dns = "8.8.8.8", port = "8080";
  std::optional<QString> user;  // keep the preset when unset
  QString password = "secret";
};

// Opens the dialog for row 0, fills it and presses OK (then Cancel if OK did not close it).
int RunDialog(Harness& h, const DialogInput& in, QString* title = nullptr, QString* presetUser = nullptr) {
  AppController& c = *h.controller;
  // Armed before the dialog opens, because showNetworkConfiguration blocks until it closes. That
  // blocking also keeps the references captured here valid.
  tt::WhenModal("networkWindow", [&](QWidget* w) {
    if (title) *title = w->windowTitle();
    // Read before the user is overwritten below, so it is the dialog's own preset.
    if (presetUser) *presetUser = c.currCameraUser->text();
    // click() triggers the box's handlers as a user would. The address fields are then left as the
    // dialog sets them.
    if (in.dhcp) c.currCameraDHCP->click();
    if (!in.dhcp) {
      c.currCameraIP->setText(in.ip);
      c.currCameraMask->setText(in.mask);
      c.currCameraGateway->setText(in.gateway);
      c.currCameraDNS->setText(in.dns);
    }
    c.currCameraPort->setText(in.port);
    if (in.user) c.currCameraUser->setText(*in.user);
    c.currCameraPass->setText(in.password);
    w->findChild<QPushButton*>("basicOK")->click();
    if (w->isVisible()) w->findChild<QPushButton*>("basicCancel")->click();
  });
  return c.showNetworkConfiguration(0);
}

// Pads text with zeros to the 13 bytes a text field takes in the packet: "admin" becomes 5 letters
// and 8 zeros. text must not exceed 13 bytes, since the copy does not check.
std::vector<std::uint8_t> Field13(const std::string& text) {
  std::vector<std::uint8_t> f(13, 0);
  std::copy(text.begin(), text.end(), f.begin());
  return f;
}

}  // namespace

TEST(NetworkValidation, CasesInCheckOrder) {
  struct Case {
    NetworkFields fields;
    NetworkCheck expected;
  };
  const char* lan = "192.168.1.20";
  const char* m24 = "255.255.255.0";
  const char* gw = "192.168.1.1";
  const char* dns = "192.168.1.1";
  // The garbage addresses show that with DHCP only the port is checked.
  auto dhcp = [](const char* port) {
    NetworkFields f = Fields(port, "garbage", "garbage", "garbage", "garbage");
    f.dhcp = true;
    return f;
  };
  const Case cases[] = {
      {Fields("80", lan, m24, gw, dns), NetworkCheck::Ok},
      {Fields("32767", lan, m24, gw, dns), NetworkCheck::Ok},
      {Fields("79", lan, m24, gw, dns), NetworkCheck::Port},
      {Fields("32768", lan, m24, gw, dns), NetworkCheck::Port},
      {Fields("10000", lan, m24, gw, dns), NetworkCheck::Port},
      {Fields("65616", lan, m24, gw, dns), NetworkCheck::Port},
      {Fields("http", lan, m24, gw, dns), NetworkCheck::Port},
      {Fields(" 8080xyz", lan, m24, gw, dns), NetworkCheck::Ok},  // the leading number counts
      {Fields("79", "0.0.0.0", m24, gw, dns), NetworkCheck::Port},  // port first
      {Fields("80", "0.0.0.0", m24, gw, dns), NetworkCheck::Address},
      {Fields("80", "224.0.0.1", m24, gw, dns), NetworkCheck::Address},
      {Fields("80", "camera", m24, gw, dns), NetworkCheck::Address},
      {Fields("80", "127.0.0.1", "255.0.0.0", "127.0.0.2", dns), NetworkCheck::Ok},
      {Fields("80", "192.168.1.0", m24, gw, dns), NetworkCheck::Mask},
      {Fields("80", "192.168.1.255", m24, gw, dns), NetworkCheck::Ok},
      {Fields("80", lan, "255.255.0.255", gw, dns), NetworkCheck::Mask},
      {Fields("80", lan, "192.0.0.0", gw, dns), NetworkCheck::Mask},
      {Fields("80", lan, "255.255.255.255", gw, dns), NetworkCheck::Mask},
      {Fields("80", lan, "224.0.0.0", gw, dns), NetworkCheck::Ok},
      {Fields("80", "192.168.1.1", "255.255.255.252", "192.168.1.2", dns), NetworkCheck::Ok},
      {Fields("80", lan, m24, "192.168.2.1", dns), NetworkCheck::Gateway},
      {Fields("80", lan, m24, gw, "0.0.0.0"), NetworkCheck::Dns},
      {Fields("80", lan, m24, gw, "239.1.1.1"), NetworkCheck::Dns},
      {dhcp("8080"), NetworkCheck::Ok},
      {dhcp("79"), NetworkCheck::Port},
  };
  for (const Case& c : cases) {
    NetworkValues values;
    EXPECT_EQ(CheckNetworkFields(c.fields, &values), c.expected)
        << c.fields.port << " " << c.fields.ip << " " << c.fields.mask << " " << c.fields.gateway << " " << c.fields.dns;
  }
  NetworkValues v;
  NetworkFields f = dhcp("8080");
  ASSERT_EQ(CheckNetworkFields(f, &v), NetworkCheck::Ok);
  // The OR is zero only if all four are zero, so none of the garbage text reached the values.
  EXPECT_EQ(v.ipNet | v.maskNet | v.gatewayNet | v.dnsNet, 0u);
  EXPECT_STREQ(NetworkCheckMessage(NetworkCheck::Port), "The Http Port setting is illegal !");
  EXPECT_STREQ(NetworkCheckMessage(NetworkCheck::Address), "The IP Address setting is illegal !");
  EXPECT_STREQ(NetworkCheckMessage(NetworkCheck::Mask), "The Subnet Mask setting is illegal !");
  EXPECT_STREQ(NetworkCheckMessage(NetworkCheck::Gateway), "The Gateway setting is illegal !");
  EXPECT_STREQ(NetworkCheckMessage(NetworkCheck::Dns), "The DNS Server setting is illegal !");
}

TEST(NetworkDialog, SendsTheExactRequestAndRemovesTheCamera) {
  Harness h;
  // Discards packets that arrived earlier, so the one received below is the dialog's request.
  h.camera.drain();
  tt::ReplyFields fields;
  fields.id = "ABCDEFGHIJKLM";  // a full 13-byte id travels as received
  h.deliver(tt::SearchReply(fields));
  DialogInput in;
  in.password = "0123456789abcdef";  // 16 bytes: the first 12 are sent
  QString title, preset;
  EXPECT_EQ(RunDialog(h, in, &title, &preset), 1);
  EXPECT_EQ(title, "Anonymous Network Configuration");
  EXPECT_EQ(preset, "admin");
  // An accepted request takes the camera off the list at once, without waiting for an answer.
  EXPECT_TRUE(h.controller->camerasSnapshot().empty());
  EXPECT_TRUE(h.alerts.empty());

  const auto packet = h.camera.receive(2000);
  ASSERT_TRUE(packet);
  // These 27 bytes are followed by id, user and password at 27, 40 and 53 (13 bytes each), four
  // addresses from 66 and the port at 82, 84 in all. The 61 equals the number of bytes after its
  // second copy: 84 - 23.
  std::vector<std::uint8_t> expected = {'M', 'O', '_', 'I', 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                        61,  0,   0,   0,   61, 0, 0, 0, 0, 0, 0, 1};
  // The id fills all 13 bytes, while user and password are cut to 12, so at least one zero ends
  // them.
  for (const auto& f : {std::vector<std::uint8_t>{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M'},
                        Field13("admin"), Field13("0123456789ab")})
    expected.insert(expected.end(), f.begin(), f.end());
  for (std::uint8_t b : {192, 168, 1, 30, 255, 255, 255, 0, 192, 168, 1, 1, 8, 8, 8, 8}) expected.push_back(b);
  expected.push_back(0x1F);  // 8080 in network order
  expected.push_back(0x90);
  ASSERT_EQ(packet->size(), 84u);
  EXPECT_EQ(*packet, expected);
}

TEST(NetworkDialog, DhcpSendsZeroAddresses) {
  Harness h;
  h.camera.drain();
  h.deliver(tt::SearchReply(tt::ReplyFields()));
  DialogInput in;
  // The address defaults in the input are never typed in this mode, so the zeros come from the
  // dialog itself.
  in.dhcp = true;
  in.port = "80";
  EXPECT_EQ(RunDialog(h, in), 1);
  // The controls still exist after the dialog has closed, so their final state can be read here.
  EXPECT_FALSE(h.controller->currCameraIP->isEnabled());
  EXPECT_EQ(h.controller->currCameraIP->text(), "0.0.0.0");
  const auto packet = h.camera.receive(2000);
  ASSERT_TRUE(packet);
  ASSERT_EQ(packet->size(), 84u);
  // Bytes 66 to 81 hold address, mask, gateway and DNS, 4 bytes each. The port is still sent, high
  // byte first: 80 is 0, 80.
  EXPECT_EQ(std::vector<std::uint8_t>(packet->begin() + 66, packet->begin() + 82), std::vector<std::uint8_t>(16, 0));
  EXPECT_EQ((*packet)[82], 0);
  EXPECT_EQ((*packet)[83], 80);
}

TEST(NetworkDialog, RefusedEntriesKeepTheDialogAndSendNothing) {
  struct Case {
    DialogInput input;
    const char* message;
  };
  std::vector<Case> cases(4);
  cases[0].input.port = "10000";
  cases[0].message = "The Http Port setting is illegal !";
  cases[1].input.gateway = "10.0.0.1";
  cases[1].message = "The Gateway setting is illegal !";
  // A user that is set but empty clears the field; leaving it unset would keep the preset and the
  // entry would be accepted.
  cases[2].input.user = QString();
  cases[2].message = "Incorrect user or password !";
  cases[3].input.dhcp = true;
  cases[3].input.port = "79";
  cases[3].message = "The Http Port setting is illegal !";
  for (const Case& c : cases) {
    // A new harness for each case, so the alert count and the list hold nothing from the case
    // before.
    Harness h;
    h.camera.drain();
    h.deliver(tt::SearchReply(tt::ReplyFields()));
    EXPECT_NE(RunDialog(h, c.input), 1) << c.message;
    // Has to be an ASSERT, as the next line reads alerts[0]. One alert also shows that checking
    // stops at the first bad field.
    ASSERT_EQ(h.alerts.size(), 1u) << c.message;
    EXPECT_EQ(h.alerts[0], c.message);
    EXPECT_EQ(h.controller->camerasSnapshot().size(), 1u);
    // Nothing may arrive, so this wait always runs its full time and is kept short.
    EXPECT_FALSE(h.camera.receive(100)) << c.message;
  }
}

TEST(NetworkDialog, UserIsCutAtTwelveBytesBetweenCharacters) {
  Harness h;
  h.camera.drain();
  h.deliver(tt::SearchReply(tt::ReplyFields()));
  DialogInput in;
  // 11 letters and a 2-byte character: byte 12 would be half of it, so the whole character is
  // dropped and 11 bytes remain.
  in.user = QString::fromUtf8("abcdefghijk\xC3\xA9");  // 13 bytes; the last character would be cut
  // Seven 2-byte characters; six fit exactly into 12 bytes, so only the seventh goes.
  in.password = QString::fromUtf8("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");  // 14 bytes
  EXPECT_EQ(RunDialog(h, in), 1);
  const auto packet = h.camera.receive(2000);
  ASSERT_TRUE(packet);
  EXPECT_EQ(std::vector<std::uint8_t>(packet->begin() + 40, packet->begin() + 53), Field13("abcdefghijk"));
  EXPECT_EQ(std::vector<std::uint8_t>(packet->begin() + 53, packet->begin() + 66),
            Field13("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"));
}

// The list is empty, so both 0 and -1 are out of range. No WhenModal is armed: a dialog that did
// open would block the test.
TEST(NetworkDialog, StaleRowDoesNothing) {
  Harness h;
  EXPECT_EQ(h.controller->showNetworkConfiguration(0), 0);
  EXPECT_EQ(h.controller->showNetworkConfiguration(-1), 0);
  EXPECT_FALSE(h.controller->networkWindow->isVisible());
}

TEST(NetworkDialog, FieldsArePrefilledFromTheCamera) {
  Harness h;
  tt::ReplyFields fields;
  fields.portHost = 8081;
  fields.alias = "Gate";
  h.deliver(tt::SearchReply(fields));
  QString ip, port, title;
  // Starts as true so that the later EXPECT_FALSE holds only if the dialog was really read.
  bool dhcp = true;
  tt::WhenModal("networkWindow", [&](QWidget* w) {
    ip = h.controller->currCameraIP->text();
    port = h.controller->currCameraPort->text();
    dhcp = h.controller->currCameraDHCP->isChecked();
    title = w->windowTitle();
    w->findChild<QPushButton*>("basicCancel")->click();
  });
  // Cancel returns this value and, unlike an accepted OK, leaves the camera in the list.
  EXPECT_EQ(h.controller->showNetworkConfiguration(0), kModalResponseStop);
  EXPECT_EQ(ip, "192.168.1.20");
  EXPECT_EQ(port, "8081");
  EXPECT_FALSE(dhcp);
  EXPECT_EQ(title, "Gate Network Configuration");
  EXPECT_EQ(h.controller->camerasSnapshot().size(), 1u);
}
