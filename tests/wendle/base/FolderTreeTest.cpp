/*
 * Checks ForceDirsWith and DeleteFolderWith, which reach the file system through the FolderOps
 * they are given. RecordingOps keeps a set of folders in memory with Windows separators and shows
 * which ones are created and in what order. PosixOps runs the same functions on real files, inside
 * a temporary folder that PosixTree makes for each test and removes afterwards. Those tests mainly
 * show that deleting a tree removes links but leaves what they point to; they are not built on
 * Windows.
 */
#include "wendle/base/FolderTree.h"

#include <gtest/gtest.h>

#include <set>

#ifndef _WIN32
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#endif

namespace {

// Records the calls of ForceDirs; folders "exist" once created.
class RecordingOps : public wendle::FolderOps {
 public:
  std::set<std::string> existing;
  std::vector<std::string> created;
  char Separator() const override { return '\\'; }
  bool FolderExists(const std::string& p) override {
    std::string k = p;
    if (!k.empty() && k.back() == '\\') k.pop_back();
    return existing.count(k) > 0;
  }
  bool CreateFolder(const std::string& p) override {
    // Noted as it was asked for, with its final separator and even if the create then fails, so a
    // second try for the same folder would show up in the list.
    created.push_back(p);
    std::string k = p;
    if (!k.empty() && k.back() == '\\') k.pop_back();
    // insert reports false for a folder that is already there, as a real create would.
    return existing.insert(k).second;
  }
  bool IsLink(const std::string&) override { return false; }
  std::vector<wendle::FolderEntry> List(const std::string&) override { return {}; }
  void ClearReadOnly(const std::string&) override {}
  void RemoveFile(const std::string&) override {}
  void RemoveFolder(const std::string&) override {}
  void RemoveLink(const std::string&, bool) override {}
};

TEST(ForceDirs, CreatesEveryLevelOnce) {
  struct Case {
    std::string path;
    std::vector<std::string> created;
  };
  const Case cases[] = {
      {"C:\\a\\b\\", {"C:\\", "C:\\a\\", "C:\\a\\b\\"}},  // ending in "\": not tried again without it
      {"C:\\a\\b", {"C:\\", "C:\\a\\", "C:\\a\\b"}},
      {"rel", {"rel"}},
  };
  for (const auto& c : cases) {
    // Fresh for each case, so folders made by an earlier path do not shorten the expected list.
    RecordingOps ops;
    EXPECT_TRUE(wendle::ForceDirsWith(ops, c.path)) << c.path;
    EXPECT_EQ(ops.created, c.created) << c.path;
  }
}

TEST(ForceDirs, EmptyOrExistingIsTrueWithoutCreating) {
  RecordingOps ops;
  ops.existing.insert("C:\\x");
  EXPECT_TRUE(wendle::ForceDirsWith(ops, ""));
  EXPECT_TRUE(wendle::ForceDirsWith(ops, "C:\\x"));
  EXPECT_TRUE(ops.created.empty());
}

#ifndef _WIN32
// The same rules over a POSIX file system: a symbolic link stands for the Windows junction.
class PosixOps : public wendle::FolderOps {
 public:
  char Separator() const override { return '/'; }
  bool FolderExists(const std::string& p) override {
    struct stat st;
    // stat follows links, so a link to a folder counts as an existing folder; only IsLink, with
    // lstat, sees the link itself.
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }
  bool IsLink(const std::string& p) override {
    struct stat st;
    return lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  }
  bool CreateFolder(const std::string& p) override { return mkdir(p.c_str(), 0755) == 0; }
  // folder has to end in a separator, because the names are joined to it directly. A folder that
  // cannot be opened gives an empty list.
  std::vector<wendle::FolderEntry> List(const std::string& folder) override {
    std::vector<wendle::FolderEntry> out;
    DIR* d = opendir(folder.c_str());
    if (!d) return out;
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      // These two name the folder itself and its parent; a delete that went into them would leave
      // the tree.
      if (name == "." || name == "..") continue;
      struct stat st, target;
      if (lstat((folder + name).c_str(), &st) != 0) continue;
      wendle::FolderEntry fe;
      fe.name = name;
      fe.is_link = S_ISLNK(st.st_mode);
      // stat follows the link, so a link to a folder has both is_link and is_folder set, while a
      // link without a target is no folder.
      fe.is_folder = fe.is_link ? stat((folder + name).c_str(), &target) == 0 && S_ISDIR(target.st_mode)
                                : S_ISDIR(st.st_mode);
      // A link is not reported as read-only, since chmod would follow it and change the mode of
      // its target.
      fe.read_only = !fe.is_link && (st.st_mode & S_IWUSR) == 0;
      out.push_back(fe);
    }
    closedir(d);
    return out;
  }
  void ClearReadOnly(const std::string& p) override { chmod(p.c_str(), 0644); }
  void RemoveFile(const std::string& p) override { unlink(p.c_str()); }
  void RemoveFolder(const std::string& p) override { rmdir(p.c_str()); }
  // unlink removes a link to a folder and a link to a file alike, so the flag is not needed here.
  void RemoveLink(const std::string& p, bool) override { unlink(p.c_str()); }
};

void WriteFile(const std::string& path) { std::ofstream(path) << "x"; }
bool Exists(const std::string& path) {
  struct stat st;
  // lstat looks at the link itself, so a link counts as existing even if its target is gone.
  return lstat(path.c_str(), &st) == 0;
}

class PosixTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/wendle-foldertree-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = std::string(tmpl) + "/";
  }
  void TearDown() override { std::system(("rm -rf '" + root_ + "'").c_str()); }
  std::string root_;
  PosixOps ops_;
};

TEST_F(PosixTree, ForceDirsMakesNestedFolders) {
  EXPECT_TRUE(wendle::ForceDirsWith(ops_, root_ + "a/b/c/"));
  EXPECT_TRUE(ops_.FolderExists(root_ + "a/b/c"));
  WriteFile(root_ + "file");
  EXPECT_FALSE(wendle::ForceDirsWith(ops_, root_ + "file/sub"));  // a file is in the way
}

TEST_F(PosixTree, DeleteFolderKeepsWhatALinkPointsTo) {
  const std::string outside = root_ + "outside/";
  const std::string tree = root_ + "tree/";
  ASSERT_TRUE(wendle::ForceDirsWith(ops_, outside));
  ASSERT_TRUE(wendle::ForceDirsWith(ops_, tree + "sub/deeper/"));
  WriteFile(outside + "precious");
  WriteFile(tree + "a.len");
  WriteFile(tree + "sub/deeper/b");
  WriteFile(tree + "sub/ro");
  // Gives the tree an entry that List reports as read-only, which has to go like the others.
  chmod((tree + "sub/ro").c_str(), 0444);
  // One link to a folder and one to a file, since the two differ in is_folder; neither target may
  // be touched.
  ASSERT_EQ(symlink(outside.c_str(), (tree + "link").c_str()), 0);
  ASSERT_EQ(symlink((outside + "precious").c_str(), (tree + "filelink").c_str()), 0);

  EXPECT_TRUE(wendle::DeleteFolderWith(ops_, root_ + "tree", true));
  EXPECT_FALSE(Exists(tree));
  EXPECT_TRUE(Exists(outside + "precious"));
}

// The folder given is itself a link: what it points to is never entered, with or without a final
// separator; with the flag the link goes, without it nothing changes.
TEST_F(PosixTree, GivenFolderThatIsALinkIsNotFollowed) {
  const std::string outside = root_ + "outside/";
  ASSERT_TRUE(wendle::ForceDirsWith(ops_, outside + "sub/"));
  WriteFile(outside + "precious");
  WriteFile(outside + "sub/also");
  ASSERT_EQ(symlink(outside.c_str(), (root_ + "link").c_str()), 0);
  // With a final separator lstat resolves the link and reports the folder behind it, so a check of
  // the text as given would miss the link in two of these spellings. The flag is false here
  // because true would remove the link that the next round needs.
  for (const std::string given : {root_ + "link", root_ + "link/", root_ + "link//"}) {
    EXPECT_TRUE(wendle::DeleteFolderWith(ops_, given, false)) << given;
    EXPECT_TRUE(Exists(root_ + "link")) << given;
    EXPECT_TRUE(Exists(outside + "precious")) << given;
    EXPECT_TRUE(Exists(outside + "sub/also")) << given;
  }
  EXPECT_TRUE(wendle::DeleteFolderWith(ops_, root_ + "link/", true));
  EXPECT_FALSE(Exists(root_ + "link"));
  EXPECT_TRUE(Exists(outside + "precious"));
  EXPECT_TRUE(Exists(outside + "sub/also"));
}

TEST_F(PosixTree, DeleteFolderWithoutFlagKeepsTheFolder) {
  ASSERT_TRUE(wendle::ForceDirsWith(ops_, root_ + "t/s/"));
  WriteFile(root_ + "t/f");
  EXPECT_TRUE(wendle::DeleteFolderWith(ops_, root_ + "t/", false));
  // Without the flag the folder is emptied, subfolders included, but stays itself.
  EXPECT_TRUE(ops_.FolderExists(root_ + "t"));
  EXPECT_FALSE(Exists(root_ + "t/f"));
  EXPECT_FALSE(Exists(root_ + "t/s"));
  // An empty path and a missing folder leave nothing to delete, and that counts as success.
  EXPECT_TRUE(wendle::DeleteFolderWith(ops_, "", true));
  EXPECT_TRUE(wendle::DeleteFolderWith(ops_, root_ + "missing", true));
}
#endif

}  // namespace
