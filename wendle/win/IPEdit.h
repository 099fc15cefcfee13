// TIPEdit: the Windows IP address control "SysIPAddress32" as a component.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "wendle/win/Component.h"

namespace wendle::ui {

class TIPEdit : public TControl {
 public:
  TIPEdit(TComponent* owner, TControl* parent, std::string name);
  ComponentClass Class() const override { return ComponentClass::IPEdit; }

  // The packed address (first octet in bits 24-31), as the window holds it.
  uint32_t IP() const;
  void SetIP(uint32_t ip);
  // The octets as the control last knew them (no window query).
  uint8_t Field(int index) const;
  void SetField(int index, uint8_t value);
  // Dotted text; empty while the control is blank, and an empty part for each empty octet
  // ("10.77.21."). Setting a text reads it as dotted decimal (leading zeros decimal: "192.168.001.010"
  // is 192.168.1.10); a text that does not convert, or an empty one, blanks the control. Setting the
  // shown text changes nothing.
  std::string IPString() const;
  void SetIPString(const std::string& text);
  bool Blank() const;
  void Clear();

  TNotifyEvent OnChange, OnEnter, OnExit;
  std::function<void(TComponent* sender, uint8_t old_field, uint8_t value)> OnFieldChange;

  // Moves the control and lays its four octet edits out again inside its frame.
  void SetBounds(int left, int top, int width, int height) override;

  bool HandleCommand(WORD code) override;
  bool HandleNotify(NMHDR* header, LRESULT& result) override;

 protected:
  bool FilterMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

 private:
  void Push();
  uint32_t Packed() const;
  std::vector<HWND> OctetEdits() const;  // the four octet edits, left to right
  void LayOutOctets();
  // How the system placed the octet edits in their quarters of the control at creation: the gap
  // before each edit and the edit's width less its quarter.
  int octet_inset_ = 0, octet_shrink_ = 0;
  uint32_t last_address_ = 0;
  uint8_t fields_[4] = {0, 0, 0, 0};
  uint8_t range_low_[4] = {0, 0, 0, 0};
  uint8_t range_high_[4] = {255, 255, 255, 255};
  bool creating_ = false;
};

}  // namespace wendle::ui
