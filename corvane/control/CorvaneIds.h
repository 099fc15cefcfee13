// Identities of the Corvane module: class ids, ProgIDs, type library and interface ids.
#pragma once

#include <windows.h>

namespace corvane {

// {A4150320-98EC-4DB6-9BFB-EBF4B6FBEB16}
constexpr GUID kClsidCorvaneCtrl = {0xA4150320, 0x98EC, 0x4DB6, {0x9B, 0xFB, 0xEB, 0xF4, 0xB6, 0xFB, 0xEB, 0x16}};
// {9295EF0A-5BA1-47F8-8157-7105D163395C}
constexpr GUID kClsidCorvanePropPage = {0x9295EF0A, 0x5BA1, 0x47F8, {0x81, 0x57, 0x71, 0x05, 0xD1, 0x63, 0x39, 0x5C}};
// {FFADB6E3-6BB9-4141-B420-BCC6FAE74040}
constexpr GUID kTypeLibId = {0xFFADB6E3, 0x6BB9, 0x4141, {0xB4, 0x20, 0xBC, 0xC6, 0xFA, 0xE7, 0x40, 0x40}};
// {897E106C-7908-4ED0-B1A8-E362EDE5B755}
constexpr GUID kDiidDCorvane = {0x897E106C, 0x7908, 0x4ED0, {0xB1, 0xA8, 0xE3, 0x62, 0xED, 0xE5, 0xB7, 0x55}};
// {5A229343-AF9C-4467-AABF-FF755DE24F5C}
constexpr GUID kDiidDCorvaneEvents = {0x5A229343, 0xAF9C, 0x4467, {0xAA, 0xBF, 0xFF, 0x75, 0x5D, 0xE2, 0x4F, 0x5C}};
// "Controls that are safely scriptable", "Controls safely initializable from persistent data".
constexpr GUID kCatidSafeForScripting = {0x7DD95801, 0x9882, 0x11CF, {0x9F, 0xA9, 0x00, 0xAA, 0x00, 0x6C, 0x42, 0xC4}};
constexpr GUID kCatidSafeForInitializing = {0x7DD95802, 0x9882, 0x11CF, {0x9F, 0xA9, 0x00, 0xAA, 0x00, 0x6C, 0x42, 0xC4}};

constexpr wchar_t kControlProgId[] = L"CORVANE.CorvaneCtrl.1";
constexpr wchar_t kPropPageProgId[] = L"CORVANE.CorvanePropPage.1";
constexpr WORD kTypeLibMajor = 1;
constexpr WORD kTypeLibMinor = 0;
constexpr LCID kCategoryLocale = 0x409;
constexpr DWORD kControlMiscStatus = 0x20191;
constexpr DWORD kControlVersion = 0x10000;  // persisted version 1.0

}  // namespace corvane
