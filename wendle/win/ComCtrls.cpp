/*
 * Wraps the native list view and tab control in objects that hold their texts and pass
 * notifications on to handlers. Each list row carries a pointer to its TListItem, which the view
 * owns, so rows and objects find each other whatever the sort order. Setters change the object
 * first and then write it to the control. For tabs, the position in pages_ is also the tab's
 * index, so both are changed together, and showing the active sheet while hiding the others is
 * done here by hand.
 */
#include "wendle/win/ComCtrls.h"

#include <commctrl.h>

#include <algorithm>

#include "wendle/base/IpText.h"
#include "wendle/win/WinText.h"

namespace wendle::ui {

// ---- TListItem ----

void TListItem::SetCaption(const std::string& caption) {
  caption_ = caption;
  owner_->RefreshItem(this);
}

void TListItem::SetSubItem(size_t i, const std::string& text) {
  // Grows the list with empty texts: setting index 2 on an item without any leaves 0 and 1 empty.
  if (sub_items_.size() <= i) sub_items_.resize(i + 1);
  sub_items_[i] = text;
  owner_->RefreshItem(this);
}

void TListItem::SetSubItems(std::vector<std::string> texts) {
  sub_items_ = std::move(texts);
  owner_->RefreshItem(this);
}

// Asks the control for the row that holds this object's pointer. The index is not stored because
// sorting and deleting move rows; -1 means no row has it.
int TListItem::Index() const {
  LVFINDINFOW find{};
  find.flags = LVFI_PARAM;
  find.lParam = reinterpret_cast<LPARAM>(this);
  return static_cast<int>(SendMessageW(owner_->Handle(), LVM_FINDITEMW, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(&find)));
}

// ---- TListView ----

TListView::TListView(TComponent* owner, TControl* parent, std::string name) : TControl(owner, parent, std::move(name)) {
  CreateHandle("SysListView32", "", LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP, WS_EX_CLIENTEDGE, 0, 0,
               250, 150);
  SendMessageW(Handle(), LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
}

TListView::~TListView() {
  OnSelectItem = nullptr;  // the form's handlers may already be gone
  OnCompare = nullptr;
  // The rows go while the items still exist, since the rows hold plain pointers to them.
  if (Handle()) SendMessageW(Handle(), LVM_DELETEALLITEMS, 0, 0);
}

int TListView::AddColumn(const std::string& caption, int width) {
  LVCOLUMNW col{};
  col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
  std::wstring text = ToWide(caption) + L'\0';
  col.pszText = &text[0];
  col.cx = width;
  // The count so far is both the insert position and the sub-item number, so a new column goes to
  // the end. It grows only when the insert worked, and RefreshItem relies on it.
  col.iSubItem = static_cast<int>(columns_);
  const int at = static_cast<int>(
      SendMessageW(Handle(), LVM_INSERTCOLUMNW, columns_, reinterpret_cast<LPARAM>(&col)));
  if (at >= 0) ++columns_;
  return at;
}

std::string TListView::ColumnCaption(int index) const {
  wchar_t buf[260] = {};
  LVCOLUMNW col{};
  col.mask = LVCF_TEXT;
  col.pszText = buf;
  // A caption longer than 259 characters comes back cut.
  col.cchTextMax = 260;
  if (!SendMessageW(Handle(), LVM_GETCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&col))) return "";
  return FromWide(buf);
}

void TListView::SetColumnCaption(int index, const std::string& caption) {
  LVCOLUMNW col{};
  col.mask = LVCF_TEXT;
  std::wstring text = ToWide(caption) + L'\0';
  col.pszText = &text[0];
  SendMessageW(Handle(), LVM_SETCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&col));
}

int TListView::ColumnWidth(int index) const {
  return static_cast<int>(SendMessageW(Handle(), LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(index), 0));
}

TListItem* TListView::AddItem() {
  // The object lives on its own in a unique_ptr, so its address stays the same when the vector
  // grows, and the row can keep it.
  items_.push_back(std::unique_ptr<TListItem>(new TListItem(this)));
  TListItem* item = items_.back().get();
  LVITEMW lv{};
  wchar_t empty[1] = {L'\0'};
  lv.mask = LVIF_TEXT | LVIF_PARAM;
  // One past the last row, so the item is appended. It starts blank and gets its texts through the
  // setters.
  lv.iItem = ItemCount();
  lv.pszText = empty;
  lv.lParam = reinterpret_cast<LPARAM>(item);
  SendMessageW(Handle(), LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&lv));
  return item;
}

int TListView::ItemCount() const { return static_cast<int>(SendMessageW(Handle(), LVM_GETITEMCOUNT, 0, 0)); }

TListItem* TListView::Item(int index) const {
  LVITEMW lv{};
  lv.mask = LVIF_PARAM;
  lv.iItem = index;
  // An index outside the list gives null, so callers must test the result.
  if (!SendMessageW(Handle(), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&lv))) return nullptr;
  return reinterpret_cast<TListItem*>(lv.lParam);
}

void TListView::RefreshItem(TListItem* item) {
  const int index = item->Index();
  // An item without a row keeps its new texts, but nothing is drawn.
  if (index < 0) return;
  for (size_t col = 0; col < columns_; ++col) {
    // Column 0 is the caption and column n is sub-item n - 1, so column 2 shows sub-item 1.
    // Sub-items beyond the added columns stay stored and are not shown.
    std::wstring text = ToWide(col == 0 ? item->caption_ : item->SubItem(col - 1)) + L'\0';
    LVITEMW lv{};
    lv.iSubItem = static_cast<int>(col);
    lv.pszText = &text[0];
    SendMessageW(Handle(), LVM_SETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&lv));
  }
}

// The item must still be alive, as its row is looked up through it. The row goes before the
// object, so that the control never holds a pointer to a freed item; the caller's pointer is
// invalid afterwards.
void TListView::DeleteItem(TListItem* item) {
  if (!item) return;
  const int index = item->Index();
  if (index >= 0) SendMessageW(Handle(), LVM_DELETEITEM, static_cast<WPARAM>(index), 0);
  items_.erase(std::remove_if(items_.begin(), items_.end(), [&](const auto& p) { return p.get() == item; }),
               items_.end());
}

void TListView::ClearItems() {
  // Rows first, then the objects they point to.
  SendMessageW(Handle(), LVM_DELETEALLITEMS, 0, 0);
  items_.clear();
}

TListItem* TListView::Selected() const {
  // Starting from -1 searches from the first row. The view is single-select, so the first hit is
  // the only one.
  const int index = static_cast<int>(SendMessageW(Handle(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  return index < 0 ? nullptr : Item(index);
}

void TListView::SetSelected(TListItem* item) {
  LVITEMW lv{};
  lv.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  lv.state = 0;
  // Row -1 stands for all rows, so this clears the old selection and focus. With a null item it
  // ends there, with nothing selected.
  SendMessageW(Handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&lv));
  if (!item) return;
  const int index = item->Index();
  if (index < 0) return;
  lv.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(Handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&lv));
  SendMessageW(Handle(), LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), FALSE);
}

// Gets the row pointers and, as it is static, the view through the last parameter. A negative
// result puts the first item before the second; a handler that leaves the value alone makes them
// equal.
int CALLBACK TListView::SortCallback(LPARAM a, LPARAM b, LPARAM self) {
  auto* view = reinterpret_cast<TListView*>(self);
  auto* x = reinterpret_cast<TListItem*>(a);
  auto* y = reinterpret_cast<TListItem*>(b);
  int compare = 0;
  if (view->OnCompare) {
    view->OnCompare(view, x, y, compare);
  } else {
    compare = CompareTextNoCase(x->Caption(), y->Caption());
  }
  return compare;
}

void TListView::AlphaSort() {
  // Only the control's rows are reordered. items_ stays in the order of adding, so its positions
  // must not be used as row numbers.
  SendMessageW(Handle(), LVM_SORTITEMS, reinterpret_cast<WPARAM>(this), reinterpret_cast<LPARAM>(&SortCallback));
}

bool TListView::HandleNotify(NMHDR* header, LRESULT& result) {
  result = 0;
  switch (header->code) {
    case LVN_ITEMCHANGED: {
      auto* nm = reinterpret_cast<NMLISTVIEW*>(header);
      // The control reports every state change; only a flip of the selected bit is passed on. A
      // row that merely gains focus is handled silently. Moving the selection calls the handler
      // for the old row with false and for the new one with true.
      if (nm->iItem < 0 || !(nm->uChanged & LVIF_STATE) || !((nm->uOldState ^ nm->uNewState) & LVIS_SELECTED)) {
        return true;
      }
      auto* item = reinterpret_cast<TListItem*>(nm->lParam);
      if (!item) item = Item(nm->iItem);
      if (item && OnSelectItem) OnSelectItem(this, item, (nm->uNewState & LVIS_SELECTED) != 0);
      return true;
    }
    case LVN_COLUMNCLICK:
      // For a header click iSubItem is the column's index.
      if (OnColumnClick) OnColumnClick(this, reinterpret_cast<NMLISTVIEW*>(header)->iSubItem);
      return true;
    case NM_DBLCLK:
      if (OnDblClick) OnDblClick(this);
      return true;
    default:
      return false;
  }
}

// ---- TPageControl ----

TPageControl::TPageControl(TComponent* owner, TControl* parent, std::string name)
    : TControl(owner, parent, std::move(name)) {
  CreateHandle("SysTabControl32", "", WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_TABSTOP, WS_EX_CONTROLPARENT, 0, 0, 289, 193);
  // Notifications from controls on the sheets arrive at their parent windows, so the container
  // handling has to be in place for them.
  SubclassAsContainer();  // the sheets are its children
}

void TPageControl::AddPage(TTabSheet* page) {
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  std::wstring text = ToWide(page->Caption()) + L'\0';
  item.pszText = &text[0];
  // pages_.size() is the index the page gets in the next line, which keeps tabs and vector in
  // step.
  SendMessageW(Handle(), TCM_INSERTITEMW, pages_.size(), reinterpret_cast<LPARAM>(&item));
  pages_.push_back(page);
  LayoutPages();
  // Keeps the current page, or takes the new one when none is active. The call is needed in both
  // cases, as it also sets the visibility of every sheet.
  SetActivePage(ActivePage() ? ActivePage() : page);
}

// Tab and entry are removed at the same position; a page not in the list is ignored. It works by
// the pointer alone, so the sheet's destructor can call it.
void TPageControl::RemovePage(TTabSheet* page) {
  const auto it = std::find(pages_.begin(), pages_.end(), page);
  if (it == pages_.end()) return;
  SendMessageW(Handle(), TCM_DELETEITEM, static_cast<WPARAM>(it - pages_.begin()), 0);
  pages_.erase(it);
}

TTabSheet* TPageControl::ActivePage() const {
  const int index = static_cast<int>(SendMessageW(Handle(), TCM_GETCURSEL, 0, 0));
  // The control answers -1 when no tab is selected.
  return index >= 0 && index < PageCount() ? pages_[static_cast<size_t>(index)] : nullptr;
}

void TPageControl::SetActivePage(TTabSheet* page) {
  const auto it = std::find(pages_.begin(), pages_.end(), page);
  if (it == pages_.end()) return;
  // Selecting a tab by message sends no TCN_SELCHANGE, so the sheets are switched here and
  // OnChange is not called.
  SendMessageW(Handle(), TCM_SETCURSEL, static_cast<WPARAM>(it - pages_.begin()), 0);
  for (TTabSheet* p : pages_) p->SetVisible(p == page);
}

void TPageControl::SetBounds(int left, int top, int width, int height) {
  TControl::SetBounds(left, top, width, height);
  LayoutPages();
}

void TPageControl::LayoutPages() {
  RECT r{};
  GetClientRect(Handle(), &r);
  // FALSE turns the control's whole area into the part left beside the tabs, which each sheet then
  // fills.
  SendMessageW(Handle(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
  for (TTabSheet* p : pages_) MoveWindow(p->Handle(), r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

bool TPageControl::HandleNotify(NMHDR* header, LRESULT& result) {
  result = 0;
  if (header->code != static_cast<UINT>(TCN_SELCHANGE)) return false;
  // The control has already moved its selection when this arrives, so ActivePage is the new page.
  // The sheets are switched before OnChange, so the handler sees the final state.
  TTabSheet* page = ActivePage();
  for (TTabSheet* p : pages_) p->SetVisible(p == page);
  if (OnChange) OnChange(this);
  return true;
}

// ---- TTabSheet ----

TTabSheet::TTabSheet(TComponent* owner, TPageControl* page_control, std::string name, const std::string& caption)
    : TControl(owner, page_control, std::move(name)), page_control_(page_control), caption_(caption) {
  // Hidden until AddPage decides. The window must exist before that call, which places the sheet
  // through its handle.
  visible_ = false;
  CreateHandle("WendleTabSheet", "", WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT, 0, 0, 100, 100);
  page_control_->AddPage(this);
}

TTabSheet::~TTabSheet() {
  if (page_control_) page_control_->RemovePage(this);
}

void TTabSheet::SetCaption(const std::string& caption) {
  caption_ = caption;
  const int index = PageIndex();
  // Without a tab only the stored text changes.
  if (index < 0) return;
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  std::wstring text = ToWide(caption) + L'\0';
  item.pszText = &text[0];
  SendMessageW(page_control_->Handle(), TCM_SETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

// Searched on each call and not stored, so it stays right when an earlier page is removed; -1 when
// the sheet is not in the list.
int TTabSheet::PageIndex() const {
  for (int i = 0; i < page_control_->PageCount(); ++i) {
    if (page_control_->Pages(i) == this) return i;
  }
  return -1;
}

}  // namespace wendle::ui
