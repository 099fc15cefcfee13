/*
 * Exercises the component layer against real Win32 windows, with one sample form that holds a
 * control of each kind under test. The fixture builds that form anew for each test and registers
 * it with the shared Application object, which is reset before and after. Tests then act through
 * the components' own methods or by sending the window messages that Windows would send, and check
 * both the component's state and the native window's. Work that depends on the message queue runs
 * only when a test calls ProcessMessages or Run.
 */
#include <gtest/gtest.h>


#include <cstdio>
#include <fstream>
#include <memory>
#include <thread>

#include "wendle/win/ComCtrls.h"
#include "wendle/win/Dialogs.h"
#include "wendle/win/ExtCtrls.h"
#include "wendle/win/Form.h"
#include "wendle/win/IPEdit.h"
#include "wendle/win/Skin.h"
#include "wendle/win/StdCtrls.h"
#include "wendle/win/Tools.h"

namespace {

using namespace wendle::ui;

// A form laid out the way Wendle's forms are: group boxes and a page control holding named controls.
class TfrmSample : public TForm {
 public:
  // The first argument of each control is its owner and the second its parent, so the form owns
  // them all while the windows nest in boxes and sheets. Creation order matters: the tests expect
  // grp as component 0 and tab1 as the first page.
  TfrmSample() : TForm(nullptr, "frmSample") {
    SetClientSize(645, 439);
    grp = new TGroupBox(this, this, "TeGroupBox1", "group");
    grp->SetBounds(8, 8, 300, 200);
    lbl = new TLabel(this, grp, "lblCard", "card");
    cmb = new TComboBox(this, grp, "cmbCards");
    cmb->SetBounds(10, 40, 200, 200);
    ed = new TEdit(this, grp, "edCurIP");
    ed->SetBounds(10, 80, 120, 21);
    btn = new TButton(this, this, "btnFind", "find");
    btn->SetBounds(400, 400, 75, 25);
    // The last argument makes this a SpeedButton rather than a Button, which the class test tells
    // apart.
    spb = new TButton(this, this, "spbExport", "export", true);
    chk = new TCheckBox(this, this, "chkSample", "check");
    pages = new TPageControl(this, this, "PageControl");
    pages->SetBounds(320, 8, 300, 250);
    tab1 = new TTabSheet(this, pages, "tabGeneral", "general");
    tab2 = new TTabSheet(this, pages, "tabOther", "other");
    rb1 = new TRadioButton(this, tab1, "rbDns_Fix", "fix");
    rb2 = new TRadioButton(this, tab1, "rbDns_Auto", "auto");
    spin = new TSpinEdit(this, tab1, "edPort", 1, 65535);
    ip = new TIPEdit(this, tab2, "edIP");
    img = new TImage(this, this, "img1");
    timer = new TTimer(this, "Timer1", 1000, false);
    skin = new TSkinData(this, "SkinData1");
    // Only assigned here; the tests rely on the handler having run by the time CreateForm returns.
    OnCreate = [this](TComponent* s) { FormCreate(s); };
    btn->OnClick = [this](TComponent* s) { btnFindClick(s); };
  }
  void FormCreate(TComponent*) { created = true; }
  void btnFindClick(TComponent* sender) { clicked = sender; }

  TGroupBox* grp;
  TLabel* lbl;
  TComboBox* cmb;
  TEdit* ed;
  TButton *btn, *spb;
  TCheckBox* chk;
  TPageControl* pages;
  TTabSheet *tab1, *tab2;
  TRadioButton *rb1, *rb2;
  TSpinEdit* spin;
  TIPEdit* ip;
  TImage* img;
  TTimer* timer;
  TSkinData* skin;
  bool created = false;
  TComponent* clicked = nullptr;
};

class LayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application().Initialize();
    // Application() is shared by all tests in the process, so a main form or queued work left by
    // an earlier one must go before the new form is registered.
    Application().Reset();
    form_ = new TfrmSample;
    Application().CreateForm(form_);
  }
  void TearDown() override {
    // The form goes first, while the application object it was registered with still has its
    // state. Tests must therefore leave form_ valid, even after closing it.
    delete form_;
    Application().Reset();
  }
  TfrmSample* form_ = nullptr;
};

TEST_F(LayerTest, ComponentsByNameClassAndOrder) {
  EXPECT_TRUE(form_->created);
  EXPECT_EQ(Application().MainForm(), form_);
  // The count takes in components at every depth of nesting as well as the timer and the skin, so
  // adding one to TfrmSample changes it.
  EXPECT_EQ(form_->ComponentCount(), 17u);
  EXPECT_EQ(form_->Components(0), form_->grp);
  // Names are matched without regard to case: the control was created as btnFind.
  EXPECT_EQ(form_->FindComponent("BTNFIND"), form_->btn);
  EXPECT_EQ(form_->FindComponent("nothing"), nullptr);
  EXPECT_EQ(form_->spb->Class(), ComponentClass::SpeedButton);
  EXPECT_EQ(form_->btn->Class(), ComponentClass::Button);
  EXPECT_EQ(form_->ClientWidth(), 645);
  EXPECT_EQ(form_->ClientHeight(), 439);
  EXPECT_EQ(form_->lbl->Parent(), form_->grp);
  // The native window tree has to match the component tree, because controls send their
  // notifications to their native parent.
  EXPECT_EQ(GetParent(form_->lbl->Handle()), form_->grp->Handle());
  EXPECT_EQ(form_->rb1->ParentForm(), form_);
}

TEST_F(LayerTest, ClicksReachNamedHandlersThroughContainers) {
  // BM_CLICK makes the button notify its parent window just as a mouse click would, so the whole
  // path from the message to OnClick is tested.
  SendMessageA(form_->btn->Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(form_->clicked, form_->btn);

  int changes = 0;
  // The edit's change notification goes to the group box, not to the form, so the box has to pass
  // it on for OnChange to fire.
  form_->ed->OnChange = [&](TComponent*) { ++changes; };  // inside a group box
  form_->ed->SetText("192.168.5.20");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(form_->ed->Text(), "192.168.5.20");

  int radio_clicks = 0;
  form_->rb1->OnClick = [&](TComponent*) { ++radio_clicks; };  // inside a tab sheet
  // Checking rb2 first makes the click on rb1 a real change, which must also clear its neighbour
  // in the same tab sheet.
  form_->rb2->SetChecked(true);
  SendMessageA(form_->rb1->Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(radio_clicks, 1);
  EXPECT_TRUE(form_->rb1->Checked());
  EXPECT_FALSE(form_->rb2->Checked());
  form_->rb2->SetChecked(true);
  EXPECT_FALSE(form_->rb1->Checked());

  form_->chk->SetChecked(true);
  EXPECT_TRUE(form_->chk->Checked());
}

TEST_F(LayerTest, ComboBoxItemsCarryObjects) {
  TComboBox* c = form_->cmb;
  c->AddItem("PPPoE", 0);
  c->AddItem("Dynamic IP", 1);
  c->AddItem("Fixed IP", 2);
  c->SetItemIndex(2);
  // Replacing the text of an item must keep both its object and the selection.
  c->SetItem(2, "Fixed");
  EXPECT_EQ(c->ItemIndex(), 2);
  EXPECT_EQ(c->Item(2), "Fixed");
  EXPECT_EQ(c->ItemObject(2), 2);
  // Lives on the stack although form_ is its owner. It is destroyed at the end of the test, before
  // TearDown deletes the form, so it must take itself off the owner's list.
  TComboBox copy(form_, form_, "cmbIPAss");
  copy.AssignItems(*c);
  // The objects move up together with their texts: after item 0 goes, index 0 holds Dynamic IP
  // with object 1. The selection of the source was not copied, hence -1 below.
  copy.DeleteItem(0);
  ASSERT_EQ(copy.ItemCount(), 2);
  EXPECT_EQ(copy.Item(0), "Dynamic IP");
  EXPECT_EQ(copy.ItemObject(0), 1);
  EXPECT_EQ(copy.ItemObject(1), 2);
  EXPECT_EQ(copy.ItemIndex(), -1);
  int changes = 0;
  copy.OnChange = [&](TComponent*) { ++changes; };
  // A selection set by code sends no CBN_SELCHANGE, so the test sends the notification itself. The
  // control id is 0, which leaves the handle in lParam to identify the combo box.
  SendMessageA(form_->Handle(), WM_COMMAND, MAKEWPARAM(0, CBN_SELCHANGE), reinterpret_cast<LPARAM>(copy.Handle()));
  EXPECT_EQ(changes, 1);
}

TEST_F(LayerTest, CommonProperties) {
  TEdit* e = form_->ed;
  e->SetReadOnly(true);
  EXPECT_TRUE(e->ReadOnly());
  e->SetEnabled(false);
  EXPECT_FALSE(e->Enabled());
  e->SetVisible(false);
  EXPECT_FALSE(e->Visible());
  EXPECT_FALSE(IsWindowVisible(e->Handle()));
  e->SetColor(clBtnFace);
  EXPECT_EQ(e->Color(), clBtnFace);
  e->SetMaxLength(3);
  e->SetText("abcdef");  // the limit is for typing; a set text is kept whole
  EXPECT_EQ(SendMessageA(e->Handle(), EM_GETLIMITTEXT, 0, 0), 3);
  form_->btn->Tag = 3;
  EXPECT_EQ(form_->btn->Tag, 3);
  form_->btn->SetHint("Search again");
  EXPECT_EQ(form_->btn->Hint(), "Search again");
  form_->lbl->Font().Assign({"Tahoma", 1, 9});
  EXPECT_EQ(form_->lbl->Font().Size(), 9);
  // A window still using the system font would answer 0 here, so this shows that the font was
  // handed to the native control.
  EXPECT_NE(SendMessageA(form_->lbl->Handle(), WM_GETFONT, 0, 0), 0);
}

TEST_F(LayerTest, PageControlShowsOneSheet) {
  TPageControl* p = form_->pages;
  ASSERT_EQ(p->PageCount(), 2);
  EXPECT_EQ(p->ActivePage(), form_->tab1);
  // IsWindowVisible also requires every ancestor to be visible, so the sheets can't be told apart
  // until the form is shown.
  form_->Show();
  EXPECT_TRUE(IsWindowVisible(form_->tab1->Handle()));
  EXPECT_FALSE(IsWindowVisible(form_->tab2->Handle()));
  int changes = 0;
  p->OnChange = [&](TComponent*) { ++changes; };
  // The user picks the second tab: the control selects it and notifies its parent.
  SendMessageA(p->Handle(), TCM_SETCURSEL, 1, 0);
  // TCM_SETCURSEL moves the selection without sending TCN_SELCHANGE, so the notification is built
  // by hand and sent to the parent, as the control would do for a user's click.
  NMHDR n{p->Handle(), 0, static_cast<UINT>(TCN_SELCHANGE)};
  SendMessageA(GetParent(p->Handle()), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(p->ActivePage(), form_->tab2);
  EXPECT_TRUE(IsWindowVisible(form_->tab2->Handle()));
  EXPECT_FALSE(IsWindowVisible(form_->tab1->Handle()));
  form_->tab2->SetCaption("Others");
  char text[32] = {};
  TCITEMA item{};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = sizeof(text);
  // The caption belongs to the native tab item, so it is read back from the page control at index
  // 1 and not from the sheet's window.
  SendMessageA(p->Handle(), TCM_GETITEMA, 1, reinterpret_cast<LPARAM>(&item));
  EXPECT_STREQ(text, "Others");
}

// The range 1 to 65535 comes from the form's constructor. Value() is worked out from the text:
// 70000 is cut to 65535, while empty text and 8x count as no number and give the minimum, 1, not
// 8.
TEST_F(LayerTest, SpinEditClampsAndReadsItsText) {
  TSpinEdit* s = form_->spin;
  s->SetValue(80);
  EXPECT_EQ(s->Value(), 80);
  EXPECT_EQ(s->Text(), "80");
  s->SetText("70000");
  EXPECT_EQ(s->Value(), 65535);
  s->SetText("");
  EXPECT_EQ(s->Value(), 1);
  s->SetText("8x");
  EXPECT_EQ(s->Value(), 1);
  char cls[32] = {};
  GetClassNameA(s->UpDownHandle(), cls, sizeof(cls));
  EXPECT_STREQ(cls, "msctls_updown32");
  // The up-down control is a window of its own, tied to the edit as its buddy; that is why
  // disabling the edit has to be passed on to it.
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(s->UpDownHandle(), UDM_GETBUDDY, 0, 0)), s->Handle());
  s->SetEnabled(false);
  EXPECT_FALSE(IsWindowEnabled(s->UpDownHandle()));
}

TEST_F(LayerTest, TimerTicksInTheMessageLoopAndRunEndsWithTheMainForm) {
  TTimer* t = form_->timer;
  t->SetInterval(30);
  t->OnTimer = [&](TComponent* sender) {
    auto* timer = static_cast<TTimer*>(sender);
    // Tag counts the ticks. The third closes the main form, which is what makes Run return; if
    // closing didn't end the loop, the test would hang.
    if (++timer->Tag == 3) form_->Close();  // like btnCloseClick
  };
  t->SetEnabled(true);
  Application().Run();  // shows the main form, returns when it closes
  // The timer and form are still read after Run, so closing the main form may hide it but must not
  // delete it.
  EXPECT_EQ(t->Tag, 3);
  EXPECT_FALSE(form_->Showing());
}

TEST_F(LayerTest, CloseCanBeRefused) {
  // The handler answers through the reference. With caNone the form stays open, and the
  // application keeps running even though this is its main form.
  form_->OnClose = [](TComponent*, TCloseAction& action) { action = TCloseAction::caNone; };
  form_->Show();
  SendMessageA(form_->Handle(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(form_->Showing());
  EXPECT_FALSE(Application().Terminated());
}

TEST_F(LayerTest, ShortCutSeesKeyAndShiftState) {
  int key = 0;
  TShiftState seen;
  form_->OnShortCut = [&](TComponent*, int k, TShiftState shift, bool& handled) {
    key = k;
    seen = shift;
    handled = false;
  };
  form_->Show();
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  // The high bit, 0x80, marks a key as down in the thread's keyboard state, which is where the
  // shift state is read from.
  keys[VK_CONTROL] = keys[VK_MENU] = keys[VK_SHIFT] = 0x80;
  SetKeyboardState(keys);
  // Posted and not sent: a sent message goes straight to the button's window procedure and never
  // passes through the message loop. The key is aimed at the button, yet the form's handler has to
  // see it.
  PostMessageA(form_->btn->Handle(), WM_KEYDOWN, 'D', 0);
  Application().ProcessMessages();
  // The keyboard state belongs to the thread and outlives the test, so keys left down would affect
  // later tests.
  keys[VK_CONTROL] = keys[VK_MENU] = keys[VK_SHIFT] = 0;
  SetKeyboardState(keys);
  EXPECT_EQ(key, 68);
  EXPECT_TRUE(seen.ctrl && seen.alt && seen.shift);
}

// A 3 x 2 24-bit bitmap written byte by byte.
void WriteBitmap(const std::string& path) {
  // Bitmap rows are padded to a multiple of four bytes: 3 pixels of 3 bytes make 9, rounded up to
  // 12.
  const int w = 3, h = 2, row = 12;  // 9 bytes padded to 12
  std::string data;
  auto le32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) data += static_cast<char>(v >> (8 * i)); };
  auto le16 = [&](uint16_t v) { data += static_cast<char>(v); data += static_cast<char>(v >> 8); };
  data += "BM";
  // The file header takes 14 bytes and the info header 40, so the pixels start at 54 and the whole
  // file is 54 + 12 * 2 = 78 bytes.
  le32(54 + row * h); le32(0); le32(54);
  le32(40); le32(w); le32(h); le16(1); le16(24); le32(0); le32(row * h); le32(2835); le32(2835); le32(0); le32(0);
  data += std::string(row * h, '\x7f');
  // The temporary stream is closed at the end of this statement, so the file is complete when the
  // function returns.
  std::ofstream(path, std::ios::binary) << data;
}

TEST_F(LayerTest, ImageLoadsABitmapAndRefusesOtherFiles) {
  const std::string dir = wendle::TTools::GetTempDir();
  // The process id keeps test runs going on at the same time from sharing a file.
  const std::string bmp = dir + "wendle-logo-" + std::to_string(GetCurrentProcessId()) + ".bmp";
  WriteBitmap(bmp);
  EXPECT_TRUE(form_->img->LoadFromFile(bmp));
  EXPECT_EQ(form_->img->PictureWidth(), 3);
  EXPECT_EQ(form_->img->PictureHeight(), 2);
  // Overwrites the same path while the image still holds the good picture, to show that a failed
  // load empties it instead of keeping the old one.
  std::ofstream(bmp, std::ios::binary) << "not a bitmap";
  EXPECT_FALSE(form_->img->LoadFromFile(bmp));
  EXPECT_TRUE(form_->img->Empty());
  DeleteFileA(bmp.c_str());
  EXPECT_FALSE(form_->img->LoadFromFile(bmp));
}

TEST_F(LayerTest, SkinFileBesideTheProgramIsAccepted) {
  const std::string skn = wendle::TTools::AppPath() + "wendle_win_tests.skn";
  // A file left by an interrupted run would make the first check fail.
  DeleteFileA(skn.c_str());
  EXPECT_EQ(SkinFileBesideProgram(), "");
  std::ofstream(skn) << "skin";
  EXPECT_EQ(SkinFileBesideProgram(), skn);
  form_->skin->SkinFile = SkinFileBesideProgram();
  form_->skin->Activate();
  EXPECT_TRUE(form_->skin->Active());
  HDC dc = GetDC(form_->Handle());
  EXPECT_NE(form_->BackgroundBrush(dc), nullptr);
  ReleaseDC(form_->Handle(), dc);
  DeleteFileA(skn.c_str());
}

TEST_F(LayerTest, WorkPostedFromAThreadRunsOnTheUiThread) {
  const DWORD ui = GetCurrentThreadId();
  DWORD ran_on = 0;
  int runs = 0;
  std::thread worker([&] {
    EXPECT_TRUE(Application().Post([&] {
      ran_on = GetCurrentThreadId();
      ++runs;
    }));
  });
  // Joining first proves that Post only queues: the thread has finished and still nothing has run.
  // It also means that ran_on and runs need no lock, as only the UI thread touches them.
  worker.join();
  EXPECT_EQ(runs, 0);  // nothing runs until the loop handles it
  Application().ProcessMessages();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(ran_on, ui);
}

TEST_F(LayerTest, QueuedWorkIsFreedNotRunOnReset) {
  // The reference count shows whether the queued function still exists: it holds a copy of the
  // token, so the count is 2 while it waits and 1 once it has been destroyed.
  auto token = std::make_shared<int>(0);
  bool ran = false;
  EXPECT_TRUE(Application().Post([token, &ran] { ran = true; }));
  EXPECT_EQ(token.use_count(), 2);
  Application().Reset();
  EXPECT_FALSE(ran);
  EXPECT_EQ(token.use_count(), 1);  // the queued copy was released
}

TEST_F(LayerTest, PrivateMessageReachesItsHandler) {
  const UINT kDeviceFound = WM_USER + 1102;
  LPARAM seen = 0;
  form_->SetMessageHandler(kDeviceFound, [&](WPARAM, LPARAM lp) -> LRESULT {
    seen = lp;
    return 7;
  });
  // SendMessage returns only after the handler has run, so the handler's 7 comes back as the
  // result and seen is already set.
  EXPECT_EQ(SendMessageA(form_->Handle(), kDeviceFound, 0, 1234), 7);
  EXPECT_EQ(seen, 1234);
}

// OnDestroy runs while the derived form's own members still exist (DoDestroy in its destructor).
TEST(FormLifetime, OnDestroyRunsOnceBeforeMembersGo) {
  struct TfrmOwn : TForm {
    TfrmOwn(std::vector<std::string>& log) : TForm(nullptr, "frmOwn"), log_(log) {
      names.push_back("adapter");
      OnDestroy = [this](TComponent*) { log_.push_back("destroy:" + names.front()); };
      // Called last, when the handler is set and names is filled.
      DoCreate();
    }
    // The body of a destructor runs before the members are destroyed, so names.front() is still
    // valid in the handler. By the time the base destructor ran, names would be gone. The single
    // log entry also shows that the handler isn't called a second time.
    ~TfrmOwn() override { DoDestroy(); }
    std::vector<std::string>& log_;
    std::vector<std::string> names;
  };
  Application().Initialize();
  std::vector<std::string> log;
  delete new TfrmOwn(log);
  EXPECT_EQ(log, std::vector<std::string>{"destroy:adapter"});
}

// As in a dialog, labels, group boxes and buttons on any container take the form's background (its
// skin included), and containers paint their whole area with it: a group box of the system class
// paints only its frame and caption, and the form does not paint beneath its children.
TEST_F(LayerTest, ContainersAndCaptionsTakeTheFormsBackground) {
  form_->skin->Activate();
  const COLORREF skin = TSkinData::kBuiltInBackground;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made from the screen's DC, because a new memory DC holds a monochrome bitmap and a bitmap
  // compatible with that would lose the colours.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 40, 40);
  HGDIOBJ old = SelectObject(dc, bitmap);
  auto painted = [&](HWND window, UINT msg, WPARAM wp, LPARAM lp) {
    RECT all{0, 0, 40, 40};
    // Black first, so that a window which claims to have erased its background but painted nothing
    // can't pass.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    const LRESULT result = SendMessageW(window, msg, wp, lp);
    // For WM_ERASEBKGND the window paints into the DC itself and a zero result means it didn't.
    // The colour messages return a brush instead, which is used to fill the bitmap so that both
    // can be compared as a pixel.
    if (msg == WM_ERASEBKGND) return result ? GetPixel(dc, 20, 20) : CLR_INVALID;
    FillRect(dc, &all, reinterpret_cast<HBRUSH>(result));
    return GetPixel(dc, 20, 20);
  };
  const WPARAM d = reinterpret_cast<WPARAM>(dc);
  for (HWND container : {form_->grp->Handle(), form_->pages->Handle(), form_->tab1->Handle(), form_->Handle(),
                         form_->img->Handle()})
    EXPECT_EQ(painted(container, WM_ERASEBKGND, d, 0), skin);
  // Windows sends this message to the parent of the control being drawn, so it goes to the
  // container with the child's handle in lParam.
  EXPECT_EQ(painted(form_->grp->Handle(), WM_CTLCOLORSTATIC, d, reinterpret_cast<LPARAM>(form_->lbl->Handle())), skin);
  EXPECT_EQ(painted(form_->tab1->Handle(), WM_CTLCOLORSTATIC, d, reinterpret_cast<LPARAM>(form_->rb1->Handle())), skin);
  EXPECT_EQ(painted(form_->Handle(), WM_CTLCOLORSTATIC, d, reinterpret_cast<LPARAM>(form_->grp->Handle())), skin);
  EXPECT_EQ(GetBkColor(dc), skin);  // the text's background matches
  // A control's own colour wins inside any container.
  form_->lbl->SetColor(RGB(1, 2, 3));
  EXPECT_EQ(painted(form_->grp->Handle(), WM_CTLCOLORSTATIC, d, reinterpret_cast<LPARAM>(form_->lbl->Handle())),
            RGB(1, 2, 3));
  // A bitmap can't be deleted while it is selected into a DC, so the old one is put back first.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

// Controls without a font of their own have their parent's and follow its changes (a Chinese form
// font reaches edits and tabs); a font set on a control is its own.
TEST_F(LayerTest, FontsFollowTheParentUntilSetOwn) {
  // Set before the form's font changes, to show that the later change passes over a control with
  // its own font.
  form_->lbl->Font().Assign({"Courier New", 1, 12});
  form_->Font().Assign({"Arial", 1, 11});
  EXPECT_EQ(form_->ed->Font().Name(), "Arial");          // in a group box on the form
  EXPECT_EQ(form_->spin->Font().Name(), "Arial");        // on a tab sheet in a page control
  EXPECT_EQ(form_->pages->Font().Size(), 11);
  EXPECT_TRUE(form_->ed->Font().ParentFont());
  EXPECT_EQ(form_->lbl->Font().Name(), "Courier New");   // its own
  EXPECT_FALSE(form_->lbl->Font().ParentFont());
  // Asks the native window for its font, since the component could report Arial without the window
  // ever having received it.
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(form_->ed->Handle(), WM_GETFONT, 0, 0)), sizeof font, &font);
  EXPECT_EQ(std::wstring(font.lfFaceName), L"Arial");
  auto* later = new TEdit(form_, form_->grp, "edLater");  // made after the change
  EXPECT_EQ(later->Font().Name(), "Arial");
  // The group box now has its own size, which its child follows, while btn, whose parent is the
  // form, stays at 11.
  form_->grp->Font().SetSize(7);
  EXPECT_EQ(later->Font().Size(), 7);
  EXPECT_EQ(form_->btn->Font().Size(), 11);  // on the form, not in the group box
}

// Calls are counted, not just switched: after two starts and one end the cursor is still busy, and
// only the second end clears it. Each start needs its own end.
TEST_F(LayerTest, BusyCursorNests) {
  Application().SetBusyCursor(true);
  Application().SetBusyCursor(true);
  Application().SetBusyCursor(false);
  EXPECT_TRUE(Application().Busy());
  Application().SetBusyCursor(false);
  EXPECT_FALSE(Application().Busy());
}

}  // namespace
