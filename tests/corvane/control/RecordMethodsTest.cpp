// The record and snapshot members: paths that a page chooses stay inside the recording folders,
// DefaultFileName is a plain name, the record methods check their posts, and the media thread's
// replies to earlier record requests leave the state of later ones alone.
#include <gtest/gtest.h>

#include <thread>

#include "corvane/control/CorvaneCore.h"
#include "corvane/core/PathRules.h"
#include "corvane/core/RecordStart.h"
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

TEST(PathRules, OnlyPlainPathsOnALocalDriveAreResolved) {
  for (const char* local : {"C:\\Rec\\x.jpg", "c:/rec/x.avi", "C:\\Rec\\sub\\..\\x.jpg", "Z:\\a b\\x.y.jpg",
                            "C:\\Rec\\console.jpg", "C:\\Rec\\COM10.jpg", "C:\\Rec\\.\\x", "C:\\Rec\\COM\xBC.jpg",
                            "C:\\Rec\\LPT\xB9\xB9"})
    EXPECT_TRUE(IsLocalDrivePath(local)) << local;
  for (const char* refused :
       {"\\\\127.0.0.1\\share\\x.jpg", "//127.0.0.1/share/x.jpg", "\\\\.\\C:\\x.jpg", "\\\\?\\C:\\x.jpg",
        "\\\\.\\pipe\\x", "\\\\?\\UNC\\h\\s\\x", "C:\\Rec\\x.jpg:s", "C:\\Rec\\x.jpg::$DATA",
        "C:\\Rec\\NUL", "C:\\Rec\\nul.jpg", "C:\\Rec\\COM1.jpg", "C:\\Rec\\lpt9", "C:\\Rec\\CONOUT$",
        // The superscript digits one, two and three of code page 1252 name ports as well.
        "C:\\Rec\\COM\xB9", "C:\\Rec\\com\xB2.jpg", "C:\\Rec\\Com\xB3.avi", "C:\\Rec\\LPT\xB9.avi",
        "C:\\Rec\\lpt\xB2", "C:\\Rec\\LPT\xB3 .jpg\\x",
        "C:\\Rec\\AUX \\x", "C:\\Rec\\x.jpg.", "C:\\Rec\\x.jpg ", "C:\\Rec\\*.jpg", "C:\\Rec\\x?.jpg",
        "C:\\Rec\\a|b", "C:\\Rec\\a\tb", "x.jpg", "C:x.jpg", "\\x.jpg", "/x.jpg", "1:\\x", ""})
    EXPECT_FALSE(IsLocalDrivePath(refused)) << refused;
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

// Alarm on, off, on again before the media thread confirmed the first stop, off: the late end of
// the first alarm recording must not take the alarm mark from the second, whose alarm end stops it.
TEST_F(RecordMembers, LateEndOfAnEarlierAlarmRecordingLeavesTheLaterOneToItsAlarm) {
  core.State().AutoRecordOnAlarm = 1;
  core.State().SetDefaultFileName("door");
  core.HandleWindowMessage(1050, 1, 0);
  ASSERT_NE(LastStart(), nullptr);
  const std::uint32_t first = LastStart()->request;
  core.HandleWindowMessage(1042, 0, first);
  core.HandleWindowMessage(1050, 0, 0);  // the alarm ends: its recording is asked to stop
  ASSERT_EQ(host.posts.back().message, 1043u);
  core.HandleWindowMessage(1050, 1, 0);  // a new alarm before the stop was confirmed
  const std::uint32_t second = LastStart()->request;
  ASSERT_NE(first, second);
  core.HandleWindowMessage(1043, 0, first);  // the first recording's end arrives late
  EXPECT_EQ(core.State().AlarmRecording.load(), 1);
  core.HandleWindowMessage(1042, 0, second);
  EXPECT_EQ(Short("RecordStatus"), 2);
  const std::size_t postsBefore = host.posts.size();
  core.HandleWindowMessage(1050, 0, 0);  // the second alarm ends: the second recording stops
  ASSERT_EQ(host.posts.size(), postsBefore + 1);
  EXPECT_EQ(host.posts.back().target, "media");
  EXPECT_EQ(host.posts.back().message, 1043u);
  EXPECT_EQ(Short("RecordStatus"), 0);
  core.HandleWindowMessage(1043, 0, second);
  EXPECT_EQ(core.State().AlarmRecording.load(), 0);
  EXPECT_EQ(host.shellFolders, std::vector<std::string>{"D:\\Alarm"});
}

// A host recording started while the alarm recording's stop was on its way is the host's: the
// next alarm end leaves it running, and a failed alarm start leaves no alarm mark behind.
TEST_F(RecordMembers, AlarmEndStopsOnlyTheAlarmRecording) {
  core.State().AutoRecordOnAlarm = 1;
  core.HandleWindowMessage(1050, 1, 0);
  const std::uint32_t alarm = LastStart()->request;
  core.HandleWindowMessage(1042, 0, alarm);
  core.HandleWindowMessage(1050, 0, 0);
  ASSERT_EQ(Short("StartRecord2", {V::String("C:\\Rec\\host.avi")}), 0);
  core.HandleWindowMessage(1042, 0, LastStart()->request);
  core.HandleWindowMessage(1050, 2, 0);  // the host's recording runs: no alarm recording
  const std::size_t postsBefore = host.posts.size();
  core.HandleWindowMessage(1050, 0, 0);
  EXPECT_EQ(host.posts.size(), postsBefore);
  EXPECT_EQ(Short("RecordStatus"), 2);

  ASSERT_EQ(Short("StopRecord"), 0);
  core.HandleWindowMessage(1043, 0, alarm);
  core.HandleWindowMessage(1050, 1, 0);
  const std::uint32_t failed = LastStart()->request;
  core.HandleWindowMessage(1042, -8, failed);
  EXPECT_EQ(core.State().AlarmRecording.load(), 0);
}

// Page paths that are not plain paths on a local drive are refused before the platform is asked
// to resolve anything; accepted ones reach the media thread and the snapshot writer resolved.
TEST_F(RecordMembers, RefusedFormsAreNotResolvedAndAcceptedOnesTravelResolved) {
  for (const char* form : {"\\\\127.0.0.1\\share\\x.jpg", "\\\\.\\C:\\Rec\\x.jpg", "\\\\?\\C:\\Rec\\x.jpg",
                           "C:\\Rec\\x.jpg:s", "C:\\Rec\\CON.jpg", "Rec\\x.jpg"}) {
    EXPECT_EQ(Short("Photo2", {V::String(form)}), -8) << form;
    EXPECT_EQ(Short("StartRecord2", {V::String(form)}), -8) << form;
  }
  EXPECT_TRUE(host.resolvedPaths.empty());
  EXPECT_TRUE(host.writtenFiles.empty());
  EXPECT_TRUE(host.posts.empty());
  EXPECT_EQ(Short("Photo2", {V::String("C:/Rec/sub/../snap.jpg")}), 0);
  ASSERT_EQ(host.writtenFiles.size(), 1u);
  EXPECT_EQ(host.writtenFiles[0].first, "C:\\Rec\\snap.jpg");
  EXPECT_EQ(Short("StartRecord2", {V::String("C:/Rec/./day/../cam.avi")}), 0);
  EXPECT_EQ(LastStart()->path, "C:\\Rec\\cam.avi");
}

}  // namespace
}  // namespace corvane::test
