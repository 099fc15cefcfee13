// The panel's addresses through the real window under Wine: what an address control shows is what
// Apply sends, and a field that does not hold a whole address is refused by its name with nothing
// sent. Sends go to the test's loopback socket.
#include <algorithm>

#include <cstdlib>
#include <fstream>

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

// Address fields the user cannot edit never stop Apply: with Dynamic IP the window shows them disabled,
// with PPPoE hidden, blank where the device reported no address. Renaming such a device sends the set.
TEST_F(PanelAddressTest, FieldsTheUserCannotEditNeverBlockApply) {
  const struct {
    const char* what;
    std::int32_t family;
    std::uint8_t reportedMode, chosenMode;
    std::string TDevInfo::*field;
    const char* reported;
    const char* sentWord;  // the set message begins with it
  } cases[] = {
      {"family 1 on Dynamic IP without an IP", kFamilyImagia, kIpModeDhcp, kIpModeDhcp, &TDevInfo::IP, "",
       "IMAGIAQUERY,1,"},
      {"family 1 on PPPoE without an IP", kFamilyImagia, kIpModePppoe, kIpModePppoe, &TDevInfo::IP, "",
       "IMAGIAQUERY,1,"},
      {"family 5 without a gateway, Dynamic IP chosen", kFamilyCtp, kIpModeFixed, kIpModeDhcp, &TDevInfo::Gateway, "",
       "CMD setip CTP/1.0"},
      {"family 999 on Dynamic IP with a mask as text", kFamilyTolvacam, kIpModeDhcp, kIpModeDhcp, &TDevInfo::Mask,
       "mask", "TOLVACAMQUERY,1,"},
      {"family 6 on Dynamic IP without a gateway", kFamilyHds, kIpModeDhcp, kIpModeDhcp, &TDevInfo::Gateway, "",
       "CMD * HDS/1.0"},
  };
  for (const auto& c : cases) {
    boxes_.clear();
    form_->ClearDeviceList();
    TDevInfo d = Imagia();
    d.Family = c.family;
    d.DeviceId = "DEV";
    d.IpMode = c.reportedMode;
    d.*c.field = c.reported;
    Select(d);
    for (int i = 0; i < form_->cmbIPAss->ItemCount(); ++i) {
      if (form_->cmbIPAss->ItemObject(i) == c.chosenMode) form_->cmbIPAss->SetItemIndex(i);
    }
    form_->cmbIPAss->OnChange(form_->cmbIPAss);
    EXPECT_FALSE(form_->edIP->Visible() && form_->edIP->Enabled()) << c.what;
    form_->edName->SetText("renamed");
    form_->btnApplyClick(form_->btnApply);
    EXPECT_TRUE(boxes_.empty()) << c.what << ": " << boxes_[0];
    const std::vector<std::string> sent = SentTexts();
    if (sent.empty()) {
      ADD_FAILURE() << c.what << ": nothing sent";
      continue;
    }
    EXPECT_EQ(sent[0].rfind(c.sentWord, 0), 0u) << sent[0];
    EXPECT_EQ(form_->ListView->ItemCount(), 0) << c.what;  // sent: the list was cleared for a new search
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

// A 24-bit bottom-up BMP file as written by SaveWindowBitmap, read back pixel by pixel.
class Picture {
 public:
  explicit Picture(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.size() < 54) return;
    auto u32 = [&](std::size_t at) {
      return static_cast<std::uint32_t>(static_cast<std::uint8_t>(file[at])) |
             static_cast<std::uint32_t>(static_cast<std::uint8_t>(file[at + 1])) << 8 |
             static_cast<std::uint32_t>(static_cast<std::uint8_t>(file[at + 2])) << 16 |
             static_cast<std::uint32_t>(static_cast<std::uint8_t>(file[at + 3])) << 24;
    };
    offset_ = u32(10);
    width_ = static_cast<int>(u32(18));
    height_ = static_cast<int>(u32(22));
    file_ = std::move(file);
  }
  bool Valid() const { return width_ > 0 && height_ > 0; }
  COLORREF At(int x, int y) const {
    const std::size_t stride = (static_cast<std::size_t>(width_) * 3 + 3) & ~std::size_t{3};
    const std::size_t at = offset_ + static_cast<std::size_t>(height_ - 1 - y) * stride + static_cast<std::size_t>(x) * 3;
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || at + 2 >= file_.size()) return CLR_INVALID;
    return RGB(static_cast<std::uint8_t>(file_[at + 2]), static_cast<std::uint8_t>(file_[at + 1]),
               static_cast<std::uint8_t>(file_[at]));
  }

 private:
  std::vector<char> file_;
  std::size_t offset_ = 0;
  int width_ = 0, height_ = 0;
};

// What the window shows on its surface (controls as they painted themselves), as a BMP file.
bool SaveSurfaceBitmap(HWND window, const std::string& path) {
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  RECT r{};
  GetClientRect(window, &r);
  const int w = r.right, h = r.bottom;
  HDC source = GetDC(window);
  HDC dc = CreateCompatibleDC(source);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  BitBlt(dc, 0, 0, w, h, source, 0, 0, SRCCOPY);
  GdiFlush();
  SelectObject(dc, old);
  const std::size_t stride = (static_cast<std::size_t>(w) * 3 + 3) & ~std::size_t{3};
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
  file.bfSize = static_cast<DWORD>(file.bfOffBits + stride * static_cast<std::size_t>(h));
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(&file), sizeof file);
  out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
  out.write(static_cast<const char*>(bits), static_cast<std::streamsize>(stride * static_cast<std::size_t>(h)));
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(window, source);
  return out.good();
}

// The address control as the window shows it looks like one box: an unbroken frame all round (no
// pieces of it left only under the dots) and the digits clear of its top and bottom edges, centred.
TEST_F(PanelAddressTest, AddressControlLooksLikeOneBox) {
  Select(Imagia());
  const char* folder = std::getenv("WENDLE_SHOT_DIR");
  const std::string path = std::string(folder ? folder : ".") + "\\wendle_address_control.bmp";
  ASSERT_TRUE(SaveSurfaceBitmap(form_->Handle(), path));
  const Picture shot(path);
  ASSERT_TRUE(shot.Valid());
  if (!folder) remove(path.c_str());
  RECT r{};
  GetWindowRect(form_->edIP->Handle(), &r);
  MapWindowPoints(HWND_DESKTOP, form_->Handle(), reinterpret_cast<POINT*>(&r), 2);
  const COLORREF inside = GetSysColor(COLOR_WINDOW);
  const COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
  // The frame: the outer rows and columns hold no pixel of the box's inside.
  int gaps = 0;
  for (int x = r.left; x < r.right; ++x) {
    for (int y : {r.top, r.bottom - 1}) gaps += shot.At(x, y) == inside;
  }
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x : {r.left, r.right - 1}) gaps += shot.At(x, y) == inside;
  }
  EXPECT_EQ(gaps, 0) << "pixels of the frame missing";
  // The digits: the rows with ink in the octets' columns inside the frame, with room above and below,
  // the same within a pixel.
  std::vector<bool> octetColumn(static_cast<std::size_t>(r.right), false);
  for (HWND h = GetWindow(form_->edIP->Handle(), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
    RECT o{};
    GetWindowRect(h, &o);
    MapWindowPoints(HWND_DESKTOP, form_->Handle(), reinterpret_cast<POINT*>(&o), 2);
    for (int x = o.left; x < o.right && x < r.right; ++x) octetColumn[static_cast<std::size_t>(x)] = x >= 0;
  }
  int first = -1, last = -1;
  for (int y = r.top + 1; y < r.bottom - 1; ++y) {
    for (int x = r.left + 1; x < r.right - 1; ++x) {
      if (!octetColumn[static_cast<std::size_t>(x)] || shot.At(x, y) != ink) continue;
      if (first < 0) first = y;
      last = y;
    }
  }
  ASSERT_GE(first, 0) << "no digits drawn";
  const int above = first - (r.top + 1), below = (r.bottom - 2) - last;
  EXPECT_GE(above, 2) << "digits against the top edge";
  EXPECT_LE(std::abs(above - below), 2) << above << " above, " << below << " below";
}

}  // namespace
