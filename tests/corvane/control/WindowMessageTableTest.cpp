// Every window message with a handler, posted to the control window from a worker thread as the
// workers post them, against the status word it leaves and the event (with its arguments) that
// the container receives on its own thread.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "corvane/control/CorvaneIds.h"
#include "corvane/core/HeapObjects.h"
#include "tests/corvane/control/OcxModule.h"
#include "tests/corvane/control/TestContainer.h"

namespace corvane::test {
namespace {

// Runs each row of a message table through a control hosted in a TestContainer. A worker thread
// posts the row's message to the control window and is joined; the test thread then pumps its
// queue until the control's event reaches the container. The event's name, arguments and receiving
// thread are checked, then the status property if the row names one.
struct Row {
  const char* label;
  UINT message;
  // Parameters are factories, so a heap object is made only when its row is posted, not when the
  // table is built. The test never deletes what it posts.
  std::function<WPARAM()> wParam;
  std::function<LPARAM()> lParam;
  const wchar_t* status;  // status property read afterwards, or null
  long statusAfter;
  const wchar_t* event;
  // The prefix is compared along with the value, so s:0 and l:0 do not match.
  std::vector<std::wstring> args;
};

// Taking a signed value lets the rows pass negative codes: W(-3) is sign-extended to the full
// WPARAM width, and row 1026 expects it back as s:-3.
std::function<WPARAM()> W(INT_PTR v) {
  return [v] { return static_cast<WPARAM>(v); };
}
std::function<LPARAM()> L(INT_PTR v) {
  return [v] { return static_cast<LPARAM>(v); };
}
template <BlockKind K>
std::function<WPARAM()> Block() {
  // The block keeps its constructed contents, as the rows using it expect events without
  // arguments.
  return [] { return reinterpret_cast<WPARAM>(new BlockObject<K>()); };
}

std::function<WPARAM()> DdnsReply() {
  return [] {
    auto* reply = new BlockObject<BlockKind::DdnsStatusReply>();
    reply->block.bytes[0] = 1;
    reply->block.bytes[1] = 2;
    // Copies the 11 characters without a terminator, into bytes 2 to 12, behind the two bytes
    // expected as s:1 and s:2.
    std::memcpy(reply->block.bytes.data() + 2, "cam.example", 11);
    return reinterpret_cast<WPARAM>(reply);
  };
}

std::function<LPARAM()> Found() {
  return [] {
    auto* found = new SearchRecordObject();
    // The id is filled in, but the row expects no argument that carries it.
    std::strcpy(found->record.id, "CAM001");
    std::strcpy(found->record.alias, "Door");
    const unsigned char ip[4] = {10, 0, 0, 7};
    // Copying bytes fixes their order in memory, so 10, 0, 0, 7 must read back as 10.0.0.7.
    std::memcpy(&found->record.ip, ip, 4);
    found->record.port = 81;
    found->record.same_subnet = 1;
    return reinterpret_cast<LPARAM>(found);
  };
}

class WindowMessageTable : public ::testing::TestWithParam<Row> {
 protected:
  static void SetUpTestSuite() {
    // OLE is initialised per thread, so this must run on the thread that later creates the
    // containers.
    OleInitialize(nullptr);
    ASSERT_EQ(RegisterOcx(), S_OK);
  }
};

TEST_P(WindowMessageTable, PostedByAWorker) {
  const Row& row = GetParam();
  TestContainer container;
  ASSERT_EQ(container.Create(L"CORVANE.CorvaneCtrl.1", kDiidDCorvaneEvents), S_OK);
  HWND window = container.ControlWindow();
  // PostMessageW returns without waiting for the handler. A SendMessageW here would deadlock,
  // since this thread sits in join and pumps nothing.
  std::thread worker([&] { PostMessageW(window, row.message, row.wParam(), row.lParam()); });
  worker.join();
  ASSERT_TRUE(TestContainer::PumpUntil([&] { return !container.Events().empty(); }, 3000)) << row.label;
  TestContainer::PumpUntil([] { return false; }, 30);  // nothing more follows
  // Comparing the whole list makes a second event within the extra 30 ms fail the row, and
  // guarantees that Events()[0] exists below.
  ASSERT_EQ(container.EventNames(), std::vector<std::wstring>{row.event}) << row.label;
  EXPECT_EQ(container.Events()[0].args, row.args) << row.label;
  EXPECT_EQ(container.Events()[0].threadId, GetCurrentThreadId());
  if (row.status) {
    EXPECT_EQ(container.GetNumber(row.status), row.statusAfter) << row.label;
  }
}

// In the connect, play, record and talk result rows, wParam 0 leaves status 2, while the failed
// rows leave 0. Row 1034 packs three values into lParam: 0x05010203 gives 1 from bits 16 to 23,
// 515 (0x0203) from the low word and 5 from the top byte. For 1050, code 0 raises OnAlarmStopped,
// while 1 and 7 raise OnAlarm with 0 and 1. Row 1056 with a null lParam still expects the event,
// with empty texts and zeros after the error code.
INSTANTIATE_TEST_SUITE_P(
    Messages, WindowMessageTable,
    ::testing::Values(
        Row{"1025 ok", 1025, W(0), L(3), L"MonitorStatus", 2, L"OnMonitorConnectResult", {L"s:0", L"s:3"}},
        Row{"1025 failed", 1025, W(-1), L(0), L"MonitorStatus", 0, L"OnMonitorConnectResult", {L"s:-1", L"s:0"}},
        Row{"1026", 1026, W(-3), L(0), L"MonitorStatus", 0, L"OnMonitorDisconnected", {L"s:-3"}},
        Row{"1027 ok", 1027, W(0), L(0), L"VideoStatus", 2, L"OnPlayVideoResult", {L"s:0"}},
        Row{"1027 failed", 1027, W(-5), L(0), L"VideoStatus", 0, L"OnPlayVideoResult", {L"s:-5"}},
        Row{"1028", 1028, W(-6), L(0), L"VideoStatus", 0, L"OnVideoStopped", {L"s:-6"}},
        Row{"1030", 1030, W(0), L(0), L"AudioStatus", 2, L"OnPlayAudioResult", {L"s:0"}},
        Row{"1031", 1031, W(0), L(0), L"AudioStatus", 0, L"OnAudioStopped", {L"s:0"}},
        Row{"1033", 1033, W(4), L(77), L"Hue", 77, L"OnMonitorParamsChanged", {}},
        Row{"1034", 1034, W(9000), L(0x05010203), nullptr, 0, L"OnStatistic", {L"l:9000", L"s:1", L"l:515", L"s:5"}},
        Row{"1035 ok", 1035, W(0), L(0), L"ManagementStatus", 2, L"OnManagementConnectResult", {L"s:0"}},
        Row{"1035 failed", 1035, W(-2), L(0), L"ManagementStatus", 0, L"OnManagementConnectResult", {L"s:-2"}},
        Row{"1036", 1036, W(0), L(0), L"ManagementStatus", 0, L"OnManagementDisconnected", {L"s:0"}},
        Row{"1037", 1037, Block<BlockKind::Management>(), L(0), nullptr, 0, L"OnManagementParamsChanged", {}},
        Row{"1039", 1039, W(-8), L(0), nullptr, 0, L"OnUpgradeProgress", {L"s:-8", L"s:0"}},
        Row{"1042", 1042, W(0), L(0), L"RecordStatus", 2, L"OnStartRecordResult", {L"s:0"}},
        Row{"1043", 1043, W(-8), L(0), L"RecordStatus", 0, L"OnRecordStopped", {L"s:-8"}},
        Row{"1046", 1046, W(352), L(288), nullptr, 0, L"OnImageSizeChanged", {L"s:352", L"s:288"}},
        Row{"1050 code 1", 1050, W(1), L(0), nullptr, 0, L"OnAlarm", {L"s:0"}},
        Row{"1050 code 7", 1050, W(7), L(0), nullptr, 0, L"OnAlarm", {L"s:1"}},
        Row{"1050 code 0", 1050, W(0), L(0), nullptr, 0, L"OnAlarmStopped", {}},
        Row{"1051", 1051, Block<BlockKind::Net2>(), L(0), nullptr, 0, L"OnNet2ParamsChanged", {}},
        Row{"1055", 1055, DdnsReply(), L(0), nullptr, 0, L"OnDDNSStatus", {L"s:1", L"s:2", L"t:cam.example"}},
        Row{"1056 found", 1056, W(0), Found(), nullptr, 0, L"OnCameraSearched",
            {L"l:0", L"t:Door", L"t:10.0.0.7", L"s:81", L"l:1"}},
        Row{"1056 socket error", 1056, W(-2), L(0), nullptr, 0, L"OnCameraSearched",
            {L"l:-2", L"t:", L"t:", L"s:0", L"l:0"}},
        Row{"1057", 1057, Block<BlockKind::Mail2>(), L(0), nullptr, 0, L"OnMail2ParamsChanged", {}},
        Row{"1058", 1058, Block<BlockKind::WLan>(), L(0), nullptr, 0, L"OnWLanParamsChanged", {}},
        Row{"1059", 1059, Block<BlockKind::Ftp2>(), L(0), nullptr, 0, L"OnFtp2ParamsChanged", {}},
        Row{"1060", 1060, Block<BlockKind::Datetime>(), L(0), nullptr, 0, L"OnDatetimeParamsChanged", {}},
        Row{"1061", 1061, W(1), L(0), nullptr, 0, L"OnUPNPStatus", {L"s:1"}},
        Row{"1062", 1062, Block<BlockKind::OtherDevices>(), L(0), nullptr, 0, L"OnOtherDevicesParamsChanged", {}},
        Row{"1063", 1063, W(0), L(0), L"TalkStatus", 2, L"OnStartTalkResult", {L"s:0"}},
        Row{"1064", 1064, W(0), L(0), L"TalkStatus", 0, L"OnTalkStopped", {L"s:0"}}));

}  // namespace
}  // namespace corvane::test
