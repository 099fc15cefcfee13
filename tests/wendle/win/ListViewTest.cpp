/*
 * Checks the list view wrapper against a live Win32 control. Each test gets a fresh form holding a
 * three-column view, fills it through Add, and compares what the wrapper reports with what is
 * expected. Shown asks the native control by window message, so a difference between an item
 * object and the text on screen is caught. Events are recorded by lambdas assigned to the view's
 * handlers.
 */
#include <gtest/gtest.h>


#include <random>

#include "wendle/base/IpText.h"
#include "wendle/win/ComCtrls.h"
#include "wendle/win/Form.h"

namespace {

using namespace wendle::ui;

class ListViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application().Initialize();
    form_ = new TForm(nullptr, "frmList");
    view_ = new TListView(form_, form_, "ListView");
    view_->AddColumn("Mode", 40);
    view_->AddColumn("Name", 90);
    view_->AddColumn("IP", 105);
  }
  // The view gets no delete of its own: it was constructed with the form as its first two
  // arguments.
  void TearDown() override { delete form_; }
  TListItem* Add(const std::string& mode, const std::string& name, const std::string& ip, int data) {
    TListItem* item = view_->AddItem();
    item->SetCaption(mode);
    item->SetSubItems({name, ip, "80"});  // the third sub-item is kept, not shown
    // The number travels in the pointer's bits and is compared as a pointer value, not
    // dereferenced.
    item->Data = reinterpret_cast<void*>(static_cast<intptr_t>(data));
    return item;
  }
  // Reads a cell from the control itself, bypassing the wrapper. The buffer starts zeroed, so a
  // cell for which the control writes nothing gives an empty string.
  std::string Shown(int index, int column) {
    char buf[64] = {};
    LVITEMA lv{};
    lv.iSubItem = column;
    lv.pszText = buf;
    lv.cchTextMax = sizeof(buf);
    SendMessageA(view_->Handle(), LVM_GETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&lv));
    return buf;
  }
  TForm* form_ = nullptr;
  TListView* view_ = nullptr;
};

TEST_F(ListViewTest, ColumnsItemsAndHiddenSubItem) {
  EXPECT_EQ(view_->ColumnCount(), 3);
  EXPECT_EQ(view_->ColumnCaption(2), "IP");
  EXPECT_EQ(view_->ColumnWidth(0), 40);
  const LONG style = GetWindowLongA(view_->Handle(), GWL_STYLE);
  // The view type is a field of two bits, not a flag: LVS_LIST (3) contains the bit of LVS_REPORT
  // (1), so a plain bit test would accept both.
  EXPECT_EQ(style & LVS_TYPEMASK, LVS_REPORT);
  EXPECT_TRUE(style & LVS_SHOWSELALWAYS);
  EXPECT_FALSE(style & LVS_EDITLABELS);
  TListItem* a = Add("AJ", "cam1", "192.168.1.10", 7);
  EXPECT_EQ(view_->ItemCount(), 1);
  EXPECT_EQ(Shown(0, 0), "AJ");
  EXPECT_EQ(Shown(0, 2), "192.168.1.10");
  // Sub-items count from 0 after the caption, so SubItem(1) is shown column 2, and SubItem(2)
  // would be column 3, which this view does not have.
  EXPECT_EQ(a->SubItem(2), "80");
  EXPECT_EQ(view_->Item(0)->Data, reinterpret_cast<void*>(7));
  a->SetSubItem(1, "10.0.0.1");
  EXPECT_EQ(Shown(0, 2), "10.0.0.1");
}

TEST_F(ListViewTest, SelectionEventsAndDeletion) {
  std::vector<std::pair<TListItem*, bool>> events;
  view_->OnSelectItem = [&](TComponent*, TListItem* item, bool selected) { events.emplace_back(item, selected); };
  TListItem* a = Add("AJ", "a", "10.0.0.1", 1);
  TListItem* b = Add("F1", "b", "10.0.0.2", 2);
  EXPECT_EQ(view_->Selected(), nullptr);
  view_->SetSelected(b);
  EXPECT_EQ(view_->Selected(), b);
  // Only the last event is compared, so further notifications before it do not fail the test.
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), std::make_pair(b, true));
  view_->SetSelected(a);
  EXPECT_EQ(view_->Selected(), a);
  // The deleted item is the selected one: the selection must become empty rather than pass to b,
  // which moves up to index 0.
  view_->DeleteItem(a);
  EXPECT_EQ(view_->ItemCount(), 1);
  EXPECT_EQ(view_->Item(0), b);
  EXPECT_EQ(view_->Selected(), nullptr);
  view_->ClearItems();
  EXPECT_EQ(view_->ItemCount(), 0);
}

TEST_F(ListViewTest, SortByIpWithOnCompareKeepsSelection) {
  bool ascending = true;
  view_->OnCompare = [&](TComponent*, TListItem* x, TListItem* y, int& compare) {
    compare = wendle::CompareIp(x->SubItem(1), y->SubItem(1));
    if (!ascending) compare = -compare;
  };
  // The fixed seed repeats the same addresses from run to run, so a failure can be reproduced.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> octet(0, 255);
  for (int i = 0; i < 200; ++i) {
    Add("AJ", "n", "192.168." + std::to_string(octet(rng)) + "." + std::to_string(octet(rng)), i);
  }
  // Two texts that are no full address, one empty and one with three octets, must also find a
  // consistent place in the order.
  Add("AJ", "odd", "", 1000);
  Add("AJ", "odd", "10.0.0", 1001);
  TListItem* chosen = view_->Item(50);
  view_->SetSelected(chosen);
  view_->AlphaSort();
  for (int i = 1; i < view_->ItemCount(); ++i) {
    // Checking neighbours is enough to prove the order; equality is allowed because random
    // addresses may repeat.
    ASSERT_LE(wendle::CompareIp(view_->Item(i - 1)->SubItem(1), view_->Item(i)->SubItem(1)), 0) << i;
    ASSERT_EQ(Shown(i, 2), view_->Item(i)->SubItem(1));
  }
  EXPECT_EQ(view_->Selected(), chosen);
  // The comparer captured this variable by reference, so the next AlphaSort already sees the new
  // direction.
  ascending = false;
  view_->AlphaSort();
  EXPECT_GE(wendle::CompareIp(view_->Item(0)->SubItem(1), view_->Item(1)->SubItem(1)), 0);
}

TEST_F(ListViewTest, ColumnClickAndDoubleClickReachTheirHandlers) {
  int column = -1, dbl = 0;
  view_->OnColumnClick = [&](TComponent*, int c) { column = c; };
  view_->OnDblClick = [&](TComponent*) { ++dbl; };
  NMLISTVIEW nm{};
  // The control normally sends this to its parent. The test builds it by hand, and the form has to
  // route it back to the view.
  nm.hdr.hwndFrom = view_->Handle();
  nm.hdr.code = LVN_COLUMNCLICK;
  nm.iItem = -1;
  nm.iSubItem = 2;
  SendMessageA(form_->Handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
  EXPECT_EQ(column, 2);
  nm.hdr.code = NM_DBLCLK;
  SendMessageA(form_->Handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
  EXPECT_EQ(dbl, 1);
}

}  // namespace
