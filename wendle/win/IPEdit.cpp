#include <winsock2.h>

#include "wendle/win/IPEdit.h"

#include <commctrl.h>

#include <algorithm>

#include "wendle/base/IpText.h"

namespace wendle::ui {

TIPEdit::TIPEdit(TComponent* owner, TControl* parent, std::string name) : TControl(owner, parent, std::move(name)) {
  RegisterLayerClasses();  // includes the internet common controls
  creating_ = true;
  CreateHandle("SysIPAddress32", "", WS_TABSTOP, 0, 0, 0, 152, 25);
  SubclassForFilter();
  const std::vector<HWND> edits = OctetEdits();
  RECT client{};
  GetClientRect(Handle(), &client);
  if (!edits.empty()) {
    RECT first{};
    GetWindowRect(edits[0], &first);
    MapWindowPoints(HWND_DESKTOP, Handle(), reinterpret_cast<POINT*>(&first), 2);
    octet_inset_ = first.left;
    octet_shrink_ = client.right / 4 - (first.right - first.left);
  }
  LayOutOctets();
  Push();
  creating_ = false;
}

void TIPEdit::SetBounds(int left, int top, int width, int height) {
  TControl::SetBounds(left, top, width, height);
  LayOutOctets();
}

// The system lays the octet edits out once, for the size the control is created with. At any other
// size they would cover the frame it draws around itself (leaving bits of it under the dots) and put
// the digits against its top edge: each edit goes back into its quarter, inside the frame, as high
// as its text and centred in the height.
void TIPEdit::LayOutOctets() {
  const std::vector<HWND> edits = OctetEdits();
  if (edits.size() != 4) return;
  RECT client{};
  GetClientRect(Handle(), &client);
  constexpr int kFrame = 2;  // the sunken edge the control draws inside its client area
  HDC dc = GetDC(edits[0]);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(edits[0], WM_GETFONT, 0, 0)));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(edits[0], dc);
  const int inner = client.bottom - 2 * kFrame;
  const int height = metrics.tmHeight > 0 && metrics.tmHeight < inner ? metrics.tmHeight : inner;
  const int top = kFrame + (inner - height) / 2;
  const int quarter = client.right / 4;
  for (int i = 0; i < 4; ++i) {
    MoveWindow(edits[static_cast<size_t>(i)], i * quarter + octet_inset_, top, quarter - octet_shrink_, height, TRUE);
  }
  InvalidateRect(Handle(), nullptr, TRUE);
}

bool TIPEdit::FilterMessage(UINT msg, WPARAM, LPARAM, LRESULT& result) {
  if (msg == WM_SETFONT) {  // keeps the system's default font
    result = 0;
    return true;
  }
  return false;
}

uint32_t TIPEdit::Packed() const {
  return MAKEIPADDRESS(fields_[0], fields_[1], fields_[2], fields_[3]);
}

void TIPEdit::Push() {
  const uint32_t packed = Packed();
  SendMessageW(Handle(), IPM_SETADDRESS, 0, static_cast<LPARAM>(packed));
  last_address_ = packed;
}

uint32_t TIPEdit::IP() const {
  DWORD address = 0;
  SendMessageW(Handle(), IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address));
  return address;
}

void TIPEdit::SetIP(uint32_t ip) {
  DWORD shown = 0;
  // An address already shown whole is not pushed again (a control with empty octets is).
  if (ip == last_address_ && SendMessageW(Handle(), IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&shown)) == 4) return;
  fields_[0] = static_cast<uint8_t>(ip >> 24);
  fields_[1] = static_cast<uint8_t>(ip >> 16);
  fields_[2] = static_cast<uint8_t>(ip >> 8);
  fields_[3] = static_cast<uint8_t>(ip);
  Push();
}

uint8_t TIPEdit::Field(int index) const { return index >= 0 && index < 4 ? fields_[index] : 0; }

void TIPEdit::SetField(int index, uint8_t value) {
  if (index < 0 || index > 3 || fields_[index] == value) return;
  fields_[index] = value;
  Push();
}

bool TIPEdit::Blank() const { return SendMessageW(Handle(), IPM_ISBLANK, 0, 0) != 0; }

std::vector<HWND> TIPEdit::OctetEdits() const {
  std::vector<HWND> edits;
  for (HWND h = GetWindow(Handle(), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) edits.push_back(h);
  std::sort(edits.begin(), edits.end(), [](HWND a, HWND b) {
    RECT ra, rb;
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    return ra.left < rb.left;
  });
  return edits;
}

std::string TIPEdit::IPString() const {
  DWORD address = 0;
  const LRESULT filled = SendMessageW(Handle(), IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address));
  if (filled == 0) return std::string();
  if (filled >= 4) return PackedToIpString(address);
  // Some octets are empty: they stay empty in the text, so that no reader takes them for 0.
  const std::vector<HWND> edits = OctetEdits();
  std::string text;
  for (size_t i = 0; i < 4; ++i) {
    if (i > 0) text += '.';
    if (i < edits.size() && GetWindowTextLengthW(edits[i]) > 0)
      text += std::to_string((address >> (8 * (3 - i))) & 0xFF);
  }
  return text;
}

void TIPEdit::Clear() {
  SendMessageW(Handle(), IPM_CLEARADDRESS, 0, 0);
  for (uint8_t& f : fields_) f = 0;
  last_address_ = 0;
}

void TIPEdit::SetIPString(const std::string& text) {
  if (text == IPString()) return;
  if (text.empty()) {  // an empty address stays empty
    Clear();
    return;
  }
  // Read as Wendle reads every address text: dotted decimal, leading zeros decimal. A text that does
  // not convert shows nothing rather than an address the device never had.
  IpBytes bytes{};
  if (!TryIpStringToBytes(text, bytes)) {
    Clear();
    return;
  }
  for (size_t i = 0; i < 4; ++i) fields_[i] = bytes[i];
  Push();
}

bool TIPEdit::HandleCommand(WORD code) {
  switch (code) {
    case EN_SETFOCUS:
      if (OnEnter) OnEnter(this);
      return true;
    case EN_KILLFOCUS:
      if (OnExit) OnExit(this);
      return true;
    case EN_CHANGE:
      if (!creating_ && OnChange) OnChange(this);
      return true;
    default:
      return false;
  }
}

bool TIPEdit::HandleNotify(NMHDR* header, LRESULT& result) {
  if (header->code != static_cast<UINT>(IPN_FIELDCHANGED)) return false;
  auto* nm = reinterpret_cast<NMIPADDRESS*>(header);
  result = 0;
  if (nm->iField >= 0 && nm->iField <= 3) {
    // -1: the octet was emptied; a typed value above 255 is held at 255 as the control shows it, never wrapped.
    const uint8_t value = nm->iValue < 0 ? 0 : nm->iValue > 255 ? 255 : static_cast<uint8_t>(nm->iValue);
    fields_[nm->iField] = value;
    if (OnFieldChange) OnFieldChange(this, static_cast<uint8_t>(nm->iField), value);
  }
  return true;
}

}  // namespace wendle::ui
