// The language runtime over real forms: ApplyLanguage by name and class, GetResString with its cache,
// ShowResMessage, SetLanguageFont, and the carrier form of the edition's table.
#include <gtest/gtest.h>

#include "wendle/lang/StrResourceData.h"
#include "wendle/win/ComCtrls.h"
#include "wendle/win/Dialogs.h"
#include "wendle/win/ExtCtrls.h"
#include "wendle/win/IPEdit.h"
#include "wendle/win/Skin.h"
#include "wendle/win/StdCtrls.h"
#include "wendle/win/StrRes.h"
#include "wendle/win/StrResource.h"
#include "wendle/win/WinText.h"

namespace {

using namespace wendle::ui;
using wendle::ApplyLanguage;
using wendle::GetResString;

// Installing a table replaces state shared by the whole process: the texts, the language code and
// the code page that TextCodePage reports. The tests here that install Chinese therefore end by
// calling this, so that later ones do not inherit it.
void InstallEnglish() {
  wendle::InstallLanguageTable("en", reinterpret_cast<const char*>(wendle::kEnglishLanguageTable),
                               wendle::kEnglishLanguageTableSize);
}
void InstallChinese() {
  wendle::InstallLanguageTable("cn", reinterpret_cast<const char*>(wendle::kChineseLanguageTable),
                               wendle::kChineseLanguageTableSize);
}

// One component of each class the layer has, with built-in texts to be replaced.
struct EveryClassForm {
  // Initialize comes before the first window, an order the other tests keep too. Each component
  // gets the form as its owner, so the destructor deletes only the form, and a name by which the
  // language table addresses it.
  EveryClassForm() {
    Application().Initialize();
    form = new TForm(nullptr, "frmEvery");
    form->SetCaption("built-in");
    lbl = new TLabel(form, form, "lblA", "label");
    btn = new TButton(form, form, "btnA", "button");
    spb = new TButton(form, form, "spbA", "speed", true);
    ed = new TEdit(form, form, "edA", "edit");
    cmb = new TComboBox(form, form, "cmbA");
    cmb->AddItem("zero", 0);
    cmb->AddItem("one", 1);
    // The selection and the attached values 0 and 1 are set so that a test can see them survive
    // the replacement of the item texts.
    cmb->SetItemIndex(1);
    chk = new TCheckBox(form, form, "chkA", "check");
    rb = new TRadioButton(form, form, "rbA", "radio");
    grp = new TGroupBox(form, form, "grpA", "group");
    lv = new TListView(form, form, "lvA");
    lv->AddColumn("c0", 40);
    lv->AddColumn("c1", 40);
    pc = new TPageControl(form, form, "pcA");
    tab = new TTabSheet(form, pc, "tabA", "tab");
    img = new TImage(form, form, "imgA");
    spin = new TSpinEdit(form, form, "spinA", 1, 10);
    ip = new TIPEdit(form, form, "ipA");
    tmr = new TTimer(form, "tmrA", 1000, false);
    od = new TOpenDialog(form, "odA");
    od->Filter = "built-in|*.bin";
    sd = new TSaveDialog(form, "sdA");
    skin = new TSkinData(form, "skinA");
    // The font is given as name, charset and size. A known start shows which classes take the
    // language font: the label and the list view change, the edit keeps Arial 9.
    for (TControl* c : {static_cast<TControl*>(lbl), static_cast<TControl*>(ed), static_cast<TControl*>(lv)}) {
      c->Font().Assign({"Arial", 0, 9});
    }
  }
  ~EveryClassForm() { delete form; }
  TForm* form;
  TLabel* lbl;
  TButton *btn, *spb;
  TEdit* ed;
  TComboBox* cmb;
  TCheckBox* chk;
  TRadioButton* rb;
  TGroupBox* grp;
  TListView* lv;
  TPageControl* pc;
  TTabSheet* tab;
  TImage* img;
  TSpinEdit* spin;
  TIPEdit* ip;
  TTimer* tmr;
  TOpenDialog* od;
  TSaveDialog* sd;
  TSkinData* skin;
};

TEST(ApplyLanguage, EveryClassReadsItsKeys) {
  // Besides the keys that are read, the table carries some that must be ignored: a hint for the
  // label and the check box, a caption for the edit, the image and the spin edit. The section name
  // differs from that of frmEvery in case only. $b stands for a blank and $c for an equals sign,
  // so Checked$cyes becomes "Checked=yes".
  const std::string table =
      "[form_FRMEVERY]\r\n"
      "Caption=Translated$bform\r\n"
      "lblA.Caption=Label text\r\n"
      "lblA.Hint=never read for labels\r\n"
      "btnA.Caption=&Find\r\nbtnA.Hint=Search again\r\n"
      "spbA.Caption=&Export\r\nspbA.Hint=Export hint\r\n"
      "edA.Caption=edits are not translated\r\n"
      "cmbA.Items0.Caption=PPPoE\r\ncmbA.Items1.Caption=Dynamic IP\r\n"
      "chkA.Caption=Checked$cyes\r\nchkA.Hint=not read for check boxes\r\n"
      "rbA.Caption=Custom\r\nrbA.Hint=Radio hint\r\n"
      "grpA.Caption=Group\r\n"
      "lvA.Columns0.Caption=Mode\r\nlvA.Columns1.Caption=Name\r\n"
      "tabA.Caption=General\r\n"
      "imgA.Caption=images have no caption\r\nimgA.Hint=Logo\r\n"
      "spinA.Caption=99\r\n"
      "odA.Filter=Firmware|*.bin\r\n"
      "sdA.Filter=Text$bfiles|*.txt\r\n";
  wendle::InstallLanguageTable("en", table.data(), table.size());
  EveryClassForm f;
  ApplyLanguage(*f.form);
  EXPECT_EQ(f.form->Caption(), "Translated form");
  EXPECT_EQ(f.lbl->Caption(), "Label text");
  EXPECT_EQ(f.lbl->Hint(), "");
  EXPECT_EQ(f.btn->Caption(), "&Find");
  EXPECT_EQ(f.btn->Hint(), "Search again");
  EXPECT_EQ(f.spb->Caption(), "&Export");
  EXPECT_EQ(f.spb->Hint(), "Export hint");
  EXPECT_EQ(f.ed->Text(), "edit");
  EXPECT_EQ(f.cmb->Item(0), "PPPoE");
  EXPECT_EQ(f.cmb->Item(1), "Dynamic IP");
  // Replacing a caption must leave the item's attached value and the current selection as the form
  // set them.
  EXPECT_EQ(f.cmb->ItemObject(1), 1);
  EXPECT_EQ(f.cmb->ItemIndex(), 1);
  EXPECT_EQ(f.chk->Caption(), "Checked=yes");
  EXPECT_EQ(f.chk->Hint(), "");
  EXPECT_EQ(f.rb->Caption(), "Custom");
  EXPECT_EQ(f.rb->Hint(), "Radio hint");
  EXPECT_EQ(f.grp->Caption(), "Group");
  EXPECT_EQ(f.lv->ColumnCaption(0), "Mode");
  EXPECT_EQ(f.lv->ColumnCaption(1), "Name");
  EXPECT_EQ(f.tab->Caption(), "General");
  EXPECT_EQ(f.img->Hint(), "Logo");
  // The table's 99 is not taken: what a spin edit shows is a value, like the text of an edit.
  EXPECT_EQ(f.spin->Text(), "1");
  EXPECT_EQ(f.ip->IPString(), "0.0.0.0");
  EXPECT_EQ(f.od->Filter, "Firmware|*.bin");
  EXPECT_EQ(f.sd->Filter, "Text files|*.txt");
  // Fonts: captioned classes and the list view take the language font ("en": Tahoma, 9 -> 8); edits do not.
  EXPECT_EQ(f.lbl->Font().Name(), "Tahoma");
  EXPECT_EQ(f.lbl->Font().Size(), 8);
  EXPECT_EQ(f.lv->Font().Size(), 8);
  EXPECT_EQ(f.ed->Font().Name(), "Arial");
  EXPECT_EQ(f.ed->Font().Size(), 9);
}

TEST(ApplyLanguage, MissingKeysKeepTextsAndNamedSectionWins) {
  const std::string table = "[Form_other]\r\nCaption=Other\r\nbtnA.Caption=From other\r\n";
  wendle::InstallLanguageTable("en", table.data(), table.size());
  EveryClassForm f;
  ApplyLanguage(*f.form);  // no section Form_frmEvery: nothing changes
  EXPECT_EQ(f.form->Caption(), "built-in");
  EXPECT_EQ(f.btn->Caption(), "button");
  EXPECT_EQ(f.cmb->Item(0), "zero");
  // The second argument replaces the form's own name in the section lookup: "other" leads to
  // Form_other. Components are still matched by their own names, here btnA.
  ApplyLanguage(*f.form, "other");
  EXPECT_EQ(f.form->Caption(), "Other");
  EXPECT_EQ(f.btn->Caption(), "From other");
}

TEST(ApplyLanguage, EnglishTableOnMainFormNames) {
  InstallEnglish();
  Application().Initialize();
  TForm form(nullptr, "frmMain");
  auto* upgrade = new TButton(&form, &form, "btnUpgrade", "built-in");
  auto* modes = new TComboBox(&form, &form, "cmbIPAssBak");
  // Placeholders for the table's captions to replace. Item 2 carries the value 2, which has to
  // stay with it when its text becomes "Fixed IP".
  for (int i = 0; i < 3; ++i) modes->AddItem("x", i);
  auto* list = new TListView(&form, &form, "ListView");
  for (int i = 0; i < 3; ++i) list->AddColumn("x", 40);
  auto* pages = new TPageControl(&form, &form, "PageControl");
  auto* general = new TTabSheet(&form, pages, "tabGeneral", "x");
  ApplyLanguage(form);
  EXPECT_EQ(form.Caption(), "Search Tool");
  EXPECT_EQ(upgrade->Caption(), "Upgrade");  // the table's key is "btnUpgrade.caption"
  EXPECT_EQ(modes->Item(2), "Fixed IP");
  EXPECT_EQ(modes->ItemObject(2), 2);
  EXPECT_EQ(list->ColumnCaption(0), "Mode");
  EXPECT_EQ(general->Caption(), "General");
}

TEST(ApplyLanguage, ChineseEditionFont) {
  InstallChinese();
  // The carried tables have no section for frmEvery, yet the font is set all the same, so the font
  // does not depend on finding any text.
  EveryClassForm f;
  f.btn->Font().Assign({"Tahoma", 1, 8});
  ApplyLanguage(*f.form);
  EXPECT_EQ(f.btn->Font().Name(), "\xCB\xCE\xCC\xE5");
  EXPECT_EQ(f.btn->Font().Charset(), 134);
  EXPECT_EQ(f.btn->Font().Size(), 9);
  EXPECT_EQ(f.lbl->Font().Size(), 9);  // 9 stays 9 in "cn"
  InstallEnglish();
}

// The Chinese edition's texts reach the windows as Chinese through the Unicode window functions,
// whatever the system's ANSI code page is (the test prefix's is not 936).
TEST(ChineseEdition, WindowsHoldChineseWhateverTheSystemCodePage) {
  InstallChinese();
  // The code page follows from the installed language: 936 with "cn", and CP_ACP again once
  // English is back at the end.
  EXPECT_EQ(TextCodePage(), 936u);
  Application().Initialize();
  TForm form(nullptr, "frmMain");
  const std::string card = "\xCD\xF8\xBF\xA8:";  // GB2312 of the text below
  const std::wstring wideCard = L"\x7F51\x5361:";
  auto* label = new TLabel(&form, &form, "lblCard", card);
  auto* edit = new TEdit(&form, &form, "edName");
  edit->SetText(card);
  auto* box = new TComboBox(&form, &form, "cmbCards");
  box->AddItem(card, 7);
  auto* list = new TListView(&form, &form, "ListView");
  list->AddColumn(card, 60);
  TListItem* item = list->AddItem();
  item->SetCaption(card);
  auto* pages = new TPageControl(&form, &form, "PageControl");
  new TTabSheet(&form, pages, "tabGeneral", card);

  wchar_t text[64] = {};
  // The wide functions return what the window holds without a conversion through the system's ANSI
  // code page, so a wrong conversion on the way in cannot be hidden by an equally wrong one on the
  // way out.
  GetWindowTextW(label->Handle(), text, 64);
  EXPECT_EQ(std::wstring(text), wideCard);
  GetWindowTextW(edit->Handle(), text, 64);
  EXPECT_EQ(std::wstring(text), wideCard);
  // CB_GETLBTEXT is given no buffer length, so the buffer has to be large enough for the item; 64
  // characters leave ample room for three and the terminator.
  SendMessageW(box->Handle(), CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
  EXPECT_EQ(std::wstring(text), wideCard);
  LVCOLUMNW column{};
  // For the column, the row and the tab, the text comes back through a structure: pszText names
  // the buffer and cchTextMax its capacity in characters. The column and tab requests also need
  // the mask to ask for the text.
  column.mask = LVCF_TEXT;
  column.pszText = text;
  column.cchTextMax = 64;
  SendMessageW(list->Handle(), LVM_GETCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
  EXPECT_EQ(std::wstring(text), wideCard);
  LVITEMW row{};
  row.pszText = text;
  row.cchTextMax = 64;
  SendMessageW(list->Handle(), LVM_GETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&row));
  EXPECT_EQ(std::wstring(text), wideCard);
  TCITEMW tab{};
  tab.mask = TCIF_TEXT;
  tab.pszText = text;
  tab.cchTextMax = 64;
  SendMessageW(pages->Handle(), TCM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tab));
  EXPECT_EQ(std::wstring(text), wideCard);
  // Read back through the layer, the texts are the edition's GB2312 again.
  EXPECT_EQ(label->Caption(), card);
  EXPECT_EQ(edit->Text(), card);
  EXPECT_EQ(box->Item(0), card);
  EXPECT_EQ(list->ColumnCaption(0), card);

  // The edition's font, SimSun by its GB2312 name, is asked for by its Unicode name.
  ApplyLanguage(form);
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(label->Handle(), WM_GETFONT, 0, 0)), sizeof font, &font);
  EXPECT_EQ(std::wstring(font.lfFaceName), L"\x5B8B\x4F53");
  EXPECT_EQ(font.lfCharSet, 134);

  // Names decoded from UTF-8 by the family readers come out in the edition's code page.
  EXPECT_EQ(WideToText(u"\x7F51\x5361:"), card);
  InstallEnglish();
  EXPECT_EQ(TextCodePage(), static_cast<UINT>(CP_ACP));
}

TEST(GetResString, CachesFoundTextsOnly) {
  InstallEnglish();
  const size_t before = wendle::LanguageTableReads();
  EXPECT_EQ(GetResString("IDS_DEVCOUNT"), "Count:");
  EXPECT_EQ(GetResString("ids_devcount"), "Count:");
  EXPECT_EQ(GetResString("IDS_DEVCOUNT"), "Count:");
  // Three lookups in two spellings cost one read, so the cache ignores the case of the id.
  EXPECT_EQ(wendle::LanguageTableReads(), before + 1);  // read once, then from the cache
  EXPECT_EQ(GetResString("IDS_ABSENT"), "");
  EXPECT_EQ(GetResString("IDS_ABSENT"), "");
  EXPECT_EQ(wendle::LanguageTableReads(), before + 3);  // an absent id is read every time
  EXPECT_EQ(GetResString(""), "");
  EXPECT_EQ(GetResString("IDS_NOID"), "Error: no DDNS account setting.\r\n\r\nPlease check the DDNS setting in IP camera.");
}

TEST(ShowResMessage, LooksUpTextAndCaption) {
  InstallEnglish();
  std::string text, caption;
  unsigned style = 0;
  // The hook stands in for the real box, so the test runs without a user. It writes to the locals
  // by reference and must be removed before they go out of scope.
  SetMessageBoxHook([&](const std::string& t, const std::string& c, unsigned s) {
    text = t;
    caption = c;
    style = s;
    return IDYES;
  });
  // Both strings are ids to be looked up; the style goes through unchanged and the hook's answer
  // comes back as the result.
  EXPECT_EQ(wendle::ShowResMessage("IDS_ERRCREATEVASQUESOCKET", "IDS_ERROR", 20), IDYES);
  SetMessageBoxHook(nullptr);
  EXPECT_EQ(text, "Could not create the socket port, please check whether the program is already running. Continue?");
  EXPECT_EQ(caption, "Error");
  EXPECT_EQ(style, 20u);
}

TEST(SetLanguageFont, RulesOnAControlFont) {
  Application().Initialize();
  TForm form(nullptr, "frmFont");
  auto* label = new TLabel(&form, &form, "lbl");
  label->Font().Assign({"Tahoma", 1, 8});
  // The "cn" rule turns size 8 into 9 and the charset into 134; the "en" rule below turns 9 into 8
  // and puts back Tahoma and charset 1, so the two undo each other for this font.
  wendle::SetLanguageFont("cn", label->Font());
  EXPECT_EQ(label->Font().Size(), 9);
  EXPECT_EQ(label->Font().Charset(), 134);
  label->Font().SetSize(9);
  wendle::SetLanguageFont("en", label->Font());
  EXPECT_EQ(label->Font().Size(), 8);
  EXPECT_EQ(label->Font().Name(), "Tahoma");
  EXPECT_EQ(label->Font().Charset(), 1);
}

TEST(TfrmStrRes, InstallsTheEditionTable) {
  Application().Initialize();
  // Takes away what earlier tests installed. IDS_ERROR may still be cached from the ShowResMessage
  // test, so the empty answer below also requires that an install drops the cache.
  wendle::InstallLanguageTable("xx", "", 0);
  EXPECT_EQ(GetResString("IDS_ERROR"), "");
  TForm owner(nullptr, "frmMain");
  // Constructing the carrier is what installs the edition's table; the test itself makes no
  // further install call. The carrier belongs to owner and is not deleted here.
  auto* carrier = new wendle::TfrmStrRes(&owner);
  EXPECT_EQ(carrier->LanguageCode(), wendle::kEditionLanguageCode);
  EXPECT_EQ(wendle::LanguageCode(), wendle::kEditionLanguageCode);
  EXPECT_FALSE(carrier->Showing());
  EXPECT_FALSE(GetResString("IDS_ERROR").empty());
  EXPECT_EQ(owner.FindComponent("frmStrRes"), carrier);
}

}  // namespace
