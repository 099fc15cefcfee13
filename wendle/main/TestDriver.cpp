#include "wendle/main/TestDriver.h"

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
  return v.empty() ? fallback : std::atoi(v.c_str());
}

void WriteList(TfrmMain& form, const std::string& path, int tick) {
  std::ofstream out(path + ".tmp", std::ios::binary | std::ios::trunc);
  out << "tick " << tick << "\n";
  for (int i = 0; i < form.ListView->ItemCount(); ++i) {
    TListItem* item = form.ListView->Item(i);
    const auto* record = static_cast<const TDevInfo*>(item->Data);
    out << item->Caption() << '\t' << item->SubItem(0) << '\t' << item->SubItem(1) << '\t'
        << (record ? record->Mac : "") << "\n";
  }
  out.close();
  MoveFileExA((path + ".tmp").c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

void ApplyTo(TfrmMain& form, const std::string& mac, const std::string& name) {
  for (int i = 0; i < form.ListView->ItemCount(); ++i) {
    TListItem* item = form.ListView->Item(i);
    const auto* record = static_cast<const TDevInfo*>(item->Data);
    if (!record || record->Mac != mac) continue;
    form.ListView->SetSelected(item);
    form.ShowSelectedDevice();
    form.edName->SetText(name);
    SetModalHook([](TForm& dialog) { dialog.SetModalResult(mrOk); });
    form.btnApplyClick(form.btnApply);
    SetModalHook(nullptr);
    return;
  }
}

}  // namespace

bool SaveWindowBitmap(HWND window, const std::string& path) {
  RECT r{};
  if (!GetWindowRect(window, &r)) return false;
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
    ok = PrintWindow(window, dc, 0) != FALSE;
    GdiFlush();
    SelectObject(dc, old);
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
    out.write(static_cast<const char*>(bits), imageSize);
    ok = ok && out.good();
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
  if (log.empty() && shot.empty() && applyMac.empty() && quitTick < 0) return;
  const int shotTick = EnvInt("WENDLE_TEST_SCREENSHOT_TICK", 3);
  const int applyTick = EnvInt("WENDLE_TEST_APPLY_TICK", 4);
  const std::string applyName = Env("WENDLE_TEST_APPLY_NAME");
  auto original = form.Timer1->OnTimer;
  TfrmMain* f = &form;
  form.Timer1->OnTimer = [=](TComponent* sender) {
    const int tick = f->Tick();
    if (original) original(sender);
    if (!log.empty()) WriteList(*f, log, tick);
    if (!shot.empty() && tick == shotTick) SaveWindowBitmap(f->Handle(), shot);
    if (!applyMac.empty() && tick == applyTick) ApplyTo(*f, applyMac, applyName);
    if (tick == quitTick) f->Close();
  };
}

void StopTestDriver() {}

}  // namespace wendle::main
