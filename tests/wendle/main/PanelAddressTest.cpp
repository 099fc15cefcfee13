// The panel's addresses through the real window under Wine: what an address control shows is what
// Apply sends, and a field that does not hold a whole address is refused by its name with nothing
// sent. Sends go to the test's loopback socket.
#include <algorithm>

#include "MainFormFixture.h"
#include "wendle/families/CommaTextFamilies.h"
#include "wendle/win/StrRes.h"

namespace {

using namespace mainform;

class PanelAddressTest : public MainFormTest {
 protected:
  void SetUp() override {
    MainFormTest::SetUp();
    form_->Show();
    Drain();
    SetModalHook([](TForm& dialog) { dialog.SetModalResult(mrOk); });  // the account dialog
  }
  void TearDown() override {
    SetModalHook(nullptr);
    MainFormTest::TearDown();
  }
  void Select(const TDevInfo& d) {
    ASSERT_TRUE(form_->AddOrUpdateDevice(d));
    form_->ListView->SetSelected(form_->ListView->Item(0));
    form_->ShowSelectedDevice();
  }
  // The texts of the datagrams Apply sent.
  std::vector<std::string> SentTexts() {
    std::vector<std::string> texts;
    for (const Bytes& d : Drain()) texts.emplace_back(d.begin(), d.end());
    return texts;
  }
};

TDevInfo Imagia() {
  TDevInfo d;
  d.Family = kFamilyImagia;
  d.SubType = 2;
  d.Mac = "00-11-22-33-44-55";
  d.Name = "porch";
  d.IP = "192.168.001.010";  // as some devices send it
  d.Mask = "255.255.255.000";
  d.Gateway = "192.168.001.001";
  d.Dns1 = "192.168.1.1";
  d.Dns2 = "8.8.8.8";
  d.HttpPort = 80;
  d.IpMode = kIpModeFixed;
  return d;
}

// Leading zeros are decimal: the device's address is shown and sent as 192.168.1.10.
TEST_F(PanelAddressTest, LeadingZerosAreShownAndSentAsDecimal) {
  const TDevInfo d = Imagia();
  Select(d);
  EXPECT_EQ(form_->edIP->IPString(), "192.168.1.10");
  EXPECT_EQ(form_->edSubMask->IPString(), "255.255.255.0");
  EXPECT_EQ(form_->edGateway->IPString(), "192.168.1.1");
  form_->btnApplyClick(form_->btnApply);
  EXPECT_TRUE(boxes_.empty());
  TDevInfo next = d;
  next.IP = "192.168.1.10";
  next.Mask = "255.255.255.0";
  next.Gateway = "192.168.1.1";
  const std::vector<std::string> sent = SentTexts();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0], BuildImagiaLine("root", "", next, d));
  EXPECT_EQ(form_->ListView->ItemCount(), 0);  // sent: the list was cleared for a new search
}

// A text that does not convert leaves the control blank; a blank octet, typed or left, is refused with
// the field's name, nothing is sent and the device stays listed.
TEST_F(PanelAddressTest, FieldsWithoutAWholeAddressAreRefusedByName) {
  const struct {
    const char* what;
    TIPEdit* TfrmMain::*field;
    const char* text;  // put into the control as the panel puts device texts
    int emptiedOctet;  // then this octet emptied as a user would, or -1
    const char* name;
  } cases[] = {
      {"text in the gateway", &TfrmMain::edGateway, "abc", -1, "Gateway"},
      {"empty last octet", &TfrmMain::edIP, "10.77.21.5", 3, "IP"},
      {"empty mask octet", &TfrmMain::edSubMask, "255.255.255.0", 1, "Sub Mask"},
  };
  for (const auto& c : cases) {
    boxes_.clear();
    form_->ClearDeviceList();
    Select(Imagia());
    TIPEdit* edit = form_->*c.field;
    edit->SetIPString(c.text);
    if (c.emptiedOctet >= 0) {
      std::vector<HWND> octets;
      for (HWND h = GetWindow(edit->Handle(), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) octets.push_back(h);
      std::sort(octets.begin(), octets.end(), [](HWND a, HWND b) {
        RECT ra, rb;
        GetWindowRect(a, &ra);
        GetWindowRect(b, &rb);
        return ra.left < rb.left;
      });
      ASSERT_EQ(octets.size(), 4u);
      SetWindowTextW(octets[static_cast<std::size_t>(c.emptiedOctet)], L"");
    } else {
      EXPECT_TRUE(edit->Blank()) << c.what;
      EXPECT_EQ(edit->IPString(), "") << c.what;
    }
    form_->btnApplyClick(form_->btnApply);
    ASSERT_EQ(boxes_.size(), 1u) << c.what;
    EXPECT_EQ(boxes_[0].rfind(std::string(c.name) + ":", 0), 0u) << boxes_[0];
    EXPECT_TRUE(SentTexts().empty()) << c.what;
    EXPECT_EQ(form_->ListView->ItemCount(), 1) << c.what;
  }
}

TDevInfo Hds() {
  TDevInfo d;
  d.Family = kFamilyHds;
  d.DeviceId = "DEV-6";
  d.Mac = "00-11-22-AA-BB-CC";
  d.Name = "gate";
  d.IP = "010.077.000.009";
  d.Mask = "255.255.255.0";
  d.Gateway = "10.77.0.1";
  d.HttpPort = 80;
  d.IpMode = kIpModeFixed;
  d.DnsAuto = true;  // and no DNS server reported
  return d;
}

std::vector<std::string> Commands(const std::vector<std::string>& sent) {
  std::vector<std::string> commands;
  for (const std::string& t : sent) {
    if (t.rfind("CMD * HDS/1.0", 0) != 0) continue;
    const std::size_t body = t.find("\r\n\r\n") + 4;
    commands.push_back(t.substr(body, t.find("\r\n", body) - body));
  }
  return commands;
}

// Family 6: a name change sends the name only (the re-read address is the device's own), and a device
// that reports no DNS server gets a new address.
TEST_F(PanelAddressTest, Family6SendsWhatChanged) {
  Select(Hds());
  form_->edName->SetText("yard");
  form_->btnApplyClick(form_->btnApply);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(Commands(SentTexts()), std::vector<std::string>{"dnameset set -name yard"});

  form_->ClearDeviceList();
  Select(Hds());
  form_->edIP->SetIPString("10.77.0.99");
  form_->btnApplyClick(form_->btnApply);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(Commands(SentTexts()),
            std::vector<std::string>{"netconf set -ipaddr 10.77.0.99 -netmask 255.255.255.0 -gateway 10.77.0.1 -dhcp "
                                     "off -fdnsip 0.0.0.0 -sdnsip 0.0.0.0 -dnsstat 1 -hwaddr 00-11-22-AA-BB-CC"});
}

}  // namespace
