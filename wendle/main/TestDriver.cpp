/*
 * Runs scripted steps from the main form's timer. StartTestDriver reads the environment and wraps
 * Timer1's OnTimer; at each tick the form's own handler runs first, then the list dump, the
 * screenshot, the name change, the upgrades and the close, as far as they are due. ApplyTo and
 * RunUpgrade call the form's own click handlers, with hooks installed for that time to answer the
 * dialogs. SaveWindowBitmap does not depend on the timer and draws the window into a memory
 * bitmap.
 */
#include "wendle/main/TestDriver.h"

#include "wendle/main/UpgradeSoft_Pellin.h"
#include "wendle/win/Dialogs.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace wendle::main {

using namespace wendle::ui;

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

int EnvInt(const char* name, int fallback) {
  const std::string v = Env(name);
  // Only an unset or empty variable gives the fallback; text that does not begin with a number
  // gives 0 from atoi.
  return v.empty() ? fallback : std::atoi(v.c_str());
}

void WriteList(TfrmMain& form, const std::string& path, int tick) {
  std::ofstream out(path + ".tmp", std::ios::binary | std::ios::trunc);
  out << "tick " << tick << "\n";
  out << "adapter " << form.edCurIP->Text() << "\n";
  for (int i = 0; i < form.ListView->ItemCount(); ++i) {
    TListItem* item = form.ListView->Item(i);
    // Data may be null; such an entry is still listed, with an empty Mac.
    const auto* record = static_cast<const TDevInfo*>(item->Data);
    out << item->Caption() << '\t' << item->SubItem(0) << '\t' << item->SubItem(1) << '\t'
        << (record ? record->Mac : "") << "\n";
  }
  out.close();
  // The list is finished under a temporary name and then moved over the old one, so a reader of
  // the path does not meet a half-written list. The stream has to be closed before the move.
  MoveFileExA((path + ".tmp").c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

void ApplyTo(TfrmMain& form, const std::string& mac, const std::string& name) {
  for (int i = 0; i < form.ListView->ItemCount(); ++i) {
    TListItem* item = form.ListView->Item(i);
    const auto* record = static_cast<const TDevInfo*>(item->Data);
    // The Mac must match exactly, including case and separators; when no entry matches, the step
    // does nothing.
    if (!record || record->Mac != mac) continue;
    form.ListView->SetSelected(item);
    form.ShowSelectedDevice();
    form.edName->SetText(name);
    // Set before the click, because a modal dialog opened inside btnApplyClick keeps that call
    // from returning until it is answered.
    SetModalHook([](TForm& dialog) { dialog.SetModalResult(mrOk); });
    form.btnApplyClick(form.btnApply);
    SetModalHook(nullptr);
    return;
  }
}

// One scripted upgrade: at its tick the entry is selected and Upgrade pressed; the account dialog
// gets the password, the upgrade dialog (HTTP) or the flash file dialog (UDP) gets the file.
struct ScriptedUpgrade {
  int tick = -1;
  std::string mac, kind, password, file;
};

// Splits the steps at ";" and each step at its first four commas; the rest is the file, which may
// hold commas itself. "5,AA,web,pw,C:\a,b.bin" gives tick 5, mac "AA", kind "web", password "pw"
// and file "C:\a,b.bin". A step with fewer than four commas is dropped, and a password cannot
// contain a comma.
std::vector<ScriptedUpgrade> ParseUpgrades(const std::string& text) {
  std::vector<ScriptedUpgrade> out;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find(';', start);
    const std::string item = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::vector<std::string> fields;
    std::size_t at = 0;
    for (int i = 0; i < 4; ++i) {
      const std::size_t comma = item.find(',', at);
      if (comma == std::string::npos) break;
      fields.push_back(item.substr(at, comma - at));
      at = comma + 1;
    }
    if (fields.size() == 4) out.push_back({std::atoi(fields[0].c_str()), fields[1], fields[2], fields[3], item.substr(at)});
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

void RunUpgrade(TfrmMain& form, const ScriptedUpgrade& step) {
  for (int i = 0; i < form.ListView->ItemCount(); ++i) {
    TListItem* item = form.ListView->Item(i);
    const auto* record = static_cast<const TDevInfo*>(item->Data);
    if (!record || record->Mac != step.mac) continue;
    form.ListView->SetSelected(item);
    form.ShowSelectedDevice();
    // Stands in for the user's choice of a file; returning true counts as a confirmed choice.
    SetFileDialogHook([step](TFileDialog& dialog) {
      dialog.FileName = step.file;
      return true;
    });
    // Called for each modal dialog the upgrade opens. One with an edPwd field is taken as the
    // account dialog and gets the password and OK.
    SetModalHook([step](TForm& dialog) {
      if (auto* password = static_cast<TEdit*>(dialog.FindComponent("edPwd"))) {
        password->SetText(step.password);
        dialog.SetModalResult(mrOk);
        return;
      }
      // The name is checked before the cast, which is only valid for a TfrmUpgradeSoft; other
      // dialogs are left unanswered.
      if (dialog.Name() != "frmUpgradeSoft") return;
      auto& upgrade = static_cast<TfrmUpgradeSoft&>(dialog);
      upgrade.RadioButton1->SetChecked(step.kind == "system");
      // Any kind other than "system" counts as web.
      upgrade.RadioButton2->SetChecked(step.kind != "system");
      upgrade.BitBtn1Click(upgrade.BitBtn1);  // the file through the dialog's own file dialog
      upgrade.BitBtn2Click(upgrade.BitBtn2);
      // BitBtn2Click sets mrOk only after a successful upload. After a refused file or a failed
      // upload the result is still mrNone, so Exit is pressed to keep the dialog from waiting for
      // a user.
      if (upgrade.ModalResult() == mrNone) upgrade.BitBtn3Click(upgrade.BitBtn3);
    });
    form.btnUpgradeClick(form.btnUpgrade);
    // Both hooks are removed, so that dialogs opened later are not answered with this step's
    // password and file.
    SetModalHook(nullptr);
    SetFileDialogHook(nullptr);
    return;
  }
}

}  // namespace

namespace {

// Frames, labels and push buttons, which not every system paints on WM_PRINT.
void DrawWhatPrintLeftOut(HWND control, HDC dc, int width, int height) {
  char cls[32] = {};
  GetClassNameA(control, cls, sizeof cls);
  // For a button the low four bits of the style hold its type, which the mask 0x0F below picks
  // out.
  const LONG style = GetWindowLongA(control, GWL_STYLE);
  RECT rc{0, 0, width, height};
  char text[256] = {};
  GetWindowTextA(control, text, sizeof text);
  HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(IsWindowEnabled(control) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  if (lstrcmpiA(cls, "Static") == 0) {
    DrawTextA(dc, text, -1, &rc, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
  } else if (lstrcmpiA(cls, "Button") == 0 && ((style & 0x0F) == BS_PUSHBUTTON || (style & 0x0F) == BS_DEFPUSHBUTTON)) {
    DrawFrameControl(dc, &rc, DFC_BUTTON, DFCS_BUTTONPUSH);
    DrawTextA(dc, text, -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  } else if (lstrcmpiA(cls, "Button") == 0 && ((style & 0x0F) == BS_AUTORADIOBUTTON || (style & 0x0F) == BS_RADIOBUTTON)) {
    // The 13-pixel box is centred vertically: a height of 18 gives top (18 - 13) / 2 = 2 and
    // bottom 15. The label starts at 17, four pixels to the right of the box.
    RECT box{0, (height - 13) / 2, 13, (height - 13) / 2 + 13};
    const bool checked = SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
    DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONRADIO | (checked ? DFCS_CHECKED : 0));
    RECT label{17, 0, width, height};
    DrawTextA(dc, text, -1, &label, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  }
  if (GetWindowLongA(control, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) DrawEdge(dc, &rc, EDGE_SUNKEN, BF_RECT);
  SelectObject(dc, oldFont);
}

// Paints the window's children into the picture, bottom of the z-order first, each through WM_PRINT
// at its place in the root's client area and clipped to its own rectangle (the system's PrintWindow
// does not descend into child windows everywhere).
void PrintChildren(HWND root, HWND parent, HDC dc) {
  HWND child = GetWindow(parent, GW_CHILD);
  if (!child) return;
  for (child = GetWindow(child, GW_HWNDLAST); child; child = GetWindow(child, GW_HWNDPREV)) {
    // Skipping a hidden child also skips everything inside it.
    if (!IsWindowVisible(child)) continue;
    RECT r{};
    GetWindowRect(child, &r);
    // GetWindowRect gives screen coordinates; both corners are mapped to the root's client area,
    // whatever the nesting depth.
    MapWindowPoints(HWND_DESKTOP, root, reinterpret_cast<POINT*>(&r), 2);
    const int saved = SaveDC(dc);
    SetViewportOrgEx(dc, r.left, r.top, nullptr);
    IntersectClipRect(dc, 0, 0, r.right - r.left, r.bottom - r.top);
    SendMessageA(child, WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
    DrawWhatPrintLeftOut(child, dc, r.right - r.left, r.bottom - r.top);
    // Undone before the recursion, because nested children are also placed from the root's origin,
    // and a clip left in place would cut off later siblings.
    RestoreDC(dc, saved);
    PrintChildren(root, child, dc);
  }
}

}  // namespace

// Draws the client area, then its child windows, into a memory bitmap and writes that with its
// headers as a file. An empty client area, as a minimized window has, gives false before any
// drawing object is created.
bool SaveWindowBitmap(HWND window, const std::string& path) {
  RECT r{};
  if (!GetClientRect(window, &r)) return false;
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return false;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = h;  // bottom-up rows, as a BMP file stores them
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  // A DIB section exposes its pixels through bits, so they can be written to the file without a
  // further copy.
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = false;
  if (bitmap && bits) {
    HGDIOBJ old = SelectObject(dc, bitmap);
    SendMessageA(window, WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
    PrintChildren(window, window, dc);
    // GDI may batch drawing calls; the flush completes them before the pixels are read directly.
    GdiFlush();
    // A bitmap still selected into a device context cannot be deleted, so the old one goes back
    // first.
    SelectObject(dc, old);
    // Rows are padded to a multiple of four bytes: a width of 441 needs 1323 bytes, and (1323 + 3)
    // / 4 = 331 in whole numbers, times 4 gives 1324.
    const DWORD stride = ((static_cast<DWORD>(w) * 3 + 3) / 4) * 4;
    const DWORD imageSize = stride * static_cast<DWORD>(h);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    // The pixels follow the two headers directly, since a 24-bit picture needs no colour table.
    file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    file.bfSize = file.bfOffBits + imageSize;
    info.bmiHeader.biSizeImage = imageSize;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
    out.write(static_cast<const char*>(bits), imageSize);
    ok = out.good();
  }
  if (bitmap) DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return ok;
}

void StartTestDriver(TfrmMain& form) {
  const std::string log = Env("WENDLE_TEST_LOG");
  const std::string shot = Env("WENDLE_TEST_SCREENSHOT");
  const std::string applyMac = Env("WENDLE_TEST_APPLY_MAC");
  const int quitTick = EnvInt("WENDLE_TEST_QUIT_TICK", -1);
  const std::string messages = Env("WENDLE_TEST_MESSAGES");
  const std::vector<ScriptedUpgrade> upgrades = ParseUpgrades(Env("WENDLE_TEST_UPGRADES"));
  // With nothing requested the timer handler stays as it is. The tick and name variables read
  // further down do not start the driver by themselves.
  if (log.empty() && shot.empty() && applyMac.empty() && quitTick < 0 && messages.empty() && upgrades.empty()) return;
  if (!messages.empty()) {
    // Message boxes are answered at once (OK, or Yes to a question) and written to the file.
    SetMessageBoxHook([messages](const std::string& text, const std::string& caption, unsigned style) {
      std::ofstream out(messages, std::ios::binary | std::ios::app);
      std::string oneLine = text;
      for (char& c : oneLine) {
        // Keeps every message on one line of the file; a CR LF pair becomes two spaces.
        if (c == '\r' || c == '\n') c = ' ';
      }
      out << caption << '|' << oneLine << "\n";
      return (style & 0x0F) == MB_YESNO ? IDYES : IDOK;
    });
  }
  const int shotTick = EnvInt("WENDLE_TEST_SCREENSHOT_TICK", 3);
  const int applyTick = EnvInt("WENDLE_TEST_APPLY_TICK", 4);
  const std::string applyName = Env("WENDLE_TEST_APPLY_NAME");
  // The form's own handler is copied before OnTimer is replaced, so the wrapper can still call it.
  auto original = form.Timer1->OnTimer;
  TfrmMain* f = &form;
  // Captures by value, because the locals are gone when the timer fires. The form is held as a
  // plain pointer and must outlive its timer's handler.
  form.Timer1->OnTimer = [=](TComponent* sender) {
    // Read before the form's handler runs, so all steps below compare with the same number even if
    // that handler changes it.
    const int tick = f->Tick();
    if (original) original(sender);
    if (!log.empty()) WriteList(*f, log, tick);
    if (!shot.empty() && tick == shotTick) SaveWindowBitmap(f->Handle(), shot);
    if (!applyMac.empty() && tick == applyTick) ApplyTo(*f, applyMac, applyName);
    for (const ScriptedUpgrade& step : upgrades) {
      if (step.tick == tick) RunUpgrade(*f, step);
    }
    // Comes last, so that the steps due at the quitting tick still run.
    if (tick == quitTick) f->Close();
  };
}

void StopTestDriver() {}

}  // namespace wendle::main
