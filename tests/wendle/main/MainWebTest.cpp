// The main window's web addresses and export under Wine: what reaches the shell, and the exported
// file as the window writes it.
#include <fstream>
#include <sstream>

#include "MainFormFixture.h"
#include "wendle/app/DeviceExport.h"
#include "wendle/win/Shell.h"

namespace {

using namespace mainform;

class MainWebTest : public MainFormTest {
 protected:
  void SetUp() override {
    MainFormTest::SetUp();
    SetShellOpenHook([this](const std::string& address) {
      opened_.push_back(address);
      return true;
    });
    form_->Show();
    Drain();
  }
  void TearDown() override {
    SetShellOpenHook(nullptr);
    SetFileDialogHook(nullptr);
    MainFormTest::TearDown();
  }
  TDevInfo* Add(const TDevInfo& d) {
    form_->AddOrUpdateDevice(d);
    for (int i = 0; i < form_->ListView->ItemCount(); ++i) {
      auto* record = static_cast<TDevInfo*>(form_->ListView->Item(i)->Data);
      if (record->Mac == d.Mac) {
        form_->ListView->SetSelected(form_->ListView->Item(i));
        form_->ShowSelectedDevice();
        return record;
      }
    }
    return nullptr;
  }
  std::vector<std::string> opened_;
};

TDevInfo Device(const std::string& mac, const std::string& ip, int port) {
  TDevInfo d;
  d.Family = kFamilySq610;
  d.Mac = mac;
  d.Name = "dev " + mac;
  d.IP = ip;
  d.HttpPort = static_cast<std::uint16_t>(port);
  d.IpMode = kIpModeFixed;
  return d;
}

TEST_F(MainWebTest, OpenButtonsHandThePanelsAddressesToTheShell) {
  TDevInfo d = Device("001A2B3C4D01", "10.77.0.9", 81);
  d.DdnsUser = "u";
  d.DdnsHost = "a.b.c:81";
  d.PortInUrl = 1;
  Add(d);
  EXPECT_EQ(form_->edUrl->Text(), "http://10.77.0.9:81");
  form_->spbOpenClick(form_->spbOpen);
  form_->spbOpenOuterUrlClick(form_->spbOpenOuterUrl);
  ASSERT_TRUE(form_->ListView->OnDblClick);
  form_->ListView->OnDblClick(form_->ListView);  // a double-click on the list opens the inner address
  EXPECT_EQ(opened_, (std::vector<std::string>{"http://10.77.0.9:81", "http://u.b.c:81", "http://10.77.0.9:81"}));
}

// An address with leading zeros is decimal: the list, the inner address and what the Open button and a
// double-click hand to the browser name 10.77.0.11, never the text a browser reads as octal (10.77.0.9).
TEST_F(MainWebTest, AddressWithLeadingZerosOpensTheAddressItNames) {
  Add(Device("001A2B3C4D03", "10.77.0.011", 81));
  ASSERT_EQ(form_->ListView->ItemCount(), 1);
  EXPECT_EQ(form_->ListView->Item(0)->SubItem(1), "10.77.0.11");
  EXPECT_EQ(form_->edUrl->Text(), "http://10.77.0.11:81");
  form_->spbOpenClick(form_->spbOpen);
  form_->ListView->OnDblClick(form_->ListView);
  EXPECT_EQ(opened_, (std::vector<std::string>{"http://10.77.0.11:81", "http://10.77.0.11:81"}));
}

TEST_F(MainWebTest, AddressesWithForeignCharactersNeverReachTheShell) {
  for (const char* user : {"u\" & calc", "u@evil.example", "a/b", "x y"}) {
    TDevInfo d = Device("001A2B3C4D02", "10.77.0.9", 80);
    d.DdnsUser = user;
    d.DdnsHost = "a.b.c";
    Add(d);
    form_->spbOpenOuterUrlClick(form_->spbOpenOuterUrl);
  }
  EXPECT_TRUE(opened_.empty());
  // Empty address: nothing either.
  form_->ListView->SetSelected(nullptr);
  form_->ShowSelectedDevice();
  form_->spbOpenClick(form_->spbOpen);
  EXPECT_TRUE(opened_.empty());
}

TEST_F(MainWebTest, ExportWritesTheListInItsOrderToTheChosenFile) {
  Add(Device("00-1a-2b-3c-4d-03", "10.77.0.30", 80));
  TDevInfo named = Device("001A2B3C4D04", "10.77.0.4", 80);
  named.Name = "tab\there";
  Add(named);
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  const std::string path = std::string(temp) + "wendle_export_test.txt";
  std::string offered, filter;
  SetFileDialogHook([&](TFileDialog& dialog) {
    offered = dialog.FileName;
    filter = dialog.Filter;
    EXPECT_TRUE(dialog.IsSave());
    dialog.FileName = path;
    return true;
  });
  form_->btnExportClick(form_->spbExport);
  EXPECT_EQ(offered, "ipcam.txt");
  EXPECT_EQ(filter, wendle::app::kExportFilter);
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  in.close();
  DeleteFileA(path.c_str());
  // Sorted by IP: 10.77.0.4 before 10.77.0.30.
  EXPECT_EQ(text.str(), "1\tE\ttab here\t10.77.0.4\t001A2B3C4D04\r\n2\tE\tdev 00-1a-2b-3c-4d-03\t10.77.0.30\t001A2B3C4D03\r\n");
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(MainWebTest, ExportCancelledOrUnwritable) {
  Add(Device("001A2B3C4D05", "10.77.0.5", 80));
  SetFileDialogHook([](TFileDialog&) { return false; });
  form_->btnExportClick(form_->spbExport);
  EXPECT_TRUE(boxes_.empty());
  SetFileDialogHook([](TFileDialog& dialog) {
    dialog.FileName = "Z:\\nonexistent-folder-wendle\\ipcam.txt";
    return true;
  });
  form_->btnExportClick(form_->spbExport);
  ASSERT_EQ(boxes_.size(), 1u);  // the system's text for the failed write
  EXPECT_FALSE(boxes_[0].empty());
  EXPECT_EQ(form_->ListView->ItemCount(), 1);
}

TEST_F(MainWebTest, HiddenCommandGoesOnlyToAFamilyOneEntry) {
  TDevInfo imagia = Device("00AABBCCDD01", "10.77.0.11", 80);
  imagia.Family = kFamilyImagia;
  TShiftState all;
  all.ctrl = all.alt = all.shift = true;
  bool handled = false;
  // A family-2 entry: nothing is sent and the list stays.
  TDevInfo moi = Device("CAM0009", "10.77.0.12", 80);
  moi.Family = kFamilyMoi;
  Add(moi);
  form_->OnShortCut(form_, 68, all, handled);
  EXPECT_TRUE(Drain().empty());
  EXPECT_EQ(form_->ListView->ItemCount(), 1);
  // A family-1 entry, but not all three shift keys, or another key: nothing.
  Add(imagia);
  TShiftState noShift = all;
  noShift.shift = false;
  form_->OnShortCut(form_, 68, noShift, handled);
  form_->OnShortCut(form_, 69, all, handled);
  EXPECT_TRUE(Drain().empty());
  // Ctrl+Alt+Shift+D: the command goes out, the entry leaves and a new search starts.
  form_->OnShortCut(form_, 68, all, handled);
  EXPECT_FALSE(handled);
  const auto sent = DrainWithSenders();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(std::string(sent[0].first.begin(), sent[0].first.end()), "IMAGIAQUERY,3,00AABBCCDD01");
  EXPECT_EQ(sent[0].second, form_->Receiver(0).Port());
  EXPECT_GT(sent.size(), 1u);  // the burst of Find
  EXPECT_EQ(form_->ListView->ItemCount(), 0);
}

TEST_F(MainWebTest, FirmwareDialogsFilterBinFiles) {
  EXPECT_NE(form_->OpenDialog1->Filter.find("|*.bin"), std::string::npos) << form_->OpenDialog1->Filter;
}

}  // namespace
