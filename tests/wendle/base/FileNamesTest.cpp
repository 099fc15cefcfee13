/*
 * Checks how Windows paths are split into folder and file name and how an extension is replaced.
 */
#include "wendle/base/FileNames.h"

#include <gtest/gtest.h>

namespace {

TEST(FileNames, Table) {
  EXPECT_EQ(wendle::ExtractFileName("C:\\Program Files\\Wendle.exe"), "Wendle.exe");
  EXPECT_EQ(wendle::ExtractFilePath("C:\\Program Files\\Wendle.exe"), "C:\\Program Files\\");
  EXPECT_EQ(wendle::ExtractFilePath("Wendle.exe"), "");
  EXPECT_EQ(wendle::ChangeFileExt("Wendle.exe", ".len"), "Wendle.len");
  // The dot in the folder a.b does not start an extension; a name without one gets it appended.
  EXPECT_EQ(wendle::ChangeFileExt("C:\\a.b\\Wendle.exe", ".skn"), "C:\\a.b\\Wendle.skn");
  EXPECT_EQ(wendle::ChangeFileExt("C:\\a.b\\Wendle", ".skn"), "C:\\a.b\\Wendle.skn");
}

}  // namespace
