/*
 * Turns device records into tab-separated text, one line per record. ExportText passes each text
 * taken from a record through ExportField or ExportMac, so a TAB or line end inside a value cannot
 * split a row.
 */
#include "wendle/app/DeviceExport.h"

#include "wendle/base/IpText.h"
#include "wendle/families/DevConversions.h"

namespace wendle::app {

std::string ExportField(const std::string& text) {
  std::string field = text;
  for (char& c : field) {
    // Where char is signed, bytes from 0x80 up would be negative and count as control characters
    // without this cast.
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) c = ' ';
  }
  return field;
}

std::string ExportMac(const std::string& mac) {
  std::string out;
  for (char c : mac) {
    if (c == '-') continue;
    if (c == ' ') c = '0';
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    out += c;
  }
  return ExportField(out);
}

std::string ExportText(const std::vector<const TDevInfo*>& entries) {
  std::string text;
  int number = 0;
  for (const TDevInfo* d : entries) {
    // Skipped before counting, so a null entry leaves no gap in the numbering.
    if (!d) continue;
    ++number;
    text += std::to_string(number) + '\t' + ExportField(DeviceTypeCode(d->Family)) + '\t' + ExportField(d->Name) +
            '\t' + ExportField(PlainIpText(d->IP)) + '\t' + ExportMac(d->Mac) + "\r\n";
  }
  return text;
}

}  // namespace wendle::app
