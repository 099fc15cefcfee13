#include "wendle/win/IPEdit.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "wendle/win/Form.h"
#include "wendle/win/StdCtrls.h"

namespace {

using namespace wendle::ui;

// Gives each test a fresh visible form with the IP control, a counter of its change events and a
// plain edit to move the focus to.
class IPEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application().Initialize();
    form_ = new TForm(nullptr, "frmIp");
    form_->SetClientSize(300, 100);
    edit_ = new TIPEdit(form_, form_, "edIP");
    // Attached before the form is shown and the queue pumped, so a change event left over from
    // creation would be counted.
    edit_->OnChange = [this](TComponent*) { ++changes_; };
    other_ = new TEdit(form_, form_, "edOther");
    other_->SetBounds(0, 40, 100, 21);
    form_->Show();
    Application().ProcessMessages();
  }
  // The edits are not deleted here, because the form was passed to them as owner.
  void TearDown() override { delete form_; }
  TForm* form_ = nullptr;
  TIPEdit* edit_ = nullptr;
  TEdit* other_ = nullptr;
  int changes_ = 0;
};

TEST_F(IPEditTest, StartsAtZeroWithItsSize) {
  char cls[64] = {};
  GetClassNameA(edit_->Handle(), cls, sizeof(cls));
  EXPECT_STREQ(cls, "SysIPAddress32");
  EXPECT_EQ(edit_->Width(), 152);
  EXPECT_EQ(edit_->Height(), 25);
  EXPECT_EQ(edit_->IP(), 0u);
  EXPECT_EQ(edit_->IPString(), "0.0.0.0");
  EXPECT_FALSE(edit_->Blank());
  EXPECT_EQ(changes_, 0);  // the push during creation raised no change event
}

TEST_F(IPEditTest, IPStringTable) {
  struct Case {
    std::string set, read;
    uint32_t ip;
  };
  const Case cases[] = {
      {"192.168.1.9", "192.168.1.9", 0xC0A80109u},
      {"10.0.0.77", "10.0.0.77", 0x0A00004Du},
      {"192.168.001.010", "192.168.1.10", 0xC0A8010Au},  // leading zeros are decimal, never octal
      {"010.077.000.009", "10.77.0.9", 0x0A4D0009u},
      {"abc", "", 0u},        // unreadable text: blank, never 255.255.255.255
      {"10.0.0.77", "10.0.0.77", 0x0A00004Du},
      {"300.1.1.1", "", 0u},  // out of range: blank, never 44.1.1.1
      {"10.0.0", "", 0u},     // three parts
      {"0.0.0.0", "0.0.0.0", 0u},
  };
  for (const auto& c : cases) {
    edit_->SetIPString(c.set);
    EXPECT_EQ(edit_->IPString(), c.read) << c.set;
    EXPECT_EQ(edit_->Blank(), c.read.empty()) << c.set;
    EXPECT_EQ(edit_->IP(), c.ip) << c.set;
  }
}

TEST_F(IPEditTest, EmptyTextStaysEmpty) {
  edit_->SetIPString("192.168.1.9");
  edit_->SetIPString("");
  EXPECT_TRUE(edit_->Blank());
  EXPECT_EQ(edit_->IPString(), "");
  edit_->SetIPString("0.0.0.0");  // a blank control takes an address again, even the last one pushed
  EXPECT_EQ(edit_->IPString(), "0.0.0.0");
  EXPECT_FALSE(edit_->Blank());
}

TEST_F(IPEditTest, SameTextRaisesNoChange) {
  edit_->SetIPString("192.168.1.9");
  Application().ProcessMessages();
  // The count is taken after pumping and compared only with itself, so the test does not fix how
  // many events one new address raises.
  const int after_first = changes_;
  EXPECT_GT(after_first, 0);
  edit_->SetIPString("192.168.1.9");
  Application().ProcessMessages();
  EXPECT_EQ(changes_, after_first);
}

TEST_F(IPEditTest, FieldsAndIP) {
  edit_->SetIP(0x01020304u);
  EXPECT_EQ(edit_->Field(0), 1);
  EXPECT_EQ(edit_->Field(3), 4);
  edit_->SetField(2, 99);
  EXPECT_EQ(edit_->IPString(), "1.2.99.4");
  // An index beyond the four fields reads as 0.
  EXPECT_EQ(edit_->Field(7), 0);
}

TEST_F(IPEditTest, FontMessageIsSwallowed) {
  // An unchanged font handle shows that the new size never reached the native control.
  HFONT before = reinterpret_cast<HFONT>(SendMessageA(edit_->Handle(), WM_GETFONT, 0, 0));
  edit_->Font().SetSize(20);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(edit_->Handle(), WM_GETFONT, 0, 0)), before);
}

// GetWindow walks the children in z-order, which need not match the octets. Sorting by left screen
// edge makes index 0 the first octet and index 3 the fourth.
std::vector<HWND> OctetEdits(HWND control) {
  std::vector<HWND> fields;
  for (HWND h = GetWindow(control, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) fields.push_back(h);
  std::sort(fields.begin(), fields.end(), [](HWND a, HWND b) {
    RECT ra, rb;
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    return ra.left < rb.left;
  });
  return fields;
}

void Type(HWND field, const std::string& text) {
  SetFocus(field);
  // Selecting everything makes the first typed character replace the old octet instead of adding
  // to it.
  SendMessageA(field, EM_SETSEL, 0, -1);
  for (char c : text) SendMessageA(field, WM_CHAR, static_cast<WPARAM>(c), 0);
}

TEST_F(IPEditTest, FocusEventsReachOnEnterAndOnExit) {
  int enters = 0, exits = 0;
  edit_->OnEnter = [&](TComponent*) { ++enters; };
  edit_->OnExit = [&](TComponent*) { ++exits; };
  const std::vector<HWND> fields = OctetEdits(edit_->Handle());
  ASSERT_EQ(fields.size(), 4u);
  // The focus goes to an inner field, not to the control's own window, and OnEnter must still
  // fire.
  SetFocus(fields[1]);
  Application().ProcessMessages();
  other_->SetFocus();
  Application().ProcessMessages();
  EXPECT_GE(enters, 1);
  EXPECT_GE(exits, 1);
}

// The user types into the fourth octet; once the control reports the field change, Field3 has it.
TEST_F(IPEditTest, TypedFourthOctetReachesField3) {
  std::vector<std::pair<int, int>> reported;
  edit_->OnFieldChange = [&](TComponent*, uint8_t field, uint8_t value) { reported.emplace_back(field, value); };
  const std::vector<HWND> fields = OctetEdits(edit_->Handle());
  ASSERT_EQ(fields.size(), 4u);
  Type(fields[3], "42");
  other_->SetFocus();  // leaving the field makes the control report it
  Application().ProcessMessages();
  EXPECT_EQ(edit_->Field(3), 42);
  ASSERT_FALSE(reported.empty());
  // Only the last report is compared, since typing may raise others before the final value.
  EXPECT_EQ(reported.back(), std::make_pair(3, 42));
  EXPECT_EQ(edit_->IPString(), "0.0.0.42");

  // An emptied octet stays empty in the text: no reader can take it for 0.
  SetWindowTextW(fields[1], L"");
  // One empty octet does not make the control blank while the others hold values.
  EXPECT_FALSE(edit_->Blank());
  EXPECT_EQ(edit_->IPString(), "0..0.42");

  Type(fields[0], "420");  // above 255: held at 255, never wrapped to 164
  other_->SetFocus();
  Application().ProcessMessages();
  EXPECT_EQ(edit_->Field(0), 255);
  EXPECT_EQ(edit_->IPString().substr(0, 4), "255.");
}

}  // namespace
