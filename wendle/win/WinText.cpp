/*
 * Converts text between 8-bit strings and UTF-16 through one process-wide code page. The short
 * forms read that setting on each call and pass it to the two explicit-page converters, which
 * measure first, then fill. Set the page before converting, since strings already made are not
 * redone.
 */
#include "wendle/win/WinText.h"

#include <atomic>

namespace wendle::ui {

namespace {
std::atomic<UINT> g_code_page{CP_ACP};
}  // namespace

UINT TextCodePage() { return g_code_page.load(); }
void SetTextCodePage(UINT code_page) { g_code_page.store(code_page); }

std::wstring ToWideFrom(UINT code_page, const std::string& text) {
  if (text.empty()) return std::wstring();
  const int length = static_cast<int>(text.size());
  // The explicit length leaves out a terminator and keeps embedded nulls; in page 936, a two-byte
  // Chinese character gives size 1.
  const int size = MultiByteToWideChar(code_page, 0, text.data(), length, nullptr, 0);
  if (size <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(code_page, 0, text.data(), length, &wide[0], size);
  return wide;
}

std::string FromWideTo(UINT code_page, const wchar_t* text, int length) {
  if (!text) return std::string();
  // Only a negative length requires null-terminated text.
  if (length < 0) length = static_cast<int>(wcslen(text));
  if (length == 0) return std::string();
  const int size = WideCharToMultiByte(code_page, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(code_page, 0, text, length, &out[0], size, nullptr, nullptr);
  return out;
}

std::wstring ToWide(const std::string& text) { return ToWideFrom(TextCodePage(), text); }

std::string FromWide(const wchar_t* text, int length) { return FromWideTo(TextCodePage(), text, length); }

std::string WideToText(const std::u16string& text) {
  // The cast relies on Windows' 16-bit wchar_t.
  return FromWideTo(TextCodePage(), reinterpret_cast<const wchar_t*>(text.data()), static_cast<int>(text.size()));
}

std::string AnsiToText(const std::string& ansi) {
  // Matching pages skip the UTF-16 round trip; system 1252 with text page 936 takes it.
  if (TextCodePage() == CP_ACP || TextCodePage() == GetACP()) return ansi;
  return FromWide(ToWideFrom(CP_ACP, ansi));
}

}  // namespace wendle::ui
