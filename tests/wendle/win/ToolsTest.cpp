/*
 * Runs the TTools helpers against the real file system and checks the outcome with plain Win32
 * attribute queries. Folder tests work below a scratch folder in the temp directory and remove it
 * at the end. The junction test builds a link by hand to prove that deleting a tree removes the
 * link and not what it leads to. The remaining tests cover paths, GUID text and string splitting.
 */
#include "wendle/win/Tools.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>

#include "wendle/base/FileNames.h"

namespace {

using wendle::TTools;

bool FolderExists(const std::string& p) {
  const DWORD a = GetFileAttributesA(p.c_str());
  // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit included, so it must be ruled out
  // first.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}
// Answers true for a folder too, since it asks just whether the path has attributes.
bool FileExists(const std::string& p) { return GetFileAttributesA(p.c_str()) != INVALID_FILE_ATTRIBUTES; }
void WriteFile(const std::string& p) { std::ofstream(p) << "data"; }

std::string ScratchFolder(const char* tag) {
  // The process id keeps test runs at the same time apart, and the closing backslash lets callers
  // append names directly.
  return TTools::GetTempDir() + "wendle-" + tag + "-" + std::to_string(GetCurrentProcessId()) + "\\";
}

// A junction (mount-point reparse point) from `link` to `target`, as "mklink /j" makes it.
bool MakeJunction(const std::string& link, const std::string& target) {
  // A junction is an ordinary empty directory that is then given reparse data, so the directory
  // has to exist first.
  if (!CreateDirectoryA(link.c_str(), nullptr)) return false;
  // Backup semantics are needed to open a directory at all; the reparse flag opens the link itself
  // instead of following it.
  HANDLE h = CreateFileA(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  std::wstring substitute = L"\\??\\";
  for (char c : target) substitute += static_cast<wchar_t>(c);
  std::wstring print;
  for (char c : target) print += static_cast<wchar_t>(c);
  struct {
    DWORD tag;
    WORD data_length, reserved;
    WORD sub_offset, sub_length, print_offset, print_length;
    wchar_t path[1024];
  } buf{};
  buf.tag = 0xA0000003;  // IO_REPARSE_TAG_MOUNT_POINT
  buf.sub_offset = 0;
  // Offsets and lengths count bytes, two per character, without the terminators. For a target of
  // 10 characters the substitute takes 28 bytes, the print name starts at 30 and takes 20, and
  // data_length becomes 8 + 28 + 2 + 20 + 2 = 60.
  buf.sub_length = static_cast<WORD>(substitute.size() * 2);
  buf.print_offset = static_cast<WORD>(buf.sub_length + 2);
  buf.print_length = static_cast<WORD>(print.size() * 2);
  substitute.copy(buf.path, substitute.size());
  // Skips one character for the substitute's terminator. copy writes no terminator itself; the
  // zeroed buffer supplies both.
  print.copy(buf.path + substitute.size() + 1, print.size());
  buf.data_length = static_cast<WORD>(8 + buf.sub_length + 2 + buf.print_length + 2);
  DWORD returned = 0;
  // data_length leaves out the 8 bytes of tag, length and reserved field, so they are added for
  // the size of the whole buffer.
  const BOOL ok = DeviceIoControl(h, 0x000900A4 /* FSCTL_SET_REPARSE_POINT */, &buf, buf.data_length + 8u, nullptr,
                                  0, &returned, nullptr);
  CloseHandle(h);
  // Takes back the plain directory, so a failed attempt leaves nothing behind under the link's
  // name.
  if (!ok) RemoveDirectoryA(link.c_str());
  return ok && (GetFileAttributesA(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
}

TEST(Tools, TempDirAndModulePath) {
  const std::string temp = TTools::GetTempDir();
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(temp.back(), '\\');
  EXPECT_TRUE(FolderExists(temp));
  const std::string module = TTools::ModulePath();
  EXPECT_EQ(wendle::ExtractFileName(module), "wendle_win_tests.exe");
  EXPECT_EQ(TTools::AppPath(), wendle::ExtractFilePath(module));
  EXPECT_EQ(TTools::AppPath().back(), '\\');
}

TEST(Tools, ForceDirsAndDeleteFolder) {
  const std::string root = ScratchFolder("tree");
  EXPECT_TRUE(TTools::ForceDirs(root + "a\\b\\c\\"));
  EXPECT_TRUE(FolderExists(root + "a\\b\\c"));
  EXPECT_TRUE(TTools::ForceDirs(root + "a\\b\\c"));  // exists already
  EXPECT_TRUE(TTools::ForceDirs(""));
  WriteFile(root + "a\\file.txt");
  WriteFile(root + "a\\b\\c\\ro.txt");
  // Windows refuses to delete a read-only file, so the deletion below succeeds only if the
  // attribute is cleared first.
  SetFileAttributesA((root + "a\\b\\c\\ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(TTools::ForceDirs(root + "a\\file.txt\\sub"));  // a file is in the way

  // With false the folder itself stays and is emptied; with true it goes as well.
  EXPECT_TRUE(TTools::DeleteFolder(root + "a", false));  // content only
  EXPECT_TRUE(FolderExists(root + "a"));
  EXPECT_FALSE(FileExists(root + "a\\file.txt"));
  EXPECT_FALSE(FolderExists(root + "a\\b"));  // the read-only file lost its attribute and went
  EXPECT_TRUE(TTools::DeleteFolder(root, true));
  EXPECT_FALSE(FolderExists(root));
  EXPECT_TRUE(TTools::DeleteFolder("", true));
}

TEST(Tools, DeleteFolderLeavesAJunctionTargetAlone) {
  const std::string root = ScratchFolder("junction");
  const std::string outside = root + "outside";
  const std::string tree = root + "tree\\";
  ASSERT_TRUE(TTools::ForceDirs(outside + "\\"));
  ASSERT_TRUE(TTools::ForceDirs(tree));
  WriteFile(outside + "\\precious.txt");
  WriteFile(tree + "Wendle.len");
  if (!MakeJunction(tree + "link", outside)) {
    TTools::DeleteFolder(root, true);
    GTEST_SKIP() << "this system cannot make a junction; the link rule is tested natively (FolderTree)";
  }
  ASSERT_TRUE(FileExists(tree + "link\\precious.txt"));  // the junction leads outside
  // Given as the folder itself: neither its content nor (without the flag) the junction goes.
  EXPECT_TRUE(TTools::DeleteFolder(tree + "link\\", false));
  EXPECT_TRUE(FileExists(outside + "\\precious.txt"));
  EXPECT_TRUE(TTools::DeleteFolder(tree + "link", true));
  EXPECT_FALSE(FolderExists(tree + "link"));
  EXPECT_TRUE(FileExists(outside + "\\precious.txt"));
  // The link was removed just above; it is made again to test a junction met inside a tree being
  // deleted.
  MakeJunction(tree + "link", outside);
  EXPECT_TRUE(TTools::DeleteFolder(tree, true));
  EXPECT_FALSE(FolderExists(tree));
  EXPECT_TRUE(FileExists(outside + "\\precious.txt"));
  TTools::DeleteFolder(root, true);
}

TEST(Tools, NewGuidString) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const std::string g = TTools::NewGuidString();
    ASSERT_EQ(g.size(), 36u) << g;
    for (size_t k = 0; k < g.size(); ++k) {
      // The 36 characters are 32 hexadecimal digits in groups of 8, 4, 4, 4 and 12, which puts the
      // hyphens at these positions. Letters must be upper case and there are no braces.
      if (k == 8 || k == 13 || k == 18 || k == 23) {
        ASSERT_EQ(g[k], '-') << g;
      } else {
        ASSERT_TRUE(std::isdigit(static_cast<unsigned char>(g[k])) || (g[k] >= 'A' && g[k] <= 'F')) << g;
      }
    }
    // insert reports false in second when the value is already in the set.
    EXPECT_TRUE(seen.insert(g).second) << "repeated " << g;
  }
}

TEST(Tools, SplitStringForwards) {
  std::vector<std::string> list;
  TTools::SplitString("a,,b,", ",", list);
  // Empty parts are kept, also the one after the closing separator, so three commas give four
  // entries.
  EXPECT_EQ(list, (std::vector<std::string>{"a", "", "b", ""}));
}

}  // namespace
