// A host drives the control end to end against the simulated camera's management side, as a page's
// script would: the container sites and shows the control, then calls members by name and waits
// for the events it sinks. The camera (simulators/camera, started by management_e2e.sh) records
// every packet it takes, so the bytes of each set are checked at offsets written out here, and a
// new fetch must read the changes back. Reboot and default configuration reach the camera, a
// multi-megabyte firmware file arrives byte for byte, and a camera that resets in the middle of
// an upload ends it with a socket error and no hang.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "corvane/control/CorvaneIds.h"
#include "tests/corvane/control/OcxModule.h"
#include "tests/corvane/control/SimulatorEnvironment.h"
#include "tests/corvane/control/TestContainer.h"

namespace corvane::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Two digits make one byte, so "0a4B" gives 0x0A, 0x4B; a lone last digit is dropped. std::stoi
// throws on a pair that does not begin with a hex digit, so a "part ..." line of the record cannot
// be decoded here.
Bytes FromHex(const std::string& hex) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// A file that does not exist or cannot be opened gives empty Bytes, which the firmware test uses
// to wait for the camera's saved copy.
Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The camera's record: "recv <command> <hex>", "sent <command> <hex>", "recv <command> part ...".
struct RecordLine {
  std::string direction;
  int command;
  std::string rest;
};
// Reads the whole file anew on each call, because the camera goes on writing it while a test runs.
// A result is a snapshot: call again to see later packets.
std::vector<RecordLine> CameraRecord(const std::string& path) {
  std::vector<RecordLine> lines;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    RecordLine r{};
    words >> r.direction >> r.command;
    std::getline(words, r.rest);
    // Reading the command stops before the space that follows it. Left in place, that space would
    // shift every hex pair by one character.
    if (!r.rest.empty() && r.rest[0] == ' ') r.rest.erase(0, 1);
    lines.push_back(r);
  }
  return lines;
}
// The payload of the last line with this direction and command; empty when there is none.
Bytes LastPayload(const std::vector<RecordLine>& record, const char* direction, int command) {
  // Searches from the end, since the same command may have been recorded several times and the
  // tests want the newest.
  for (auto it = record.rbegin(); it != record.rend(); ++it)
    if (it->direction == direction && it->command == command) return FromHex(it->rest);
  return {};
}
// The record is not emptied between tests, so a test that looks for a new packet takes this count
// first and waits for one more.
int CountOf(const std::vector<RecordLine>& record, const char* direction, int command) {
  int n = 0;
  for (const RecordLine& r : record) n += r.direction == direction && r.command == command;
  return n;
}

// A text field of `width` bytes: the text, then zeros.
Bytes Field(const std::string& text, std::size_t width) {
  // The text must not be longer than the width: the copy is bounded by the text alone. Field("op",
  // 13) gives two letters and eleven zeros, so a comparison also checks that the rest of the field
  // is zero.
  Bytes b(width, 0);
  std::memcpy(b.data(), text.data(), text.size());
  return b;
}
// Overwrites bytes in place and never grows the block. When the range does not fit, ASSERT_LE
// leaves only this function: the failure is recorded and the calling test runs on with the block
// unchanged.
void Place(Bytes& block, std::size_t offset, const Bytes& bytes) {
  ASSERT_LE(offset + bytes.size(), block.size());
  std::copy(bytes.begin(), bytes.end(), block.begin() + static_cast<std::ptrdiff_t>(offset));
}

// Answers the next file dialog of this thread from a timer on the host thread (the dialog's modal
// loop runs it): with a file name and OK, or after letting the host deactivate the control first.
struct DialogScript {
  std::wstring file;
  // Runs inside the dialog's modal loop, while the control's upgrade method is still on the stack;
  // empty when the test needs nothing done there.
  std::function<void()> beforeAnswer;
  // Set by AnswerDialog before it does anything else to the dialog, and checked by Upgrade to
  // prove that a dialog did open.
  bool answered = false;
};
// A timer procedure gets no pointer of the caller's, so the script reaches it through this global.
// It points at a local of Upgrade and is null outside that call.
DialogScript* g_dialog = nullptr;

// #32770 is the window class of the standard Windows dialogs. Returning FALSE ends the enumeration
// at the first visible one; the caller's handle stays null when there is none.
BOOL CALLBACK FindDialog(HWND window, LPARAM found) {
  wchar_t name[16] = {};
  GetClassNameW(window, name, 16);
  if (std::wcscmp(name, L"#32770") == 0 && IsWindowVisible(window)) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

// Fires every 50 ms until the dialog can be seen, then answers once.
void CALLBACK AnswerDialog(HWND, UINT, UINT_PTR timer, DWORD) {
  if (!g_dialog || g_dialog->answered) return;
  HWND dialog = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&dialog));
  // The dialog is not up yet: the timer is left running and the next tick looks again.
  if (!dialog) return;
  // Marked and the timer stopped before beforeAnswer runs: that call may dispatch messages, and
  // another tick would otherwise answer the same dialog a second time.
  g_dialog->answered = true;
  KillTimer(nullptr, timer);
  if (g_dialog->beforeAnswer) g_dialog->beforeAnswer();
  // The file name box: a combo box in the explorer-style dialog, an edit in the older one.
  HWND name = GetDlgItem(dialog, 0x47C);
  if (!name) name = GetDlgItem(dialog, 0x480);
  SetWindowTextW(name, g_dialog->file.c_str());
  // Posted, not sent, so that this procedure returns first and the dialog's own loop then handles
  // OK as if the button had been clicked.
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

// Each test gets a new container and control, so event counts start at zero, while the simulated
// camera keeps its settings and its record from one test to the next.
// ReadsEveryBlockChangesEachAndReadsTheChangesBack needs a camera that still has its first
// settings.
class ManagementEndToEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    OleInitialize(nullptr);
    ASSERT_EQ(RegisterOcx(), S_OK);
  }
  void SetUp() override {
    // The control takes ports as 16-bit signed values; one above 32767 turns negative with the
    // same bits, so 40000 becomes -25536. Text without a number gives 0, which the check below
    // reports.
    port = static_cast<short>(std::atoi(Env("CORVANE_SIM_PORT").c_str()));
    resetPort = static_cast<short>(std::atoi(Env("CORVANE_SIM_RESET_PORT").c_str()));
    record = WinPath(Env("CORVANE_SIM_RECORD"));
    uploads = WinPath(Env("CORVANE_SIM_UPLOADS"));
    ASSERT_NE(port, 0) << "run through management_e2e.sh, which starts the simulated cameras";
    ASSERT_EQ(container.Create(L"CORVANE.CorvaneCtrl.1", kDiidDCorvaneEvents), S_OK);
    ASSERT_NE(container.ControlWindow(), nullptr);
    ShowWindow(container.HostWindow(), SW_SHOW);
  }

  // Returns -999 when the result is no VT_I2, so that a member answering with another type fails
  // the caller's comparison instead of passing as 0.
  short Call(const wchar_t* name, std::vector<VARIANT> args = {}) {
    VARIANT result;
    EXPECT_EQ(container.Call(name, std::move(args), &result), S_OK) << Narrow(name);
    return V_VT(&result) == VT_I2 ? V_I2(&result) : -999;
  }
  // "?" stands for a result that is no string, to keep it apart from the empty text an unset field
  // returns. The text is copied before VariantClear frees the BSTR.
  std::wstring CallText(const wchar_t* name, std::vector<VARIANT> args) {
    VARIANT result;
    EXPECT_EQ(container.Call(name, std::move(args), &result), S_OK) << Narrow(name);
    std::wstring text = V_VT(&result) == VT_BSTR ? std::wstring(V_BSTR(&result), SysStringLen(V_BSTR(&result))) : L"?";
    VariantClear(&result);
    return text;
  }
  // Converts whatever numeric type the member returns to a long; a Boolean true comes out as -1,
  // which is why the schedule checks expect -1.
  long CallNumber(const wchar_t* name, std::vector<VARIANT> args) {
    VARIANT result;
    EXPECT_EQ(container.Call(name, std::move(args), &result), S_OK) << Narrow(name);
    VARIANT n;
    VariantInit(&n);
    VariantChangeType(&n, &result, 0, VT_I4);
    VariantClear(&result);
    return V_I4(&n);
  }
  // Takes over the value and frees it after the call, so a TextArg can be passed straight in and
  // must not be used again.
  void Put(const wchar_t* name, VARIANT value) {
    EXPECT_EQ(container.Put(name, value), S_OK) << Narrow(name);
    VariantClear(&value);
  }
  // Keeps the low byte of each character, enough for the ASCII member and event names in failure
  // messages.
  static std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

  // Counts from the container's creation, not from the last wait: to await a further event, ask
  // WaitFor for one more than were there before.
  std::size_t Count(const wchar_t* event) {
    std::size_t n = 0;
    for (const std::wstring& name : container.EventNames()) n += name == event;
    return n;
  }
  // Pumps the host thread until `event` has been fired `count` times in all.
  bool WaitFor(const wchar_t* event, std::size_t count = 1, DWORD timeoutMs = 10000) {
    return TestContainer::PumpUntil([&] { return Count(event) >= count; }, timeoutMs);
  }
  // Relies on EventNames and Events having the same order. An event that was never fired gives no
  // arguments, which fails a comparison with expected ones.
  std::vector<std::wstring> LastArgs(const wchar_t* event) {
    const auto names = container.EventNames();
    for (std::size_t i = names.size(); i-- > 0;)
      if (names[i] == event) return container.Events()[i].args;
    return {};
  }

  // ManagementConnect and the seven blocks fetched after the login.
  void Connect(short cameraPort) {
    // Both counts are taken before the call, so a second Connect in one test waits for its own
    // events and not for those of the earlier session. The other-devices table is the last block
    // awaited; the first test checks that the other six have been reported by then.
    const std::size_t before = Count(L"OnOtherDevicesParamsChanged");
    const std::size_t results = Count(L"OnManagementConnectResult");
    ASSERT_EQ(Call(L"ManagementConnect", {TextArg(L"127.0.0.1"), ShortArg(cameraPort), TextArg(L"admin"), TextArg(L"pw")}), 0);
    ASSERT_TRUE(WaitFor(L"OnManagementConnectResult", results + 1));
    ASSERT_EQ(LastArgs(L"OnManagementConnectResult"), std::vector<std::wstring>{L"s:0"});
    ASSERT_EQ(container.GetNumber(L"ManagementStatus"), 2);
    ASSERT_TRUE(WaitFor(L"OnOtherDevicesParamsChanged", before + 1));
  }

  // Waits until the camera has recorded `count` lines of this direction and command.
  bool CameraHas(const char* direction, int command, int count = 1) {
    // Polls the file, since a method's return says nothing about when the camera takes the packet.
    return TestContainer::PumpUntil([&] { return CountOf(CameraRecord(record), direction, command) >= count; }, 10000);
  }

  // Runs an upgrade method with its open dialog answered; returns the method's result.
  short Upgrade(const wchar_t* method, const std::wstring& file, std::function<void()> beforeAnswer = {}) {
    // The timer must be set before the call, because the method does not return while its dialog
    // is open; the dialog's message loop is what runs AnswerDialog.
    DialogScript script{file, std::move(beforeAnswer)};
    g_dialog = &script;
    SetTimer(nullptr, 0, 50, AnswerDialog);
    const short result = Call(method);
    // The script is about to go out of scope; a late tick finds null here and does nothing.
    g_dialog = nullptr;
    EXPECT_TRUE(script.answered) << Narrow(method);
    return result;
  }

  // A file of `size` bytes in the Windows temp folder.
  static std::wstring MakeFirmware(const wchar_t* name, std::size_t size, Bytes& content) {
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    const std::wstring path = std::wstring(folder) + name;
    content.resize(size);
    // A linear congruential generator seeded with the size: the same size gives the same bytes,
    // and they vary enough for a lost, repeated or swapped piece to show. The top byte is taken
    // because the low bits of such a generator repeat after short periods.
    std::uint32_t x = static_cast<std::uint32_t>(size);
    for (auto& b : content) {
      x = x * 1664525u + 1013904223u;
      b = static_cast<std::uint8_t>(x >> 24);
    }
    HANDLE out = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(out, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(out);
    // Also catches a file that could not be created: the write then fails and the count stays 0.
    // The caller deletes the file.
    EXPECT_EQ(written, content.size());
    return path;
  }

  TestContainer container;
  short port = 0;
  short resetPort = 0;
  std::string record;
  std::string uploads;
};

// Every block as the camera first reports it, read through the properties and table methods.
TEST_F(ManagementEndToEnd, ReadsEveryBlockChangesEachAndReadsTheChangesBack) {
  Connect(port);
  for (const wchar_t* e : {L"OnManagementParamsChanged", L"OnNet2ParamsChanged", L"OnMail2ParamsChanged",
                           L"OnWLanParamsChanged", L"OnFtp2ParamsChanged", L"OnDatetimeParamsChanged"})
    EXPECT_EQ(Count(e), 1u) << Narrow(e);

  const std::map<std::wstring, std::wstring> texts = {
      {L"Model", L"1.0.2.3"}, {L"SysVersion", L"1.2.3.4"}, {L"AppVersion", L"0.0.0.7"}, {L"IP", L"10.77.0.20"},
      {L"Mask", L"255.255.255.0"}, {L"Gateway", L"10.77.0.1"}, {L"DNS", L"10.77.0.1"}, {L"Alias", L"Lobby"},
      {L"FtpSvr", L"ftp.example"}, {L"FtpUser", L"ftpuser"}, {L"FtpPwd", L"ftppass"}, {L"Sender", L"cam@example"},
      {L"Receiver", L"me@example"}, {L"SmtpSvr", L"smtp.example"}, {L"SmtpUser", L"smtpuser"},
      {L"SmtpPwd", L"smtppass"}, {L"PPPoEUser", L"pppuser"}, {L"PPPoEPwd", L"ppppass"},
      {L"DDNSSvr", L"ddns.example"}, {L"DDNSUser", L"ddnsuser"}, {L"DDNSPwd", L"ddnspass"},
      {L"DDNSName", L"cam.ddns.example"}, {L"Receiver2", L"second@example"}, {L"Receiver3", L"third@example"},
      {L"Receiver4", L""}, {L"WLanSSID", L"camnet"}, {L"WepKey1", L"key1"}, {L"WepKey2", L""},
      {L"WpaPSK", L"wpa-secret"}, {L"Ftp2Server", L"ftp2.example"}, {L"Ftp2User", L"ftp2user"},
      {L"Ftp2Pwd", L"ftp2pass"}, {L"Ftp2Dir", L"/upload"}, {L"NTPServer", L"pool.ntp.example"},
  };
  for (const auto& t : texts) EXPECT_EQ(container.GetText(t.first.c_str()), t.second) << Narrow(t.first);
  // Boolean properties read as -1 (VARIANT_TRUE); switches that read as 1, such as UpnpEnabled,
  // are numbers. The two are not interchangeable here.
  const std::map<std::wstring, long> numbers = {
      {L"CameraPort", 80}, {L"MotionEnabled", -1}, {L"MotionSensitivity", 5}, {L"ExternEnabled", 0},
      {L"FtpEnabled", -1}, {L"MailEnabled", -1}, {L"CommBaud", 9}, {L"DecoderProtocol", 0}, {L"IOLinkage", 0},
      {L"SelfDecoderCommandBytes", 4}, {L"MailImageNumber", 2}, {L"MailImageInterval", 5}, {L"UpnpEnabled", 1},
      {L"ScheduleEnabled", -1}, {L"PPPoEEnabled", 0}, {L"MailInetIP", 0}, {L"DDNSEnabled", 1}, {L"DDNSPort", 80},
      {L"SmtpPort", 25}, {L"WLanEnabled", 1}, {L"WLanEncryped", 1}, {L"WepDefKey", 0}, {L"WepAuthType", 0},
      {L"WepKeyFormat", 1}, {L"WepKey1Bits", 64}, {L"WLanChannel", 6}, {L"WLanMode", 0}, {L"Ftp2Enabled", 0},
      {L"Ftp2Port", 21}, {L"Ftp2Mode", 0}, {L"Ftp2Interval", 60}, {L"Ftp2Interval2", 0}, {L"NTPEnabled", -1},
      {L"NTPInterval", 24}, {L"TimeZone", -3600}, {L"DeviceTime", 1700000000},
  };
  for (const auto& n : numbers) EXPECT_EQ(container.GetNumber(n.first.c_str()), n.second) << Narrow(n.first);
  EXPECT_EQ(CallText(L"GetUserName", {ShortArg(0)}), L"admin");
  EXPECT_EQ(CallText(L"GetUserPwd", {ShortArg(1)}), L"view");
  EXPECT_EQ(CallNumber(L"GetUserPri", {ShortArg(1)}), 1);
  EXPECT_EQ(CallNumber(L"GetSelfDecoderCommandByte", {ShortArg(0), ShortArg(0)}), 255);
  EXPECT_EQ(CallNumber(L"GetSelfDecoderCommandByte", {ShortArg(0), ShortArg(3)}), 8);
  // The arguments are day, hour and quarter of an hour. These two calls look at neighbouring
  // quarters, 17:45 and 18:00, and so check exactly where the scheduled time ends.
  EXPECT_EQ(CallNumber(L"GetSchedule", {ShortArg(6), ShortArg(17), ShortArg(3)}), -1);
  EXPECT_EQ(CallNumber(L"GetSchedule", {ShortArg(6), ShortArg(18), ShortArg(0)}), 0);
  EXPECT_EQ(CallText(L"GetOtherDeviceMsid", {ShortArg(0)}), L"CAM000000002");
  EXPECT_EQ(CallText(L"GetOtherDeviceAlias", {ShortArg(0)}), L"Garage");
  EXPECT_EQ(CallText(L"GetOtherDeviceHost", {ShortArg(0)}), L"10.0.0.8");
  EXPECT_EQ(CallNumber(L"GetOtherDevicePort", {ShortArg(0)}), 81);
  EXPECT_EQ(CallText(L"GetOtherDeviceUser", {ShortArg(0)}), L"guest");
  EXPECT_EQ(CallText(L"GetOtherDevicePwd", {ShortArg(0)}), L"guestpw");
  EXPECT_EQ(CallNumber(L"GetOtherDeviceMode", {ShortArg(0)}), 1);

  // One change in each block and each table, then each block's set.
  Put(L"Alias", TextArg(L"Front door"));
  Put(L"IP", TextArg(L"10.77.0.30"));
  Put(L"MotionSensitivity", ShortArg(7));
  EXPECT_EQ(Call(L"SetUserName", {ShortArg(2), TextArg(L"operator")}), 0);
  EXPECT_EQ(Call(L"SetUserPwd", {ShortArg(2), TextArg(L"op")}), 0);
  EXPECT_EQ(Call(L"SetUserPri", {ShortArg(2), ShortArg(1)}), 0);
  EXPECT_EQ(Call(L"SetSelfDecoderCommandByte", {ShortArg(1), ShortArg(2), ShortArg(0x55)}), 0);
  EXPECT_EQ(Call(L"SetSchedule", {ShortArg(0), ShortArg(9), ShortArg(2), BoolArg(true)}), 0);
  EXPECT_EQ(Call(L"SetManagementParams"), 0);
  Put(L"DDNSUser", TextArg(L"newddns"));
  // Thirty characters, more than the shorter of the two fields that carry this name in the set can
  // hold.
  Put(L"PPPoEUser", TextArg(L"abcdefghijklmnopqrstuvwxyz0123"));
  EXPECT_EQ(Call(L"SetNet2Params"), 0);
  Put(L"Receiver4", TextArg(L"fourth@example"));
  Put(L"SmtpPort", ShortArg(587));
  EXPECT_EQ(Call(L"SetMail2Params"), 0);
  // The longest key that still leaves one zero at the end of the set's 65-byte field.
  const std::wstring psk(64, L'p');
  Put(L"WLanSSID", TextArg(L"othernet"));
  Put(L"WpaPSK", TextArg(psk.c_str()));
  // Any value but 0 and 1 would do to show the conversion: the set is expected to carry 1, and 1
  // is read back.
  Put(L"WLanMode", ShortArg(3));
  EXPECT_EQ(Call(L"SetWLanParams"), 0);
  Put(L"Ftp2Dir", TextArg(L"/cam"));
  Put(L"Ftp2Interval", ShortArg(300));
  EXPECT_EQ(Call(L"SetFtp2Params"), 0);
  Put(L"TimeZone", LongArg(7200));
  EXPECT_EQ(Call(L"SetDatetimeParams"), 0);
  EXPECT_EQ(Call(L"SetOtherDeviceAlias", {ShortArg(3), TextArg(L"Back yard")}), 0);
  EXPECT_EQ(Call(L"SetOtherDeviceHost", {ShortArg(3), TextArg(L"10.0.0.9")}), 0);
  EXPECT_EQ(Call(L"SetOtherDevicePort", {ShortArg(3), ShortArg(8081)}), 0);
  EXPECT_EQ(Call(L"SetOtherDeviceMode", {ShortArg(3), ShortArg(-1)}), 0);
  EXPECT_EQ(Call(L"SetOtherDevicesParams"), 0);

  // The camera records each set: the block it last sent, with exactly the changed bytes.
  ASSERT_TRUE(CameraHas("recv", 45));
  // Command 45 belongs to the set asked for last, so the earlier ones are in the record too as
  // long as the control sends them in the order of the calls.
  const auto rec = CameraRecord(record);
  // The expected set is built from the camera's own bytes, so bytes that no property shows must
  // come back unchanged as well.
  Bytes m = LastPayload(rec, "sent", 5);
  ASSERT_EQ(m.size(), 2507u);
  m.erase(m.begin(), m.begin() + 12);  // the set starts at IP
  // Offsets from here on count from IP, 12 less than in the block the camera sent.
  Place(m, 0, {10, 77, 0, 30});
  Place(m, 18, Field("Front door", 21));
  // User records are 27 bytes: name 13, password 13, privilege 1. User 2 therefore starts at 39 +
  // 54 = 93, its password at 106 and its privilege at 119.
  Place(m, 39 + 2 * 27, Field("operator", 13));
  Place(m, 52 + 2 * 27, Field("op", 13));
  Place(m, 65 + 2 * 27, {1});
  Place(m, 278, {7, 0, 0, 0});
  // Each decoder command takes 20 bytes, so byte 2 of command 1 is at 529 + 20 + 2 = 551.
  Place(m, 529 + 20 * 1 + 2, {0x55});
  // A day has 96 quarters in three 32-bit words. Hour 9, quarter 2 is quarter 9 * 4 + 2 = 38, and
  // 38 - 32 = 6; words are little-endian, so the bit lies in the word's first byte. It is or-ed in
  // to keep the quarters already set.
  m[2411 + 4] |= 0x40;  // day 0, word 1, bit 6
  EXPECT_EQ(LastPayload(rec, "recv", 6), m);
  Bytes n = LastPayload(rec, "sent", 18);
  // The PPPoE user goes out twice: cut to 20 characters and a zero in this 21-byte field, and
  // whole in the 41-byte field at 151.
  Place(n, 1, Field("abcdefghijklmnopqrst", 21));
  Place(n, 68, Field("newddns", 21));
  Place(n, 151, Field("abcdefghijklmnopqrstuvwxyz0123", 41));
  EXPECT_EQ(LastPayload(rec, "recv", 19), n);
  Bytes mail = LastPayload(rec, "sent", 30);
  Place(mail, 82, Field("fourth@example", 41));
  // Numbers are little-endian: 587 is 0x024B, sent as 4B 02. The same holds below for 300 (2C 01),
  // 7200 (20 1C) and 8081 (91 1F).
  Place(mail, 123, {0x4B, 0x02});
  EXPECT_EQ(LastPayload(rec, "recv", 31), mail);
  Bytes w = LastPayload(rec, "sent", 33);
  ASSERT_EQ(w.size(), 236u);
  // The camera's block ends after 64 key bytes (236 - 172), so the expected set is one byte
  // longer, 237.
  w.push_back(0);  // the set carries all 65 WpaPSK bytes
  Place(w, 1, Field("othernet", 41));
  Place(w, 171, {1});
  Place(w, 172, Field(std::string(64, 'p'), 65));
  EXPECT_EQ(LastPayload(rec, "recv", 34), w);
  Bytes f = LastPayload(rec, "sent", 36);
  Place(f, 199, Field("/cam", 65));
  Place(f, 264, {0x2C, 0x01});
  EXPECT_EQ(LastPayload(rec, "recv", 37), f);
  Bytes d = LastPayload(rec, "sent", 39);
  Place(d, 68, {0x20, 0x1C, 0, 0});
  EXPECT_EQ(LastPayload(rec, "recv", 40), d);
  Bytes o = LastPayload(rec, "sent", 44);
  // Device records are 128 bytes, so record 3 starts at 384; the second number is the field's
  // place within the record.
  Place(o, 384 + 13, Field("Back yard", 21));
  Place(o, 384 + 34, Field("10.0.0.9", 65));
  Place(o, 384 + 99, {0x91, 0x1F});
  // The mode is one signed byte: -1 travels as FF and must read back as -1, not 255.
  Place(o, 384 + 127, {0xFF});
  EXPECT_EQ(LastPayload(rec, "recv", 45), o);

  // A new fetch of every block reads the changes back from the camera.
  for (const wchar_t* get : {L"GetManagementParams", L"GetNet2Params", L"GetMail2Params", L"GetWLanParams",
                             L"GetFtp2Params", L"GetDatetimeParams", L"GetOtherDevicesParams"})
    EXPECT_EQ(Call(get), 0) << Narrow(get);
  // The first of each came with the login; the second can only follow the fetches just asked for,
  // so the values below are not merely what was put before.
  ASSERT_TRUE(WaitFor(L"OnOtherDevicesParamsChanged", 2));
  ASSERT_TRUE(WaitFor(L"OnManagementParamsChanged", 2));
  EXPECT_EQ(container.GetText(L"Alias"), L"Front door");
  EXPECT_EQ(container.GetText(L"IP"), L"10.77.0.30");
  EXPECT_EQ(container.GetNumber(L"MotionSensitivity"), 7);
  EXPECT_EQ(CallText(L"GetUserName", {ShortArg(2)}), L"operator");
  EXPECT_EQ(CallNumber(L"GetSelfDecoderCommandByte", {ShortArg(1), ShortArg(2)}), 0x55);
  EXPECT_EQ(CallNumber(L"GetSchedule", {ShortArg(0), ShortArg(9), ShortArg(2)}), -1);
  EXPECT_EQ(container.GetText(L"DDNSUser"), L"newddns");
  EXPECT_EQ(container.GetText(L"PPPoEUser"), L"abcdefghijklmnopqrstuvwxyz0123");
  EXPECT_EQ(container.GetText(L"Receiver4"), L"fourth@example");
  EXPECT_EQ(container.GetNumber(L"SmtpPort"), 587);
  EXPECT_EQ(container.GetText(L"WpaPSK"), psk);
  EXPECT_EQ(container.GetNumber(L"WLanMode"), 1);
  EXPECT_EQ(container.GetText(L"Ftp2Dir"), L"/cam");
  EXPECT_EQ(container.GetNumber(L"Ftp2Interval"), 300);
  EXPECT_EQ(container.GetNumber(L"TimeZone"), 7200);
  EXPECT_EQ(CallText(L"GetOtherDeviceAlias", {ShortArg(3)}), L"Back yard");
  EXPECT_EQ(CallNumber(L"GetOtherDevicePort", {ShortArg(3)}), 8081);
  EXPECT_EQ(CallNumber(L"GetOtherDeviceMode", {ShortArg(3)}), -1);

  // The status questions and the DDNS restart.
  EXPECT_EQ(Call(L"GetDDNSStatus"), 0);
  EXPECT_EQ(Call(L"GetUPNPStatus"), 0);
  EXPECT_EQ(Call(L"RestartDynDns"), 0);
  ASSERT_TRUE(WaitFor(L"OnDDNSStatus"));
  ASSERT_TRUE(WaitFor(L"OnUPNPStatus"));
  // The prefix gives an argument's type: "s:" a short, "t:" a text.
  EXPECT_EQ(LastArgs(L"OnDDNSStatus"), (std::vector<std::wstring>{L"s:2", L"s:1", L"t:cam.oray.example"}));
  EXPECT_EQ(LastArgs(L"OnUPNPStatus"), std::vector<std::wstring>{L"s:1"});
  EXPECT_TRUE(CameraHas("recv", 28));

  // No event carried a password of the account or of the camera's settings.
  for (const ReceivedEvent& e : container.Events())
    for (const std::wstring& arg : e.args)
      for (const wchar_t* secret : {L"pw", L"ddnspass", L"wpa-secret", L"guestpw"})
        EXPECT_EQ(arg.find(secret), std::wstring::npos);
  EXPECT_EQ(Call(L"ManagementDisconnect"), 0);
  ASSERT_TRUE(WaitFor(L"OnManagementDisconnected"));
  EXPECT_EQ(LastArgs(L"OnManagementDisconnected"), std::vector<std::wstring>{L"s:0"});
}

TEST_F(ManagementEndToEnd, RebootAndDefaultConfigurationReachTheCamera) {
  Connect(port);
  // Counted beforehand because the record may already hold reboots from earlier in the run.
  const int reboots = CountOf(CameraRecord(record), "recv", 11);
  EXPECT_EQ(Call(L"RebootCamera"), 0);
  // No ManagementDisconnect was called: the reboot itself has to end the session, with result 0.
  ASSERT_TRUE(WaitFor(L"OnManagementDisconnected"));
  EXPECT_EQ(LastArgs(L"OnManagementDisconnected"), std::vector<std::wstring>{L"s:0"});
  EXPECT_EQ(container.GetNumber(L"ManagementStatus"), 0);
  EXPECT_TRUE(CameraHas("recv", 11, reboots + 1));

  Connect(port);
  // Gives the camera a value that differs from its first one; without it the check after the reset
  // would pass even if nothing had been reset.
  Put(L"Receiver3", TextArg(L"changed@example"));
  EXPECT_EQ(Call(L"SetMail2Params"), 0);
  const int resets = CountOf(CameraRecord(record), "recv", 10);
  EXPECT_EQ(Call(L"SetDefaultConfig"), 0);
  // The second in this container: the reboot above caused the first.
  ASSERT_TRUE(WaitFor(L"OnManagementDisconnected", 2));
  EXPECT_TRUE(CameraHas("recv", 10, resets + 1));
  // The camera came back with its first settings.
  Connect(port);
  EXPECT_EQ(container.GetText(L"Receiver3"), L"third@example");
  EXPECT_EQ(Call(L"ManagementDisconnect"), 0);
}

TEST_F(ManagementEndToEnd, FirmwareArrivesByteForByteWithProgressToAHundred) {
  Connect(port);
  Bytes firmware;
  // An odd length, 3146061 bytes, so no even chunk size divides it and the last chunk is a short
  // one.
  const std::wstring file = MakeFirmware(L"corvane_firmware.bin", 3 * 1024 * 1024 + 333, firmware);
  EXPECT_EQ(Upgrade(L"UpgradeSysWare", file), 0);
  // The method's 0 only means that the upload has begun. Its end shows as the end of the session,
  // with a longer limit for the megabytes to pass.
  ASSERT_TRUE(WaitFor(L"OnManagementDisconnected", 1, 60000));
  EXPECT_EQ(LastArgs(L"OnManagementDisconnected"), std::vector<std::wstring>{L"s:0"});
  long last = -1;
  std::size_t progress = 0;
  for (const ReceivedEvent& e : container.Events()) {
    if (e.dispid != 14) continue;  // OnUpgradeProgress
    ++progress;
    ASSERT_EQ(e.args.size(), 2u);
    EXPECT_EQ(e.args[0], L"s:0");
    // Drops the "s:" prefix before reading the number.
    const long percent = std::stol(e.args[1].substr(2));
    // Strictly rising from -1: 0 may be reported, but no percentage twice, which leaves at most
    // the 101 values from 0 to 100.
    EXPECT_GT(percent, last);
    last = percent;
  }
  EXPECT_EQ(last, 100);
  EXPECT_LE(progress, 101u);  // only when the percent changes
  const std::string saved = uploads + "\\sysware-1.bin";
  // The camera may save the file a little after the control reports the end of the session.
  ASSERT_TRUE(TestContainer::PumpUntil([&] { return !ReadFile(saved).empty(); }, 10000));
  EXPECT_TRUE(ReadFile(saved) == firmware);
  DeleteFileW(file.c_str());
}

TEST_F(ManagementEndToEnd, ACameraResetMidUploadEndsItWithoutAHang) {
  Connect(resetPort);
  Bytes firmware;
  // Larger than the sockets can buffer: the camera's reset comes before the last chunk.
  const std::wstring file = MakeFirmware(L"corvane_webui.bin", 24 * 1024 * 1024, firmware);
  const ULONGLONG start = GetTickCount64();
  // Still 0, as the upload starts normally; the failure arrives later through the events.
  EXPECT_EQ(Upgrade(L"UpgradeAppWare", file), 0);
  ASSERT_TRUE(WaitFor(L"OnManagementDisconnected", 1, 20000));
  EXPECT_LT(GetTickCount64() - start, 20000u);
  EXPECT_EQ(LastArgs(L"OnManagementDisconnected"), std::vector<std::wstring>{L"s:-2"});
  // The last progress report carries the error too, with the percentage reached, which must be
  // short of 100.
  const auto last = LastArgs(L"OnUpgradeProgress");
  ASSERT_EQ(last.size(), 2u);
  EXPECT_EQ(last[0], L"s:-2");
  EXPECT_LT(std::stol(last[1].substr(2)), 100);
  EXPECT_EQ(container.GetNumber(L"ManagementStatus"), 0);
  DeleteFileW(file.c_str());
}

// The host lets the control go while the upgrade's file dialog is open: the method returns
// without touching what is gone, and nothing is uploaded.
TEST_F(ManagementEndToEnd, ControlDeactivatedWhileItsDialogIsOpen) {
  Connect(port);
  Bytes firmware;
  const std::wstring file = MakeFirmware(L"corvane_never_sent.bin", 4096, firmware);
  const int chunks = CountOf(CameraRecord(record), "recv", 12);
  // The lambda runs from AnswerDialog while UpgradeSysWare waits in its dialog. The dialog is then
  // still answered with a valid file and OK, so only the control's own check after the dialog can
  // stop the upload.
  const short result = Upgrade(L"UpgradeSysWare", file, [&] {
    IOleInPlaceObject* inPlace = nullptr;
    if (SUCCEEDED(container.Object()->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace)))) {
      inPlace->InPlaceDeactivate();
      inPlace->Release();
    }
  });
  EXPECT_EQ(result, -5);
  EXPECT_EQ(container.ControlWindow(), nullptr);
  // The condition is never true, so this pumps for the full 300 ms and gives a wrongly started
  // upload time to reach the camera's record.
  TestContainer::PumpUntil([] { return false; }, 300);
  EXPECT_EQ(CountOf(CameraRecord(record), "recv", 12), chunks);
  container.Destroy();
  DeleteFileW(file.c_str());
}

}  // namespace
}  // namespace corvane::test
