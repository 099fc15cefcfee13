#pragma once
// The exported device list: one line per entry in the list's order, fields separated by TAB and
// lines ended by CR LF: running number, display code, name, IP address, MAC.
#include <string>
#include <vector>

#include "wendle/families/DevInfo.h"

namespace wendle::app {

// The default file name offered by the save dialog and the dialog's filter.
constexpr const char* kExportFileName = "ipcam.txt";
constexpr const char* kExportFilter = "*.txt|*.txt";

// A text from the network as one field: every control character (TAB, CR, LF, ...) becomes a blank,
// so that no value can add a column or a line.
std::string ExportField(const std::string& text);
// Mac without "-", blanks as "0", ASCII letters in upper case.
std::string ExportMac(const std::string& mac);
// The whole file content for the entries, in the given order (empty for no entries).
std::string ExportText(const std::vector<const TDevInfo*>& entries);

}  // namespace wendle::app
