// Every automation method in one table: the control's state and the arguments, against the result
// code and everything the call handed on (thread messages with their heap objects, session starts
// and stops, files, registry keys). The order of the rows for one method shows its check order:
// each row fails exactly one check that the rows before it passed.
#include <gtest/gtest.h>

#include <set>

#include "corvane/control/BlockCache.h"
#include "corvane/control/CorvaneCore.h"
#include "tests/corvane/control/FakeControlHost.h"

namespace corvane::test {
namespace {

using V = AutoValue;

// Bits that a row combines with |; Prepare turns them into control state or into answers of the
// fake host. Two groups mix here: status bits describe what the control believes about its
// sessions, while bits such as kPostFails, kDialogOk and kKeyFails decide how the host reacts once
// the method has passed its own checks.
enum Setup : unsigned {
  kNone = 0,
  kMonitor = 1u << 0,      // MonitorStatus 2
  kManaged = 1u << 1,      // ManagementStatus 2
  kVideo = 1u << 2,        // VideoStatus 2
  kAudio = 1u << 3,        // AudioStatus 2
  kAudioDevices = 1u << 4, // AudioEnabled 1
  kTalkPending = 1u << 5,  // TalkStatus 1
  kVideoPending = 1u << 6, // VideoStatus 1
  kRecording = 1u << 7,    // RecordStatus 2
  kFrame = 1u << 8,        // a frame has arrived
  kPostFails = 1u << 9,    // the session's post answers -10
  kNoThread = 1u << 10,    // the session's post answers -11
  kDialogOk = 1u << 11,    // dialogs answer OK with C:\x\chosen
  kGone = 1u << 12,        // the host releases the control while a dialog is open
  kMonitorPending = 1u << 13,
  kStartFails = 1u << 14,  // no session thread can be started
  kKeyFails = 1u << 15,    // the registry key cannot be written
  kValidBlock = 1u << 16,  // ManagementParams passes every check
  kAudioPending = 1u << 17,
};

// One call and its full expected outcome. The fields are filled by position in the braces of Rows,
// so their order here must not change without the table. An empty effects list is a check too: it
// demands that the call handed nothing on.
struct Row {
  const char* method;
  unsigned setup;
  std::vector<AutoValue> args;
  AutoValue result;
  // The order is that of EffectsOf, which groups by kind, so a row that expects both a post and a
  // file names the post first, whichever happened earlier.
  std::vector<std::string> effects;  // what the call handed on, in order
};

// Names the object carried by a message, with a leading space so that EffectsOf can append it
// directly. The null test must come first: a dynamic_cast of null gives null, so a message without
// an object would otherwise fall through to the last line and read as if it carried one.
std::string DescribeObject(const HeapObject* object) {
  if (!object) return "";
  if (auto* p = dynamic_cast<const PathObject*>(object)) return " path:" + p->path;
  if (auto* r = dynamic_cast<const SerialDataRecord*>(object)) return " serial:" + std::to_string(r->count);
  // Only the presence of the bytes is shown here; their content is compared in
  // StateAfterAcceptedCalls. The blocks below are likewise told apart by kind and not by content.
  if (dynamic_cast<const BytesObject*>(object)) return " bytes";
  if (dynamic_cast<const BlockObject<BlockKind::Management>*>(object)) return " block:ManagementParams";
  if (dynamic_cast<const BlockObject<BlockKind::Net2>*>(object)) return " block:Net2Params";
  if (dynamic_cast<const BlockObject<BlockKind::Mail2>*>(object)) return " block:Mail2Params";
  if (dynamic_cast<const BlockObject<BlockKind::WLan>*>(object)) return " block:WLanParams";
  if (dynamic_cast<const BlockObject<BlockKind::Ftp2>*>(object)) return " block:Ftp2Params";
  if (dynamic_cast<const BlockObject<BlockKind::Datetime>*>(object)) return " block:DatetimeParams";
  if (dynamic_cast<const BlockObject<BlockKind::OtherDevices>*>(object)) return " block:OtherDevicesParams";
  // An object of a type not listed above still shows up in the text, so a wrong or new type makes
  // the row fail instead of passing unnoticed.
  return " object";
}

// Flattens what the host recorded into lines that compare directly with Row::effects. The rows
// expect attempts as well as successes for session starts, files and keys: a start under
// kStartFails and a key under kKeyFails are still listed. A post that the session refuses is
// expected to leave no line.
std::vector<std::string> EffectsOf(const FakeControlHost& host) {
  std::vector<std::string> out;
  for (const std::string& s : host.sessionStarts) out.push_back("start " + s);
  for (const std::string& s : host.sessionStops) out.push_back("stop " + s);
  for (const Posted& p : host.posts) {
    std::string e = p.target + " " + std::to_string(p.message);
    // Zero parameters are left out, so a plain "monitor 1025" also states that both were zero,
    // while DecoderControl with 101 reads "monitor 1030 w=101".
    if (p.wParam) e += " w=" + std::to_string(p.wParam);
    if (p.lParam) e += " l=" + std::to_string(p.lParam);
    // The object of wParam comes before that of lParam: "monitor 1033 serial:0 bytes" means the
    // serial record travels in the first and the bytes in the second.
    out.push_back(e + DescribeObject(p.wObject.get()) + DescribeObject(p.lObject.get()));
  }
  for (const auto& f : host.writtenFiles) out.push_back("file " + f.first);
  for (const auto& k : host.folderKeys) out.push_back("key " + k.first + "=" + k.second);
  return out;
}

// Writes the state fields directly instead of making the calls that lead there, so a row can start
// from any combination, such as a pending video without a connected monitor. It must run on a
// fresh control and host, because it sets what the bits ask for and resets nothing else.
void Prepare(CorvaneCore& core, FakeControlHost& host, unsigned setup) {
  ControlState& s = core.State();
  if (setup & kMonitor) s.MonitorStatus = 2;
  // The pending bits are applied after their connected counterparts and write the same field, so
  // with both set the status ends as 1. A row should use one of the two.
  if (setup & kMonitorPending) s.MonitorStatus = 1;
  if (setup & kManaged) s.ManagementStatus = 2;
  if (setup & kVideo) s.VideoStatus = 2;
  if (setup & kVideoPending) s.VideoStatus = 1;
  if (setup & kAudio) s.AudioStatus = 2;
  if (setup & kAudioPending) s.AudioStatus = 1;
  // AudioEnabled is separate from AudioStatus: the talk methods ask for the former, while playing
  // and recording look at the latter.
  if (setup & kAudioDevices) s.AudioEnabled = 1;
  if (setup & kTalkPending) s.TalkStatus = 1;
  if (setup & kRecording) s.RecordStatus = 2;
  // The content does not matter to the table, only that a frame is there: Photo with kVideo alone
  // is refused, and with the frame it gets as far as the dialog.
  if (setup & kFrame) s.SetCurrentFrame("JPEG");
  if (setup & kPostFails) host.sessionPostResult = -10;
  // Shares its field with kPostFails, so -11 wins if both are set. The rows expect the session's
  // answer to come back as the method's own result.
  if (setup & kNoThread) host.sessionPostResult = -11;
  if (setup & kDialogOk) {
    host.saveDialogAnswer = true;
    host.dialogPath = "C:\\x\\chosen";
  }
  // Used together with kDialogOk: the dialog answers OK, yet the call must report -5 and hand
  // nothing on, because the control was released while the dialog was open.
  if (setup & kGone) host.windowGoesDuringDialog = true;
  if (setup & kStartFails) host.startSessionResult = -10;
  if (setup & kKeyFails) host.folderKeyWrites = false;
  // Fills the block by its raw fields and not through SetUserName or SetUserPri, since those
  // refuse while management is not connected. That lets a row pair a valid block with a missing
  // connection and see SetManagementParams fail on the state alone.
  if (setup & kValidBlock) {
    std::uint8_t* m = s.ManagementParams.bytes.data();
    // The index selects one entry of a repeated field; left at 0 it means the first user, whom the
    // getter rows read back with index 0.
    auto set = [&](const char* name, std::uint32_t v, int index = 0) {
      WriteFieldNumber(FieldOf(BlockKind::Management, name, index), m, v);
    };
    set("IP", 0xC0A8010A);
    set("Mask", 0xFFFFFF00);
    set("Gateway", 0xC0A80101);
    set("DNS", 0xC0A80101);
    set("CameraPort", 80);
    set("CommBaud", 9);
    set("UserPri", 2);
    WriteFieldText(FieldOf(BlockKind::Management, "UserName"), m, "admin");
  }
  // Set for each row, even with kNone. Photo2 and StartRecord2 accept paths under this folder
  // only, and StartRecord3 joins folder, default name and time into C:\Rec\cam_20091026101521.avi.
  s.RecordPath = "C:\\Rec";
  s.SetDefaultFileName("cam");
}

// One character over the limit for user names and passwords: SetUserName accepts 12 characters and
// refuses these 13. The two longer strings play the same part for the host and alias of the other
// devices.
const std::string k13(13, 'u');
const std::string k65(65, 'h');
const std::string k21(21, 'a');

// Builds the table. Limits are tested from both sides: SetSchedule accepts 6, 23 and 3, the last
// legal value of each index, and refuses 7, 24 and 4. When a limit in the control changes, both
// the accepted and the refused row have to move.
std::vector<Row> Rows() {
  // The code for a wrong state equals the host's answer under kNoThread, so UpgradeAppWare expects
  // the same value for a missing connection and for a missing session thread. The rows spell out
  // two further codes: -8 for a path that is refused or cannot be written, and -7 for a failed
  // registry write.
  const V ok = V::Short(0), wrong = V::Short(-11), bad = V::Short(-9), cancelled = V::Short(-5),
          postFailed = V::Short(-10);
  auto S = [](int v) { return V::Short(v); };
  auto T = [](const std::string& t) { return V::String(t); };
  // Valid arguments, so that only the state or the session start can fail. The port is negative
  // because a 16-bit signed value cannot hold ports above 32767: 65536 - 32688 = 32848, and such a
  // port must not be refused for its sign.
  const std::vector<AutoValue> cam = {T("192.168.1.10"), S(-32688), T("admin"), T("pw")};
  // Rows with two faults pin the order of the checks. SetCommDataByte with index 255 and no
  // connection expects -9, so the index is checked before the state; SetSchedule with day 7 and no
  // connection expects -11, so there the state comes first. Swapping two checks in the control
  // changes the code of such a row, although both versions refuse the call.
  std::vector<Row> rows = {
      {"MonitorConnect", kMonitorPending, cam, wrong, {}},
      {"MonitorConnect", kNone, {T("192.168.1.10"), S(80), T(k13), T("")}, bad, {}},
      {"MonitorConnect", kNone, {T("192.168.1.10"), S(80), T("admin"), T(k13)}, bad, {}},
      {"MonitorConnect", kNone, {T("no.such.host"), S(80), T("admin"), T("")}, bad, {}},
      {"MonitorConnect", kStartFails, cam, postFailed, {"start monitor:admin"}},
      {"MonitorConnect", kNone, cam, ok, {"start monitor:admin"}},
      {"MonitorDisconnect", kNone, {}, wrong, {}},
      {"MonitorDisconnect", kMonitorPending, {}, ok, {"stop monitor"}},
      {"ManagementConnect", kManaged, cam, wrong, {}},
      {"ManagementConnect", kNone, {T("camera.local"), S(80), T(k13), T("")}, bad, {}},
      {"ManagementConnect", kNone, {T("camera.local"), S(80), T(""), T(k13)}, bad, {}},
      {"ManagementConnect", kNone, {T(""), S(80), T(""), T("")}, bad, {}},
      {"ManagementConnect", kStartFails, cam, postFailed, {"start management:admin"}},
      {"ManagementConnect", kNone, {T("camera.local"), S(80), T("admin"), T("pw")}, ok, {"start management:admin"}},
      {"ManagementDisconnect", kNone, {}, wrong, {}},
      {"ManagementDisconnect", kManaged, {}, ok, {"stop management"}},
      {"PlayVideo", kVideoPending, {}, wrong, {}},
      {"PlayVideo", kMonitor | kVideoPending, {}, wrong, {}},
      {"PlayVideo", kMonitor | kPostFails, {}, postFailed, {}},
      {"PlayVideo", kMonitor, {}, ok, {"monitor 1025"}},
      {"StopVideo", kVideoPending, {}, wrong, {}},
      {"StopVideo", kMonitor, {}, wrong, {}},
      {"StopVideo", kMonitor | kVideoPending, {}, ok, {"monitor 1026"}},
      {"PlayAudio", kAudioPending, {}, wrong, {}},
      {"PlayAudio", kMonitor | kAudio, {}, wrong, {}},
      {"PlayAudio", kMonitor, {}, ok, {"monitor 1031"}},
      {"StopAudio", kAudio, {}, wrong, {}},
      {"StopAudio", kMonitor, {}, wrong, {}},
      {"StopAudio", kMonitor | kAudio, {}, ok, {"monitor 1032"}},
      {"StartRecord", kRecording | kVideo, {}, wrong, {}},
      {"StartRecord", kNone, {}, wrong, {}},
      {"StartRecord", kAudio, {}, cancelled, {}},
      {"StartRecord", kVideo | kDialogOk | kGone, {}, cancelled, {}},
      {"StartRecord", kVideo | kDialogOk, {}, ok, {"media 1042 path:C:\\x\\chosen"}},
      {"StopRecord", kNone, {}, wrong, {}},
      {"StopRecord", kRecording, {}, ok, {"media 1043"}},
      {"Photo", kFrame, {}, wrong, {}},
      {"Photo", kVideo, {}, wrong, {}},
      {"Photo", kVideo | kFrame, {}, cancelled, {}},
      {"Photo", kVideo | kFrame | kDialogOk | kGone, {}, cancelled, {}},
      {"Photo", kVideo | kFrame | kDialogOk, {}, ok, {"file C:\\x\\chosen"}},
      {"DecoderControl", kNone, {S(102)}, wrong, {}},
      {"DecoderControl", kMonitor, {S(102)}, bad, {}},
      {"DecoderControl", kMonitor, {S(-1)}, bad, {}},
      {"DecoderControl", kMonitor, {S(101)}, ok, {"monitor 1030 w=101"}},
      {"UpgradeSysWare", kDialogOk, {}, wrong, {}},
      {"UpgradeSysWare", kManaged, {}, cancelled, {}},
      {"UpgradeSysWare", kManaged | kDialogOk | kGone, {}, cancelled, {}},
      {"UpgradeSysWare", kManaged | kDialogOk | kPostFails, {}, postFailed, {}},
      {"UpgradeSysWare", kManaged | kDialogOk, {}, ok, {"management 1029 path:C:\\x\\chosen"}},
      {"UpgradeAppWare", kDialogOk, {}, wrong, {}},
      {"UpgradeAppWare", kManaged, {}, cancelled, {}},
      {"UpgradeAppWare", kManaged | kDialogOk | kNoThread, {}, wrong, {}},
      {"UpgradeAppWare", kManaged | kDialogOk, {}, ok, {"management 1030 path:C:\\x\\chosen"}},
      {"RebootCamera", kNone, {}, wrong, {}},
      {"RebootCamera", kManaged | kPostFails, {}, postFailed, {}},
      {"RebootCamera", kManaged, {}, ok, {"management 1031"}},
      {"SetDefaultConfig", kNone, {}, wrong, {}},
      {"SetDefaultConfig", kManaged, {}, ok, {"management 1032"}},
      {"GetManagementParams", kNone, {}, wrong, {}},
      {"GetManagementParams", kManaged | kNoThread, {}, wrong, {}},
      {"GetManagementParams", kManaged, {}, ok, {"management 1025"}},
      {"SetManagementParams", kValidBlock, {}, wrong, {}},
      {"SetManagementParams", kManaged, {}, bad, {}},
      {"SetManagementParams", kManaged | kValidBlock | kPostFails, {}, postFailed, {}},
      {"SetManagementParams", kManaged | kValidBlock, {}, ok, {"management 1026 block:ManagementParams"}},
      {"GetUserName", kManaged | kValidBlock, {S(8)}, T(""), {}},
      {"GetUserName", kValidBlock, {S(0)}, T("admin"), {}},
      {"GetUserPwd", kValidBlock, {S(-1)}, T(""), {}},
      {"GetUserPwd", kValidBlock, {S(0)}, T(""), {}},
      {"GetUserPri", kValidBlock, {S(8)}, S(0), {}},
      {"GetUserPri", kValidBlock, {S(0)}, S(2), {}},
      {"SetUserPri", kNone, {S(8), S(1)}, bad, {}},
      {"SetUserPri", kNone, {S(0), S(3)}, bad, {}},
      {"SetUserPri", kNone, {S(0), S(1)}, wrong, {}},
      {"SetUserPri", kManaged, {S(7), S(2)}, ok, {}},
      {"SetUserName", kNone, {S(8), T("a")}, bad, {}},
      {"SetUserName", kNone, {S(0), T(k13)}, bad, {}},
      {"SetUserName", kNone, {S(0), T("a")}, wrong, {}},
      {"SetUserName", kManaged, {S(0), T(std::string(12, 'a'))}, ok, {}},
      {"SetUserPwd", kNone, {S(-1), T("a")}, bad, {}},
      {"SetUserPwd", kNone, {S(0), T(k13)}, bad, {}},
      {"SetUserPwd", kNone, {S(0), T("a")}, wrong, {}},
      {"SetUserPwd", kManaged, {S(7), T("")}, ok, {}},
      {"GetSelfDecoderCommandByte", kNone, {S(94), S(0)}, S(0), {}},
      {"GetSelfDecoderCommandByte", kNone, {S(0), S(20)}, S(0), {}},
      {"GetSelfDecoderCommandByte", kNone, {S(93), S(19)}, S(0), {}},
      {"SetSelfDecoderCommandByte", kNone, {S(94), S(0), S(1)}, bad, {}},
      {"SetSelfDecoderCommandByte", kNone, {S(0), S(20), S(1)}, bad, {}},
      {"SetSelfDecoderCommandByte", kNone, {S(0), S(0), S(256)}, bad, {}},
      {"SetSelfDecoderCommandByte", kNone, {S(0), S(0), S(-1)}, bad, {}},
      {"SetSelfDecoderCommandByte", kNone, {S(0), S(0), S(1)}, wrong, {}},
      {"SetSelfDecoderCommandByte", kManaged, {S(93), S(19), S(255)}, ok, {}},
      {"StopSetMotionRect", kNone, {}, ok, {}},
      {"StopSetMotionRect", kManaged | kMonitor, {}, ok, {}},
      {"StartSetMotionRect", kNone, {}, ok, {}},
      {"StartSetMotionRect", kManaged | kMonitor, {}, ok, {}},
      {"SetCommDataByte", kNone, {S(255), S(1)}, bad, {}},
      {"SetCommDataByte", kNone, {S(-1), S(1)}, bad, {}},
      {"SetCommDataByte", kNone, {S(0), S(1)}, wrong, {}},
      {"SetCommDataByte", kMonitor, {S(254), S(1)}, ok, {}},
      {"WriteCommData", kNone, {V::Long(9600)}, wrong, {}},
      {"WriteCommData", kMonitor | kPostFails, {V::Long(9600)}, postFailed, {}},
      {"WriteCommData", kMonitor, {V::Long(9600)}, ok, {"monitor 1033 serial:0 bytes"}},
      {"Photo2", kFrame, {T("C:\\Rec\\a.jpg")}, wrong, {}},
      {"Photo2", kVideo, {T("C:\\Rec\\a.jpg")}, wrong, {}},
      {"Photo2", kVideo | kFrame, {T("C:\\Rec\\missing\\a.jpg")}, V::Short(-8), {"file C:\\Rec\\missing\\a.jpg"}},
      {"Photo2", kVideo | kFrame, {T("C:\\a.jpg")}, V::Short(-8), {}},  // outside the recording folders
      {"Photo2", kVideo | kFrame, {T("C:\\Rec\\..\\a.jpg")}, V::Short(-8), {}},
      {"Photo2", kVideo | kFrame, {T("C:\\Rec\\a.jpg")}, ok, {"file C:\\Rec\\a.jpg"}},
      {"StartRecord2", kRecording | kAudio, {T("C:\\Rec\\r.avi")}, wrong, {}},
      {"StartRecord2", kNone, {T("C:\\Rec\\r.avi")}, wrong, {}},
      {"StartRecord2", kAudio, {T("C:\\r.avi")}, V::Short(-8), {}},  // outside the recording folders
      {"StartRecord2", kAudio, {T("C:\\Rec\\r.avi")}, ok, {"media 1042 path:C:\\Rec\\r.avi"}},
      {"GetNet2Params", kNone, {}, wrong, {}},
      {"GetNet2Params", kManaged, {}, ok, {"management 1035"}},
      {"SetNet2Params", kNone, {}, wrong, {}},
      {"SetNet2Params", kManaged | kPostFails, {}, postFailed, {}},
      {"SetNet2Params", kManaged, {}, ok, {"management 1036 block:Net2Params"}},
      {"RestartDynDns", kNone, {}, wrong, {}},
      {"RestartDynDns", kManaged, {}, ok, {"management 1041"}},
      {"GetDDNSStatus", kNone, {}, wrong, {}},
      {"GetDDNSStatus", kManaged, {}, ok, {"management 1042"}},
      {"SetFocus", kNone, {V::Long(1)}, V::Void(), {}},
      {"SearchCameras", kNone, {}, ok, {}},
      {"GetMail2Params", kNone, {}, wrong, {}},
      {"GetMail2Params", kManaged, {}, ok, {"management 1043"}},
      {"SetMail2Params", kNone, {}, wrong, {}},
      {"SetMail2Params", kManaged, {}, ok, {"management 1044 block:Mail2Params"}},
      {"GetWLanParams", kNone, {}, wrong, {}},
      {"GetWLanParams", kManaged, {}, ok, {"management 1045"}},
      {"SetWLanParams", kNone, {}, wrong, {}},
      {"SetWLanParams", kManaged, {}, ok, {"management 1046 block:WLanParams"}},
      {"GetFtp2Params", kNone, {}, wrong, {}},
      {"GetFtp2Params", kManaged, {}, ok, {"management 1047"}},
      {"SetFtp2Params", kNone, {}, wrong, {}},
      {"SetFtp2Params", kManaged, {}, ok, {"management 1048 block:Ftp2Params"}},
      {"GetDatetimeParams", kNone, {}, wrong, {}},
      {"GetDatetimeParams", kManaged, {}, ok, {"management 1049"}},
      {"SetDatetimeParams", kNone, {}, wrong, {}},
      {"SetDatetimeParams", kManaged, {}, ok, {"management 1050 block:DatetimeParams"}},
      {"GetUPNPStatus", kNone, {}, wrong, {}},
      {"GetUPNPStatus", kManaged, {}, ok, {"management 1051"}},
      {"GetOtherDevicesParams", kNone, {}, wrong, {}},
      {"GetOtherDevicesParams", kManaged, {}, ok, {"management 1052"}},
      {"SetOtherDevicesParams", kNone, {}, wrong, {}},
      {"SetOtherDevicesParams", kManaged | kPostFails, {}, postFailed, {}},
      {"SetOtherDevicesParams", kManaged, {}, ok, {"management 1053 block:OtherDevicesParams"}},
      {"StartTalk", kMonitor, {}, wrong, {}},
      {"StartTalk", kAudioDevices, {}, wrong, {}},
      {"StartTalk", kAudioDevices | kMonitor | kTalkPending, {}, wrong, {}},
      {"StartTalk", kAudioDevices | kMonitor, {}, ok, {"monitor 1039"}},
      {"StopTalk", kMonitor | kTalkPending, {}, wrong, {}},
      {"StopTalk", kAudioDevices | kTalkPending, {}, wrong, {}},
      {"StopTalk", kAudioDevices | kMonitor, {}, wrong, {}},
      {"StopTalk", kAudioDevices | kMonitor | kTalkPending, {}, ok, {"monitor 1040"}},
      {"GetRecordPath", kNone, {}, T("C:\\Rec"), {}},
      {"GetAlarmRecordPath", kNone, {}, T(""), {}},
      {"StartRecord3", kRecording | kVideo, {}, wrong, {}},
      {"StartRecord3", kNone, {}, wrong, {}},
      {"StartRecord3", kAudio, {}, ok, {"media 1042 path:C:\\Rec\\cam_20091026101521.avi"}},
      {"SetRecordPath", kNone, {}, cancelled, {}},
      {"SetRecordPath", kDialogOk | kGone, {}, cancelled, {}},
      {"SetRecordPath", kDialogOk | kKeyFails, {}, V::Short(-7), {"key RecordPath=C:\\x\\chosen"}},
      {"SetRecordPath", kDialogOk, {}, ok, {"key RecordPath=C:\\x\\chosen"}},
      {"SetAlarmRecordPath", kNone, {}, cancelled, {}},
      {"SetAlarmRecordPath", kDialogOk | kGone, {}, cancelled, {}},
      {"SetAlarmRecordPath", kDialogOk, {}, ok, {"key AlarmRecordPath=C:\\x\\chosen"}},
      {"GetSchedule", kNone, {S(7), S(0), S(0)}, V::Bool(false), {}},
      {"GetSchedule", kNone, {S(0), S(24), S(0)}, V::Bool(false), {}},
      {"GetSchedule", kNone, {S(0), S(0), S(-1)}, V::Bool(false), {}},
      {"GetSchedule", kNone, {S(6), S(23), S(3)}, V::Bool(false), {}},
      {"SetSchedule", kNone, {S(7), S(0), S(0), V::Bool(true)}, wrong, {}},
      {"SetSchedule", kManaged, {S(7), S(0), S(0), V::Bool(true)}, bad, {}},
      {"SetSchedule", kManaged, {S(0), S(24), S(0), V::Bool(true)}, bad, {}},
      {"SetSchedule", kManaged, {S(0), S(0), S(4), V::Bool(true)}, bad, {}},
      {"SetSchedule", kManaged, {S(6), S(23), S(3), V::Bool(true)}, ok, {}},
  };
  // The other-devices table: getters never fail; setters check the state, then the index, then
  // the text length.
  struct Device {
    const char* get;
    const char* set;
    AutoValue value;
    // Void means the field has no length limit to test; the loop below then leaves that row out.
    AutoValue tooLong;  // Void for the number fields
    // What the getter returns for an index out of range, and equally for a valid entry that was
    // never set, so a caller cannot tell the two apart.
    AutoValue empty;
  };
  // These methods take the indices 0 to 8, one more than the user methods, whose last index is 7.
  const Device devices[] = {
      {"GetOtherDeviceMsid", "SetOtherDeviceMsid", T("m"), T(k13), T("")},
      {"GetOtherDeviceAlias", "SetOtherDeviceAlias", T("a"), T(k21), T("")},
      {"GetOtherDeviceHost", "SetOtherDeviceHost", T("h"), T(k65), T("")},
      {"GetOtherDevicePort", "SetOtherDevicePort", S(80), V::Void(), S(0)},
      {"GetOtherDeviceUser", "SetOtherDeviceUser", T("u"), T(k13), T("")},
      {"GetOtherDevicePwd", "SetOtherDevicePwd", T("p"), T(k13), T("")},
      {"GetOtherDeviceMode", "SetOtherDeviceMode", S(1), V::Void(), S(0)},
  };
  // Gives eight rows for a text field and seven for a number field.
  for (const Device& d : devices) {
    rows.push_back({d.get, kManaged, {S(9)}, d.empty, {}});
    // The getters are called without a connection here: they read the control's own copy and need
    // no session.
    rows.push_back({d.get, kNone, {S(-1)}, d.empty, {}});
    rows.push_back({d.get, kNone, {S(8)}, d.empty, {}});
    // Index 9 is out of range as well, but the missing connection must be reported first. The next
    // row repeats the same arguments with a connection and gets the index error.
    rows.push_back({d.set, kNone, {S(9), d.value}, wrong, {}});
    rows.push_back({d.set, kManaged, {S(9), d.value}, bad, {}});
    rows.push_back({d.set, kManaged, {S(-1), d.value}, bad, {}});
    // Index 8 is valid, which leaves the length as the only fault.
    if (d.tooLong.type != AutoType::Void) rows.push_back({d.set, kManaged, {S(8), d.tooLong}, bad, {}});
    // Success hands nothing on: the setter changes the control's block only, and
    // SetOtherDevicesParams is the call that posts it to the session.
    rows.push_back({d.set, kManaged, {S(8), d.value}, ok, {}});
  }
  return rows;
}

// Runs each row against a control of its own, so no row depends on what an earlier one left
// behind. The ASSERT lines end the whole test, since they catch errors in the table itself; the
// EXPECT lines let the remaining rows run.
TEST(MethodCheckOrder, EveryMethodAgainstStateAndArguments) {
  std::set<int> covered;
  for (const Row& row : Rows()) {
    // Puts the row into each failure message. The setup is printed in hex so that its bits can be
    // read off: PlayVideo with kMonitor and kVideoPending shows 0x41.
    SCOPED_TRACE(::testing::Message() << row.method << " setup 0x" << std::hex << row.setup);
    const MemberInfo* m = FindMemberByName(row.method);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->kind, MemberKind::Method);
    // Catches a row with too few or too many arguments before the call, where it could be mistaken
    // for a refusal by the method.
    ASSERT_EQ(static_cast<int>(row.args.size()), m->paramCount);
    covered.insert(m->dispid);
    // The control keeps working with this host, so the host is declared first and is destroyed
    // after it.
    FakeControlHost host;
    CorvaneCore core(host);
    Prepare(core, host, row.setup);
    AutoValue result;
    // Two layers of result: Invoke answers Ok whenever the call itself was well formed, and a
    // refusal by the method arrives as a code in result.
    ASSERT_EQ(core.Invoke(*m, false, row.args, result), InvokeStatus::Ok);
    EXPECT_EQ(result, row.result) << "result " << result.number << " '" << result.text << "'";
    EXPECT_EQ(EffectsOf(host), row.effects);
  }
  // All 72 dispatch ids need at least one row. A method with an id above 172 is only demanded here
  // once the upper bound is raised.
  for (int dispid = 101; dispid <= 172; ++dispid) EXPECT_TRUE(covered.count(dispid)) << FindMember(dispid)->name;
}

// What a successful call leaves in the control, for the calls whose effect is a change of state.
TEST(MethodCheckOrder, StateAfterAcceptedCalls) {
  // One control serves the whole test and each step builds on the state left by the one before, so
  // the steps cannot be reordered freely.
  FakeControlHost host;
  CorvaneCore core(host);
  AutoValue r;
  // Checks only that the call was accepted as a call; the method's own code is returned. The name
  // has to exist, as the lookup is dereferenced at once.
  auto call = [&](const char* name, std::vector<AutoValue> args) {
    EXPECT_EQ(core.Invoke(*FindMemberByName(name), false, args, r), InvokeStatus::Ok);
    return r;
  };
  // The port's 16-bit pattern goes to the session in network order: -32688 is port 32848.
  call("ManagementConnect", {V::String("192.168.1.10"), V::Short(-32688), V::String("a"), V::String("")});
  ASSERT_EQ(host.sessionEndpoints.size(), 1u);
  // The octets 192, 168, 1, 10 lie in memory as C0 A8 01 0A, which a little-endian machine reads
  // as 0x0A01A8C0.
  EXPECT_EQ(host.sessionEndpoints[0].first, 0x0A01A8C0u);
  const std::uint16_t port = host.sessionEndpoints[0].second;
  // Looks at the bytes in memory, because the order on the wire is what counts: 32848 is 0x8050,
  // so 0x80 must come first.
  const auto* portBytes = reinterpret_cast<const std::uint8_t*>(&port);
  EXPECT_EQ(portBytes[0], 0x80);
  EXPECT_EQ(portBytes[1], 0x50);
  // An accepted connect moves the status to 1, pending, at once. The value 2 that the other
  // methods ask for is set by hand below, as no real session reports back here.
  EXPECT_EQ(core.State().ManagementStatus, 1);
  // Disconnect leaves the status to the session's end message.
  core.State().ManagementStatus = 2;
  call("ManagementDisconnect", {});
  EXPECT_EQ(core.State().ManagementStatus, 2);

  // SetCommDataByte and WriteCommData both refuse without a connected monitor.
  core.State().MonitorStatus = 2;
  // Only the low byte is kept, so 0x107 is stored as 7. SetSelfDecoderCommandByte differs: it
  // refuses values above 255.
  call("SetCommDataByte", {V::Short(3), V::Short(0x107)});
  // The count is the index written plus one, so writing index 3 alone makes four bytes, the first
  // three of them zero.
  EXPECT_EQ(core.State().CommByteCount, 4u);
  call("WriteCommData", {V::Long(9600)});
  auto* bytes = dynamic_cast<BytesObject*>(host.posts.back().lObject.get());
  ASSERT_NE(bytes, nullptr);
  // The explicit length is needed: without it the string would end at its first zero byte.
  EXPECT_EQ(bytes->bytes, std::string("\0\0\0\x07", 4));
  // The count started over: the next message carries none of the old bytes.
  call("SetCommDataByte", {V::Short(4), V::Short(9)});
  call("WriteCommData", {V::Long(9600)});
  bytes = dynamic_cast<BytesObject*>(host.posts.back().lObject.get());
  ASSERT_NE(bytes, nullptr);
  // Byte 3 is zero again and not the 7 sent before, which shows that the buffer was cleared along
  // with the count.
  EXPECT_EQ(bytes->bytes, std::string("\0\0\0\0\x09", 5));

  call("SetFocus", {V::Long(1)});
  EXPECT_EQ(core.State().HasFocus, 1);
  // The host counts from its creation, so this also says that none of the earlier calls asked for
  // a repaint.
  EXPECT_EQ(host.repaints, 1);
}

// A refused folder choice keeps the old folder; an accepted one is stored after the key.
TEST(MethodCheckOrder, RecordFoldersChangeOnlyAfterTheRegistryWrite) {
  FakeControlHost host;
  CorvaneCore core(host);
  core.State().RecordPath = "C:\\Old";
  AutoValue r;
  const MemberInfo& set = *FindMemberByName("SetRecordPath");
  const MemberInfo& get = *FindMemberByName("GetRecordPath");
  host.saveDialogAnswer = true;
  host.dialogPath = "C:\\";
  // The dialog still answers OK, so the registry write is the only step that fails.
  host.folderKeyWrites = false;
  core.Invoke(set, false, {}, r);
  core.Invoke(get, false, {}, r);
  // Read back through the getter, which shows what a host would see: the folder in the control
  // must not run ahead of the registry.
  EXPECT_EQ(r, V::String("C:\\Old"));
  host.folderKeyWrites = true;
  core.Invoke(set, false, {}, r);
  core.Invoke(get, false, {}, r);
  EXPECT_EQ(r, V::String("C:\\"));
  // A drive root gives two backslashes before the file name; the media thread gets the path
  // resolved.
  core.State().AudioStatus = 2;
  // Takes no path argument, so the file lands in the folder just stored. Recording needs playing
  // audio or video, hence the status set above.
  core.Invoke(*FindMemberByName("StartRecord3"), false, {}, r);
  ASSERT_FALSE(host.resolvedPaths.empty());
  // Four characters, C, a colon and two backslashes: the root's own and the separator added before
  // the name. This is the path as it went into the resolver.
  EXPECT_EQ(host.resolvedPaths.front().substr(0, 4), "C:\\\\");
  // The resolved path has a single backslash. No default name was set in this test, so the file
  // name starts with the underscore that precedes the time, and 2 is the first digit of the year.
  EXPECT_EQ(dynamic_cast<PathObject*>(host.posts.back().wObject.get())->path.substr(0, 5), "C:\\_2");
}

}  // namespace
}  // namespace corvane::test
