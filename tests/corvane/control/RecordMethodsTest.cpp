// The record and snapshot members: paths that a page chooses stay inside the recording folders,
// DefaultFileName is a plain name, the record methods check their posts, and the media thread's
// replies to earlier record requests leave the state of later ones alone.
#include <gtest/gtest.h>

#include <thread>

#include "corvane/control/CorvaneCore.h"
#include "corvane/control/PathRules.h"
#include "corvane/control/RecordStart.h"
#include "tests/corvane/control/FakeControlHost.h"
#include "tests/corvane/control/MemberCalls.h"

namespace corvane::test {
namespace {

using V = AutoValue;

TEST(PathRules, PlainNamesNormalPathsAndContainment) {
  for (const char* plain : {"cam", "", "cam.1", "cam..1", "Front door"}) EXPECT_TRUE(IsPlainFileName(plain)) << plain;
  for (const char* bad : {".", "..", "a\\b", "a/b", "C:cam", "..\\x", "\\\\server\\share"})
    EXPECT_FALSE(IsPlainFileName(bad)) << bad;

  const struct {
    const char* in;
    const char* out;
  } normal[] = {{"C:\\Rec\\..\\Windows\\x.avi", "C:\\Windows\\x.avi"},
                {"C:/Rec/./sub//x.avi", "C:\\Rec\\sub\\x.avi"},
                {"C:\\..\\..\\x", "C:\\x"},
                {"C:\\Rec\\", "C:\\Rec"},
                {"\\\\server\\share\\a\\..\\..\\b", "\\\\server\\share\\b"},
                {"rel\\..\\..\\x", "..\\x"},
                {"/tmp/rec/../x", "\\tmp\\x"}};
  for (const auto& n : normal) EXPECT_EQ(LexicalNormalPath(n.in), n.out) << n.in;

  const struct {
    const char* path;
    const char* folder;
    bool inside;
  } within[] = {{"C:\\Rec\\x.avi", "C:\\Rec", true},
                {"c:\\rec\\sub\\x.avi", "C:\\Rec\\", true},
                {"C:/Rec/x.avi", "C:\\Rec", true},
                {"C:\\Record\\x.avi", "C:\\Rec", false},
                {"C:\\Rec", "C:\\Rec", false},
                {"C:\\Rec\\", "C:\\Rec", false},
                {"C:\\x.avi", "", false},
                {"D:\\Rec\\x.avi", "C:\\Rec", false}};
  for (const auto& w : within) EXPECT_EQ(PathWithin(w.path, w.folder), w.inside) << w.path << " in " << w.folder;
}

class RecordMembers : public ::testing::Test {
 protected:
  void SetUp() override {
    core.State().RecordPath = "C:\\Rec";
    core.State().AlarmRecordPath = "D:\\Alarm";
    core.State().VideoStatus = 2;
    core.State().SetCurrentFrame("JPEG");
  }
  std::int16_t Short(const char* name, std::vector<V> args = {}) {
    return static_cast<std::int16_t>(Call(core, name, std::move(args)).number);
  }
  const RecordStart* LastStart() {
    for (auto it = host.posts.rbegin(); it != host.posts.rend(); ++it)
      if (it->message == 1042) return dynamic_cast<const RecordStart*>(it->wObject.get());
    return nullptr;
  }

  FakeControlHost host;
  CorvaneCore core{host};
};

TEST_F(RecordMembers, ScriptChosenPathsStayInsideTheRecordingFolders) {
  const struct {
    const char* path;
    std::int16_t result;
  } cases[] = {
      {"C:\\Rec\\a.avi", 0},
      {"c:\\rec\\sub\\a.avi", 0},
      {"D:\\Alarm\\a.avi", 0},
      {"C:\\Rec\\..\\Windows\\a.avi", -8},
      {"C:\\Record\\a.avi", -8},
      {"C:\\Rec", -8},
      {"a.avi", -8},
      {"\\\\server\\share\\a.avi", -8},
      {"C:\\Windows\\a.avi", -8},
  };
  for (const auto& c : cases) {
    const std::size_t postsBefore = host.posts.size();
    const std::size_t writesBefore = host.writtenFiles.size();
    EXPECT_EQ(Short("Photo2", {V::String(c.path)}), c.result) << c.path;
    EXPECT_EQ(host.writtenFiles.size(), writesBefore + (c.result == 0 ? 1 : 0)) << c.path;
    EXPECT_EQ(Short("StartRecord2", {V::String(c.path)}), c.result) << c.path;
    EXPECT_EQ(host.posts.size(), postsBefore + (c.result == 0 ? 1 : 0)) << c.path;
    EXPECT_EQ(Short("RecordStatus"), c.result == 0 ? 1 : 0) << c.path;
    core.State().RecordStatus = 0;
  }
  // A name without a file name is refused before anything is posted.
  EXPECT_EQ(Short("StartRecord2", {V::String("C:\\Rec\\sub\\.avi")}), -9);
  EXPECT_EQ(Short("RecordStatus"), 0);
}

TEST_F(RecordMembers, DefaultFileNameInRecordNamesIsAPlainName) {
  const struct {
    const char* name;
    std::int16_t result;
  } cases[] = {{"cam", 0}, {"", 0}, {"..\\..\\Windows\\cam", -8}, {"sub/cam", -8}, {"C:cam", -8}, {"..", -8}};
  for (const auto& c : cases) {
    core.State().SetDefaultFileName(c.name);
    const std::size_t postsBefore = host.posts.size();
    EXPECT_EQ(Short("StartRecord3"), c.result) << c.name;
    EXPECT_EQ(host.posts.size(), postsBefore + (c.result == 0 ? 1 : 0)) << c.name;
    if (c.result == 0) {
      EXPECT_EQ(LastStart()->path, std::string("C:\\Rec\\") + c.name + "_20091026101521.avi");
    }
    core.State().RecordStatus = 0;
  }
  // The alarm rule's recording: no recording and no alarm-recording flag for a bad name.
  core.State().AutoRecordOnAlarm = 1;
  core.State().SetDefaultFileName("..\\cam");
  const std::size_t postsBefore = host.posts.size();
  core.HandleWindowMessage(1050, 1, 0);
  EXPECT_EQ(host.posts.size(), postsBefore);
  EXPECT_EQ(core.State().AlarmRecording.load(), 0);
  core.HandleWindowMessage(1050, 0, 0);
  core.State().SetDefaultFileName("door");
  core.HandleWindowMessage(1050, 2, 0);
  ASSERT_NE(LastStart(), nullptr);
  EXPECT_EQ(LastStart()->path, "D:\\Alarm\\door_20091026101521.avi");
  EXPECT_EQ(core.State().AlarmRecording.load(), 1);
}

TEST_F(RecordMembers, FailedPostsChangeNothing) {
  host.mediaPostResult = false;
  EXPECT_EQ(Short("StartRecord2", {V::String("C:\\Rec\\a.avi")}), -10);
  EXPECT_EQ(Short("StartRecord3"), -10);
  EXPECT_EQ(Short("RecordStatus"), 0);
  core.State().RecordStatus = 2;
  EXPECT_EQ(Short("StopRecord"), -10);
  EXPECT_EQ(Short("RecordStatus"), 2);
  host.mediaPostResult = true;
  EXPECT_EQ(Short("StopRecord"), 0);
  EXPECT_EQ(Short("RecordStatus"), 0);
}

TEST_F(RecordMembers, RepliesToEarlierRequestsLeaveLaterOnesAlone) {
  ASSERT_EQ(Short("StartRecord2", {V::String("C:\\Rec\\a.avi")}), 0);
  const std::uint32_t first = LastStart()->request;
  ASSERT_EQ(Short("StopRecord"), 0);
  ASSERT_EQ(Short("StartRecord2", {V::String("C:\\Rec\\b.avi")}), 0);
  const std::uint32_t second = LastStart()->request;
  EXPECT_NE(first, second);
  // The media thread answers in order: the first start, its stop, then the second start.
  core.HandleWindowMessage(1042, 0, first);
  EXPECT_EQ(Short("RecordStatus"), 1);
  core.HandleWindowMessage(1043, 0, first);
  EXPECT_EQ(Short("RecordStatus"), 1);
  core.HandleWindowMessage(1042, 0, second);
  EXPECT_EQ(Short("RecordStatus"), 2);
  core.HandleWindowMessage(1043, -8, second);
  EXPECT_EQ(Short("RecordStatus"), 0);
  // Every reply still reaches the host as its event.
  EXPECT_EQ(host.EventNames(), (std::vector<std::string>{"OnStartRecordResult", "OnRecordStopped",
                                                         "OnStartRecordResult", "OnRecordStopped"}));
  // A start answered after its own stop does not turn the recording on.
  ASSERT_EQ(Short("StartRecord2", {V::String("C:\\Rec\\c.avi")}), 0);
  const std::uint32_t third = LastStart()->request;
  ASSERT_EQ(Short("StopRecord"), 0);
  core.HandleWindowMessage(1042, 0, third);
  EXPECT_EQ(Short("RecordStatus"), 0);
}

// The snapshot is copied out under the control's lock and written after it is released: a media
// thread that wants the lock meanwhile is not held up by the disk.
TEST_F(RecordMembers, PhotosAreWrittenWithoutHoldingTheFrameLock) {
  int writes = 0;
  bool lockFree = false;
  host.whileWriting = [&] {
    ++writes;
    std::thread other([&] {
      lockFree = core.State().FrameLock.try_lock();
      if (lockFree) core.State().FrameLock.unlock();
    });
    other.join();
  };
  ASSERT_EQ(Short("Photo2", {V::String("C:\\Rec\\a.jpg")}), 0);
  EXPECT_EQ(writes, 1);
  EXPECT_TRUE(lockFree);
  ASSERT_EQ(host.writtenFiles.size(), 1u);
  EXPECT_EQ(host.writtenFiles[0].second, "JPEG");
}

}  // namespace
}  // namespace corvane::test
