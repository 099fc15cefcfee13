// The exported device list, written by our code and read back by Python's csv module.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "support/SimulatorProcess.h"
#include "wendle/app/DeviceExport.h"

using namespace wendle::app;

namespace {

TDevInfo Device(std::int32_t family, const std::string& name, const std::string& ip, const std::string& mac) {
  TDevInfo d;
  d.Family = family;
  d.Name = name;
  d.IP = ip;
  d.Mac = mac;
  return d;
}

// Dashes are dropped, spaces become 0 and letters become capitals, while colons stay. A tab turns
// into a space that is not turned into 0 in its turn, so "a\tb" gives "A B".
TEST(DeviceExport, MacRule) {
  const struct {
    const char* mac;
    const char* exported;
  } cases[] = {{"00-1a-2b-3c-4d-5e", "001A2B3C4D5E"}, {"00 1A 2B", "0001A02B"}, {"CAM0001", "CAM0001"},
               {"aa:bb", "AA:BB"},                    {"", ""},                   {"a\tb", "A B"}};
  for (const auto& c : cases) EXPECT_EQ(ExportMac(c.mac), c.exported) << c.mac;
}

TEST(DeviceExport, EmptyListIsAnEmptyFile) { EXPECT_EQ(ExportText({}), ""); }

// Numbers start at 1, columns are separated by tabs, and each line ends in CR LF, the last one
// included.
TEST(DeviceExport, LinesInListOrderWithRunningNumbers) {
  const TDevInfo a = Device(2, "yard", "10.0.0.9", "CAM0001");
  const TDevInfo b = Device(3, "porch", "10.0.0.20", "00-1a-2b-3c-4d-5e");
  EXPECT_EQ(ExportText({&a, &b}), "1\tAJ\tyard\t10.0.0.9\tCAM0001\r\n2\tF1\tporch\t10.0.0.20\t001A2B3C4D5E\r\n");
}

// Tabs and line breaks inside a name become spaces, one per character, so a device stays one line
// with five columns. A family without a label, such as 42, leaves its column empty.
TEST(DeviceExport, ReadBackByPythonsCsvReader) {
  ScratchFolder scratch("wendle-export");
  const TDevInfo devices[] = {
      Device(0, "front door", "10.0.0.30", "00-aa-bb-cc-dd- e"),
      Device(8, "tab\there", "10.0.0.31", "001122334455"),         // a TAB from the network
      Device(999, "two\r\nlines", "10.0.0.32", "00-11-22-33-44-66"),  // a line break from the network
      Device(6, "caf\xE9", "10.0.0.33", "0a0b0c0d0e0f"),           // an 8-bit name as received
      Device(1, "", "10.0.0.34", "AABBCCDDEEFF"),
      Device(42, "odd family", "10.0.0.35", "X")};
  // The pointers refer to the devices array, which must outlive the list.
  std::vector<const TDevInfo*> entries;
  for (const auto& d : devices) entries.push_back(&d);
  const std::string path = scratch.File("ipcam.txt");
  WriteWholeFile(path, ExportText(entries));
  WriteWholeFile(scratch.File("expected.json"),
                 R"([["1", "E", "front door", "10.0.0.30", "00AABBCCDD0E"],
                     ["2", "AH", "tab here", "10.0.0.31", "001122334455"],
                     ["3", "NAS", "two  lines", "10.0.0.32", "001122334466"],
                     ["4", "AH", "caf\u00e9", "10.0.0.33", "0A0B0C0D0E0F"],
                     ["5", "M", "", "10.0.0.34", "AABBCCDDEEFF"],
                     ["6", "", "odd family", "10.0.0.35", "X"]])");
  const std::string command = "python3 " CAMTOOLS_SOURCE_DIR "/tests/wendle/app/read_export.py '" + path + "' '" +
                              scratch.File("expected.json") + "'";
  // The script's exit status is the verdict: anything but 0 fails the test, also when python3
  // cannot be started.
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace
