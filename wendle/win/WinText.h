// The texts of Wendle's forms and components are 8-bit strings in one code page, the layer's text
// code page: the edition's (936 for the Chinese edition, whatever the system's ANSI code page is)
// or, by default, the system's ANSI code page. The layer hands every text to Windows as UTF-16
// through the Unicode window functions, so a Chinese edition shows Chinese on any system.
//
// A component that draws or sends text itself converts it with ToWide and uses the W functions
// (DrawTextW, SetWindowTextW, ...); text read back from a window comes through FromWide. Paths are
// not texts of this kind: they stay in the system's ANSI code page (the A file functions take them).
#pragma once
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>

namespace wendle::ui {

// The layer's text code page (CP_ACP, 0, stands for the system's ANSI code page).
UINT TextCodePage();
void SetTextCodePage(UINT code_page);

// A text of the layer's code page as UTF-16, and back (characters the code page lacks become "?").
std::wstring ToWide(const std::string& text);
std::string FromWide(const wchar_t* text, int length = -1);
inline std::string FromWide(const std::wstring& text) { return FromWide(text.c_str(), static_cast<int>(text.size())); }
// UTF-16 from other sources (the family readers' decoded names) into the layer's code page.
std::string WideToText(const std::u16string& text);
// A text of the system's ANSI code page (registry, IP Helper, file names) in the layer's code page.
std::string AnsiToText(const std::string& ansi);

// Conversions with a given code page.
std::wstring ToWideFrom(UINT code_page, const std::string& text);
std::string FromWideTo(UINT code_page, const wchar_t* text, int length);

}  // namespace wendle::ui
