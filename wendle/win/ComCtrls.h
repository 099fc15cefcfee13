// Common controls: list view in report view, page control with tab sheets.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "wendle/win/Component.h"

namespace wendle::ui {

class TListView;

// One row of a list view. Sub-items beyond the shown columns are kept with the item and not shown.
class TListItem {
 public:
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  const std::vector<std::string>& SubItems() const { return sub_items_; }
  std::string SubItem(size_t i) const { return i < sub_items_.size() ? sub_items_[i] : std::string(); }
  void SetSubItem(size_t i, const std::string& text);  // grows the list as needed
  void SetSubItems(std::vector<std::string> texts);
  void* Data = nullptr;  // the caller's; the list view never frees it
  int Index() const;
  TListView* Owner() const { return owner_; }

 private:
  friend class TListView;
  explicit TListItem(TListView* owner) : owner_(owner) {}
  TListView* owner_;
  std::string caption_;
  std::vector<std::string> sub_items_;
};

class TListView : public TControl {
 public:
  // Report view, single selection, whole-row selection, selection kept visible, no label editing.
  TListView(TComponent* owner, TControl* parent, std::string name);
  ~TListView() override;
  ComponentClass Class() const override { return ComponentClass::ListView; }

  int AddColumn(const std::string& caption, int width);
  int ColumnCount() const { return static_cast<int>(columns_); }
  std::string ColumnCaption(int index) const;
  void SetColumnCaption(int index, const std::string& caption);
  int ColumnWidth(int index) const;

  TListItem* AddItem();
  int ItemCount() const;
  TListItem* Item(int index) const;  // in shown order
  void DeleteItem(TListItem* item);
  void ClearItems();
  TListItem* Selected() const;
  void SetSelected(TListItem* item);  // null: nothing selected

  // Sorts with OnCompare (items keep their selection).
  void AlphaSort();

  std::function<void(TComponent* sender, TListItem* item, bool selected)> OnSelectItem;
  std::function<void(TComponent* sender, int column)> OnColumnClick;
  std::function<void(TComponent* sender, TListItem* a, TListItem* b, int& compare)> OnCompare;
  TNotifyEvent OnDblClick;

  bool HandleNotify(NMHDR* header, LRESULT& result) override;
  void RefreshItem(TListItem* item);

 private:
  static int CALLBACK SortCallback(LPARAM a, LPARAM b, LPARAM self);
  size_t columns_ = 0;
  std::vector<std::unique_ptr<TListItem>> items_;  // ownership only; order is the window's
};

class TTabSheet;

class TPageControl : public TControl {
 public:
  TPageControl(TComponent* owner, TControl* parent, std::string name);
  ComponentClass Class() const override { return ComponentClass::PageControl; }
  int PageCount() const { return static_cast<int>(pages_.size()); }
  TTabSheet* Pages(int index) const { return pages_[static_cast<size_t>(index)]; }
  TTabSheet* ActivePage() const;
  void SetActivePage(TTabSheet* page);
  TNotifyEvent OnChange;
  bool HandleNotify(NMHDR* header, LRESULT& result) override;
  void SetBounds(int left, int top, int width, int height) override;
  void LayoutPages();

 private:
  friend class TTabSheet;
  void AddPage(TTabSheet* page);
  void RemovePage(TTabSheet* page);
  std::vector<TTabSheet*> pages_;
};

// A page of a page control; its caption is the tab's text. Controls on it have the sheet as parent.
class TTabSheet : public TControl {
 public:
  TTabSheet(TComponent* owner, TPageControl* page_control, std::string name, const std::string& caption = "");
  ~TTabSheet() override;
  ComponentClass Class() const override { return ComponentClass::TabSheet; }
  std::string Caption() const override { return caption_; }
  void SetCaption(const std::string& caption) override;
  int PageIndex() const;
  TPageControl* PageControl() const { return page_control_; }

 private:
  TPageControl* page_control_;
  std::string caption_;
};

}  // namespace wendle::ui
