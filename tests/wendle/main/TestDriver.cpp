/*
 * Scripts the main form from environment variables by wrapping its timer's handler. The settings
 * are read once at the start; on each tick the form's own handler runs first, then the reports and
 * pictures are written, then at most one Apply and the upgrades due at that tick are played, and
 * closing comes last. Apply and Upgrade go through the form's own click handlers, with hooks set
 * beforehand to answer the dialogs these open. Pictures are painted control by control into a
 * memory bitmap, so they do not depend on what covers the window on the display.
 */
#include "TestDriver.h"

#include <commctrl.h>

#include "wendle/main/UpgradeSoft_Pellin.h"
#include "wendle/win/Dialogs.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

namespace wendle::main {

using namespace wendle::ui;

namespace {

// An unset variable and an empty one come out the same, so callers test only for empty().
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The fallback stands in only for an unset or empty variable; text that does not start with a
// number gives 0, as atoi does.
int EnvInt(const char* name, int fallback) {
  const std::string v = Env(name);
  return v.empty() ? fallback : std::atoi(v.c_str());
}

// One Apply of the driver: the device by its Mac, the edits, and how it went.
struct ApplyStep {
  // The Mac must equal the record's Mac character for character; an empty name or port leaves that
  // field untouched.
  std::string mac, name, port;
};

// The single step from WENDLE_TEST_APPLY_MAC comes first and never sets a port; the entries of the
// list follow in their order.
std::vector<ApplyStep> ApplySteps() {
  std::vector<ApplyStep> steps;
  if (!Env("WENDLE_TEST_APPLY_MAC").empty()) steps.push_back({Env("WENDLE_TEST_APPLY_MAC"), Env("WENDLE_TEST_APPLY_NAME"), ""});
  const std::string list = Env("WENDLE_TEST_APPLY_LIST");
  std::size_t at = 0;
  while (at < list.size()) {
    std::size_t end = list.find(';', at);
    // The last entry needs no separator: its end is the end of the text, and the step to end + 1
    // then ends the loop.
    if (end == std::string::npos) end = list.size();
    const std::string entry = list.substr(at, end - at);
    const std::size_t bar1 = entry.find('|');
    const std::size_t bar2 = bar1 == std::string::npos ? std::string::npos : entry.find('|', bar1 + 1);
    // With "A|cam|80", bar1 is 1 and bar2 is 5, which gives "A", "cam" and "80"; "B||81" gives an
    // empty name. An entry with fewer than two bars is dropped, and a third bar would stay in the
    // port.
    if (bar2 != std::string::npos)
      steps.push_back({entry.substr(0, bar1), entry.substr(bar1 + 1, bar2 - bar1 - 1), entry.substr(bar2 + 1)});
    at = end + 1;
  }
  return steps;
}

void WriteList(TfrmMain& form, const std::string& path, int tick, const std::vector<std::string>& applied) {
  // The text is built beside the target under another name, so a test polling the file does not
  // read a half-written list.
  std::ofstream out(path + ".tmp", std::ios::binary | std::ios::trunc);
  out << "tick " << tick << "\n";
  out << "adapter " << form.edCurIP->Text() << "\n";
  // The first pass writes the rows as the list control shows them, including rows without a
  // record; the second writes the records behind them and skips such rows.
  for (int i = 0; i < form.ListView->ItemCount(); ++i) {
    TListItem* item = form.ListView->Item(i);
    const auto* record = static_cast<const TDevInfo*>(item->Data);
    out << item->Caption() << '\t' << item->SubItem(0) << '\t' << item->SubItem(1) << '\t'
        << (record ? record->Mac : "") << "\n";
  }
  for (int i = 0; i < form.ListView->ItemCount(); ++i) {
    TListItem* item = form.ListView->Item(i);
    const auto* r = static_cast<const TDevInfo*>(item->Data);
    if (!r) continue;
    out << "device\t" << r->Family << '\t' << item->Caption() << '\t' << r->Name << '\t' << r->IP << '\t' << r->Mask
        << '\t' << r->Gateway << '\t' << r->HttpPort << '\t' << r->Version << '\t' << r->Mac << "\n";
  }
  for (const std::string& line : applied) out << line << "\n";
  // Closing writes out the buffered rest and releases the file, and both must happen before the
  // rename.
  out.close();
  MoveFileExA((path + ".tmp").c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

// A point of the window's own area (no child control within 2 pixels, at least 4 pixels inside its
// edge, where a group box draws its frame), in the form's client coordinates; false when there is
// none. Group boxes are searched below their caption.
bool OwnPoint(HWND form, HWND window, int top, POINT* at) {
  RECT r{};
  GetClientRect(window, &r);
  // For a point in the window but in no child, ChildWindowFromPointEx gives back the window
  // itself; for one outside it gives null, which does not count as own either.
  auto own = [&](int x, int y) {
    return ChildWindowFromPointEx(window, POINT{x, y}, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT) == window;
  };
  for (int y = top + 4; y < r.bottom - 4; ++y) {
    for (int x = 4; x < r.right - 4; ++x) {
      bool clear = true;
      // Tests nine points, at offsets -2, 0 and 2 each way, and stops at the first that belongs to
      // a child.
      for (int dy = -2; dy <= 2 && clear; dy += 2)
        for (int dx = -2; dx <= 2 && clear; dx += 2) clear = own(x + dx, y + dy);
      if (!clear) continue;
      *at = POINT{x, y};
      // When window and form are the same, as for the background point, the mapping changes
      // nothing.
      MapWindowPoints(window, form, at, 1);
      return true;
    }
  }
  return false;
}

// Where things are on the screen, for a test that reads the display itself.
void WriteLayout(TfrmMain& form, const std::string& path) {
  std::ofstream out(path + ".tmp", std::ios::binary | std::ios::trunc);
  HWND root = form.Handle();
  RECT client{};
  GetClientRect(root, &client);
  POINT origin{0, 0};
  ClientToScreen(root, &origin);
  out << "client " << origin.x << ' ' << origin.y << ' ' << client.right << ' ' << client.bottom << "\n";
  POINT at{};
  if (OwnPoint(root, root, 0, &at)) out << "background " << at.x << ' ' << at.y << "\n";
  // The 16 skips the caption: with the margin of 4 the search in a box starts at y = 20.
  for (TGroupBox* box : {form.TeGroupBox1, form.TeGroupBox2, form.TeGroupBox3}) {
    if (OwnPoint(root, box->Handle(), 16, &at)) out << "inside " << box->Name() << ' ' << at.x << ' ' << at.y << "\n";
  }
  auto text = [&](const std::string& name, HWND window, RECT r) {
    // A RECT is mapped as two points, its corners, hence the count of 2.
    MapWindowPoints(window, root, reinterpret_cast<POINT*>(&r), 2);
    out << "text " << name << ' ' << r.left << ' ' << r.top << ' ' << r.right - r.left << ' ' << r.bottom - r.top
        << "\n";
  };
  for (size_t i = 0; i < form.ComponentCount(); ++i) {
    TComponent* c = form.Components(i);
    // The class test has to come first: the cast to TControl is made only once the component is
    // known to be a label.
    if (c->Class() != ComponentClass::Label || !static_cast<TControl*>(c)->Visible()) continue;
    RECT r{};
    GetClientRect(static_cast<TControl*>(c)->Handle(), &r);
    text(c->Name(), static_cast<TControl*>(c)->Handle(), r);
  }
  RECT r{};
  GetClientRect(form.edName->Handle(), &r);
  text(form.edName->Name(), form.edName->Handle(), r);
  for (int i = 0; i < form.PageControl->PageCount(); ++i) {
    // The tab control gives the rectangle in its own client coordinates, so it is mapped from the
    // control's handle and not from the page's. Tab i is taken to be page i.
    if (SendMessageW(form.PageControl->Handle(), TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r)))
      text(form.PageControl->Pages(i)->Name(), form.PageControl->Handle(), r);
  }
  out.close();
  MoveFileExA((path + ".tmp").c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

// Applies the step when its device is listed: false when it is not (the step waits for a later tick).
bool ApplyTo(TfrmMain& form, const ApplyStep& step, int tick, std::vector<std::string>& applied) {
  for (int i = 0; i < form.ListView->ItemCount(); ++i) {
    TListItem* item = form.ListView->Item(i);
    const auto* record = static_cast<const TDevInfo*>(item->Data);
    if (!record || record->Mac != step.mac) continue;
    // The device is selected and shown before the edits are made, so that the step's values are
    // the last ones put in the fields when Apply is pressed.
    form.ListView->SetSelected(item);
    form.ShowSelectedDevice();
    if (!step.name.empty()) form.edName->SetText(step.name);
    if (!step.port.empty()) form.edPort->SetText(step.port);
    // The hook must be in place before the click, because the dialogs are answered while the click
    // handler is still running.
    SetModalHook([](TForm& dialog) { dialog.SetModalResult(mrOk); });
    // Sending can empty the list, so item and record must not be used after this call; the outcome
    // is looked up by step.mac, and the loop is left at once.
    form.btnApplyClick(form.btnApply);
    SetModalHook(nullptr);
    // A sent configuration removes the entry and searches anew, which empties the list.
    const bool kept = form.Devices().Find(step.mac) != nullptr;
    applied.push_back("applied\t" + step.mac + "\t" + std::to_string(tick) + (kept ? "\tkept" : "\tsent"));
    return true;
  }
  return false;
}

// An empty list is pictured too, but without scrolling, since count - 1 would be no valid index.
// Afterwards the list is scrolled back to its first entry.
void SaveListEnd(TfrmMain& form, const std::string& path) {
  const int count = form.ListView->ItemCount();
  if (count > 0) SendMessageA(form.ListView->Handle(), LVM_ENSUREVISIBLE, static_cast<WPARAM>(count - 1), FALSE);
  UpdateWindow(form.Handle());
  SaveWindowBitmap(form.Handle(), path);
  if (count > 0) SendMessageA(form.ListView->Handle(), LVM_ENSUREVISIBLE, 0, FALSE);
}

// One scripted upgrade: at its tick the entry is selected and Upgrade pressed; the account dialog
// gets the password, the upgrade dialog (HTTP) or the flash file dialog (UDP) gets the file.
struct ScriptedUpgrade {
  int tick = -1;
  std::string mac, kind, password, file;
};

std::vector<ScriptedUpgrade> ParseUpgrades(const std::string& text) {
  std::vector<ScriptedUpgrade> out;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find(';', start);
    const std::string item = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::vector<std::string> fields;
    std::size_t at = 0;
    // Only the first four commas separate fields; the rest is the file, so a path may hold commas:
    // "5,AA,web,pw,C:\a,b.bin" gives the file "C:\a,b.bin". An item with fewer than four commas is
    // dropped.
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

// Plays the step on the first row with its Mac. If no row has it, nothing happens, and the step is
// not tried again, unlike an Apply, which waits for its device.
void RunUpgrade(TfrmMain& form, const ScriptedUpgrade& step) {
  for (int i = 0; i < form.ListView->ItemCount(); ++i) {
    TListItem* item = form.ListView->Item(i);
    const auto* record = static_cast<const TDevInfo*>(item->Data);
    if (!record || record->Mac != step.mac) continue;
    form.ListView->SetSelected(item);
    form.ShowSelectedDevice();
    // No file: the real file dialog shows, for a test that reads and closes it on the display.
    if (!step.file.empty()) {
      SetFileDialogHook([step](TFileDialog& dialog) {
        dialog.FileName = step.file;
        return true;
      });
    }
    // The hook sees each modal dialog that the click opens and tells them apart by content: one
    // with an edPwd field gets the password and OK, frmUpgradeSoft is worked through its buttons,
    // and others are left alone.
    SetModalHook([step](TForm& dialog) {
      if (auto* password = static_cast<TEdit*>(dialog.FindComponent("edPwd"))) {
        password->SetText(step.password);
        dialog.SetModalResult(mrOk);
        return;
      }
      // This test guards the cast below, which is valid only for the upgrade dialog.
      if (dialog.Name() != "frmUpgradeSoft") return;
      auto& upgrade = static_cast<TfrmUpgradeSoft&>(dialog);
      // Any kind other than "system" selects the second button.
      upgrade.RadioButton1->SetChecked(step.kind == "system");
      upgrade.RadioButton2->SetChecked(step.kind != "system");
      upgrade.BitBtn1Click(upgrade.BitBtn1);  // the file through the dialog's own file dialog
      upgrade.BitBtn2Click(upgrade.BitBtn2);
      // A failed upload leaves the modal result at mrNone and the dialog open, so the third button
      // closes it.
      if (upgrade.ModalResult() == mrNone) upgrade.BitBtn3Click(upgrade.BitBtn3);
    });
    form.btnUpgradeClick(form.btnUpgrade);
    SetModalHook(nullptr);
    SetFileDialogHook(nullptr);
    return;
  }
}

}  // namespace

namespace {

// Frames, labels and push buttons, which not every system paints on WM_PRINT.
void DrawWhatPrintLeftOut(HWND control, HDC dc, int width, int height) {
  wchar_t cls[32] = {};
  GetClassNameW(control, cls, 32);
  // The low four bits of a button's style hold its type, hence the mask 0x0F below.
  const LONG style = GetWindowLongW(control, GWL_STYLE);
  RECT rc{0, 0, width, height};
  wchar_t text[256] = {};
  GetWindowTextW(control, text, 256);
  HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  // Text is drawn without its own background, over whatever WM_PRINT has already painted.
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(IsWindowEnabled(control) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  if (lstrcmpiW(cls, L"Static") == 0) {
    DrawTextW(dc, text, -1, &rc, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
  } else if (lstrcmpiW(cls, L"Button") == 0 && ((style & 0x0F) == BS_PUSHBUTTON || (style & 0x0F) == BS_DEFPUSHBUTTON)) {
    DrawFrameControl(dc, &rc, DFC_BUTTON, DFCS_BUTTONPUSH);
    DrawTextW(dc, text, -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  } else if (lstrcmpiW(cls, L"Button") == 0 && ((style & 0x0F) == BS_AUTORADIOBUTTON || (style & 0x0F) == BS_RADIOBUTTON)) {
    // The mark is 13 pixels square and centred vertically: at height 17 it spans 2 to 15. The
    // label starests 4 pixels to its right.
    RECT box{0, (height - 13) / 2, 13, (height - 13) / 2 + 13};
    const bool checked = SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
    DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONRADIO | (checked ? DFCS_CHECKED : 0));
    RECT label{17, 0, width, height};
    DrawTextW(dc, text, -1, &label, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  }
  if (GetWindowLongW(control, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) DrawEdge(dc, &rc, EDGE_SUNKEN, BF_RECT);
  SelectObject(dc, oldFont);
}

// Paints the window's children into the picture, bottom of the z-order first, each through WM_PRINT
// at its place in the root's client area and clipped to its own rectangle (the system's PrintWindow
// does not descend into child windows everywhere).
void PrintChildren(HWND root, HWND parent, HDC dc) {
  HWND child = GetWindow(parent, GW_CHILD);
  if (!child) return;
  // GW_CHILD gives the topmost child, so the walk starts at the last sibling and goes backwards;
  // controls higher in the z-order then paint over lower ones.
  for (child = GetWindow(child, GW_HWNDLAST); child; child = GetWindow(child, GW_HWNDPREV)) {
    if (!IsWindowVisible(child)) continue;
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(HWND_DESKTOP, root, reinterpret_cast<POINT*>(&r), 2);
    const int saved = SaveDC(dc);
    // The origin moves first, because the clip rectangle is given in the moved coordinates: a
    // child at (20,30) to (120,55) gets origin (20,30) and clip (0,0,100,25).
    SetViewportOrgEx(dc, r.left, r.top, nullptr);
    IntersectClipRect(dc, 0, 0, r.right - r.left, r.bottom - r.top);
    SendMessageW(child, WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
    DrawWhatPrintLeftOut(child, dc, r.right - r.left, r.bottom - r.top);
    // Restored before the recursion, since grandchildren are placed relative to the root and not
    // to this child.
    RestoreDC(dc, saved);
    PrintChildren(root, child, dc);
  }
}

}  // namespace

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
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = false;
  if (bitmap && bits) {
    HGDIOBJ old = SelectObject(dc, bitmap);
    SendMessageW(window, WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
    PrintChildren(window, window, dc);
    // GDI may batch its drawing; the flush makes sure it has reached the bitmap's memory before
    // that is read directly.
    GdiFlush();
    SelectObject(dc, old);
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 takes 15 bytes and is stored as
    // 16.
    const DWORD stride = ((static_cast<DWORD>(w) * 3 + 3) / 4) * 4;
    const DWORD imageSize = stride * static_cast<DWORD>(h);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    file.bfSize = file.bfOffBits + imageSize;
    info.bmiHeader.biSizeImage = imageSize;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
    // The pixel memory belongs to the bitmap, so it must be written before DeleteObject.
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
  const std::string layout = Env("WENDLE_TEST_LAYOUT");
  const std::string shotEnd = Env("WENDLE_TEST_SCREENSHOT_END");
  const std::vector<ApplyStep> steps = ApplySteps();
  const int quitTick = EnvInt("WENDLE_TEST_QUIT_TICK", -1);
  const std::string messages = Env("WENDLE_TEST_MESSAGES");
  const std::vector<ScriptedUpgrade> upgrades = ParseUpgrades(Env("WENDLE_TEST_UPGRADES"));
  // Without these settings the form's timer handler stays as it was.
  if (log.empty() && shot.empty() && layout.empty() && steps.empty() && quitTick < 0 && messages.empty() && upgrades.empty()) return;
  if (!messages.empty()) {
    // Message boxes are answered at once (OK, or Yes to a question) and written to the file.
    SetMessageBoxHook([messages](const std::string& text, const std::string& caption, unsigned style) {
      // Opened anew in append mode for each box, so a line is in the file as soon as its box is
      // answered.
      std::ofstream out(messages, std::ios::binary | std::ios::app);
      std::string oneLine = text;
      // Keeps one line per box; a CR LF pair becomes two spaces.
      for (char& c : oneLine) {
        if (c == '\r' || c == '\n') c = ' ';
      }
      out << caption << '|' << oneLine << "\n";
      // The low four bits of the style name the button set: MB_YESNO with a question icon is 0x24,
      // and masked it is 4, which is MB_YESNO. Every other set gets IDOK.
      return (style & 0x0F) == MB_YESNO ? IDYES : IDOK;
    });
  }
  const int shotTick = EnvInt("WENDLE_TEST_SCREENSHOT_TICK", 3);
  const int applyTick = EnvInt("WENDLE_TEST_APPLY_TICK", 4);
  auto original = form.Timer1->OnTimer;
  // The handler copies what it captures, so it takes a pointer; capturing the reference would copy
  // the form itself. The form must outlive the handler.
  TfrmMain* f = &form;
  // A lambda's copied captures are const, so the position and the result lines live behind shared
  // pointers, where they can change from tick to tick.
  auto next = std::make_shared<std::size_t>(0);
  auto applied = std::make_shared<std::vector<std::string>>();
  form.Timer1->OnTimer = [=](TComponent* sender) {
    // Read before the form's own handler runs, so that every step below uses the same number even
    // if that handler changes it.
    const int tick = f->Tick();
    if (original) original(sender);
    // Written before this tick's Apply, so an Apply's "applied" line first shows in the list of
    // the next tick.
    if (!log.empty()) WriteList(*f, log, tick, *applied);
    if (!shot.empty() && tick == shotTick) SaveWindowBitmap(f->Handle(), shot);
    if (!layout.empty() && tick == shotTick) WriteLayout(*f, layout);
    if (!shotEnd.empty() && tick == shotTick) SaveListEnd(*f, shotEnd);
    // At most one step per tick, strictly in order: a step whose device is not listed holds back
    // those after it.
    if (*next < steps.size() && tick >= applyTick && ApplyTo(*f, steps[*next], tick, *applied)) ++*next;
    for (const ScriptedUpgrade& step : upgrades) {
      if (step.tick == tick) RunUpgrade(*f, step);
    }
    if (tick == quitTick) f->Close();
  };
}

void StopTestDriver() {}

}  // namespace wendle::main
