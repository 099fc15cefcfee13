// Corvane.ocx in a container under Wine: created by ProgID, in-place activated, called by name
// through IDispatch, and its events received through the connection point on the host thread,
// fired by window messages that worker threads post.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <olectl.h>
#include <shlobj.h>

#include <cstdio>
#include <set>

#include "corvane/control/CorvaneIds.h"
#include "corvane/core/HeapObjects.h"
#include "support/LoopbackSockets.h"
#include "tests/corvane/control/BroadcastGuard.h"
#include "tests/corvane/control/DialogCanceller.h"
#include "tests/corvane/control/OcxModule.h"
#include "tests/corvane/control/ProcessThreads.h"
#include "tests/corvane/control/TestContainer.h"

namespace corvane::test {
namespace {

std::atomic<int> g_blocksFreed{0};

// A block that counts its own destruction, to see that every handed-over block is freed.
struct CountedManagementBlock : BlockObject<BlockKind::Management> {
  ~CountedManagementBlock() override { ++g_blocksFreed; }
};

class Container : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    OleInitialize(nullptr);
    ASSERT_EQ(RegisterOcx(), S_OK);
  }
  void SetUp() override { ASSERT_EQ(container.Create(L"CORVANE.CorvaneCtrl.1", kDiidDCorvaneEvents), S_OK); }

  short CallShort(const wchar_t* name, std::vector<VARIANT> args = {}) {
    VARIANT result;
    EXPECT_EQ(container.Call(name, std::move(args), &result), S_OK) << name;
    EXPECT_EQ(V_VT(&result), VT_I2) << name;
    return V_I2(&result);
  }

  // Posts messages to the control window from a thread of its own, as a worker does.
  void PostFromWorker(const std::vector<MSG>& messages) {
    HWND window = container.ControlWindow();
    std::thread worker([&] {
      for (const MSG& m : messages) PostMessageW(window, m.message, m.wParam, m.lParam);
    });
    worker.join();
  }

  TestContainer container;
};

MSG Msg(UINT message, WPARAM w = 0, LPARAM l = 0) {
  MSG m = {};
  m.message = message;
  m.wParam = w;
  m.lParam = l;
  return m;
}

WPARAM Result(short r) { return static_cast<WPARAM>(static_cast<INT_PTR>(r)); }

TEST_F(Container, InPlaceActivatesAChildWindowOfTheHost) {
  HWND window = container.ControlWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(GetParent(window), container.HostWindow());
  RECT rect;
  GetClientRect(window, &rect);
  EXPECT_EQ(rect.right, 320);
  EXPECT_EQ(rect.bottom, 240);
  DWORD misc = 0;
  container.Object()->GetMiscStatus(DVASPECT_CONTENT, &misc);
  EXPECT_EQ(misc, 0x20191u);
  IOleInPlaceObject* inPlace = nullptr;
  ASSERT_EQ(container.Object()->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace)), S_OK);
  const RECT moved = {5, 5, 105, 85};
  EXPECT_EQ(inPlace->SetObjectRects(&moved, &moved), S_OK);
  GetClientRect(window, &rect);
  EXPECT_EQ(rect.right, 100);
  EXPECT_EQ(rect.bottom, 80);
  inPlace->Release();
  LPOLESTR typeName = nullptr;
  ASSERT_EQ(container.Object()->GetUserType(USERCLASSTYPE_FULL, &typeName), S_OK);
  EXPECT_STREQ(typeName, L"Corvane Control");
  CoTaskMemFree(typeName);
}

TEST_F(Container, IdentityInterfaces) {
  IProvideClassInfo2* info = nullptr;
  ASSERT_EQ(container.Object()->QueryInterface(IID_IProvideClassInfo2, reinterpret_cast<void**>(&info)), S_OK);
  GUID events;
  ASSERT_EQ(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &events), S_OK);
  EXPECT_TRUE(IsEqualGUID(events, kDiidDCorvaneEvents));
  ITypeInfo* coclass = nullptr;
  ASSERT_EQ(info->GetClassInfo(&coclass), S_OK);
  TYPEATTR* attr = nullptr;
  coclass->GetTypeAttr(&attr);
  EXPECT_TRUE(IsEqualGUID(attr->guid, kClsidCorvaneCtrl));
  EXPECT_EQ(attr->typekind, TKIND_COCLASS);
  coclass->ReleaseTypeAttr(attr);
  coclass->Release();
  info->Release();

  ISpecifyPropertyPages* pages = nullptr;
  ASSERT_EQ(container.Object()->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&pages)), S_OK);
  CAUUID list = {};
  ASSERT_EQ(pages->GetPages(&list), S_OK);
  ASSERT_EQ(list.cElems, 1u);
  EXPECT_TRUE(IsEqualGUID(list.pElems[0], kClsidCorvanePropPage));
  CoTaskMemFree(list.pElems);
  pages->Release();

  UINT count = 0;
  container.Dispatch()->GetTypeInfoCount(&count);
  EXPECT_EQ(count, 1u);

  IConnectionPointContainer* points = nullptr;
  ASSERT_EQ(container.Object()->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&points)), S_OK);
  IEnumConnectionPoints* all = nullptr;
  ASSERT_EQ(points->EnumConnectionPoints(&all), S_OK);
  IConnectionPoint* point[2] = {};
  ULONG fetched = 0;
  EXPECT_EQ(all->Next(2, point, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 1u);
  IID iid;
  point[0]->GetConnectionInterface(&iid);
  EXPECT_TRUE(IsEqualIID(iid, kDiidDCorvaneEvents));
  point[0]->Release();
  all->Release();
  IConnectionPoint* other = nullptr;
  EXPECT_EQ(points->FindConnectionPoint(IID_IPropertyNotifySink, &other), CONNECT_E_NOCONNECTION);
  points->Release();
}

TEST_F(Container, PropertiesByNameWithoutCamera) {
  EXPECT_EQ(container.GetNumber(L"MonitorStatus"), 0);
  EXPECT_EQ(container.GetNumber(L"BufferTime"), 1);
  EXPECT_EQ(container.GetNumber(L"Resolution"), 8);
  EXPECT_EQ(container.GetText(L"Model"), L"0.0.0.0");
  EXPECT_EQ(container.GetText(L"IP"), L"0.0.0.0");
  EXPECT_EQ(container.GetNumber(L"AudioEnabled"), 0);
  EXPECT_EQ(container.GetNumber(L"IsInProtectMode"), 0);  // not a protected-mode browser
  EXPECT_EQ(container.GetText(L"Alias"), L"");
  EXPECT_EQ(container.GetNumber(L"Model"), TestContainer::kNoNumber);  // a text that is no number
  VARIANT name = TextArg(L"cam1");
  EXPECT_EQ(container.Put(L"DefaultFileName", name), S_OK);
  VariantClear(&name);
  EXPECT_EQ(container.GetText(L"DefaultFileName"), L"cam1");
  // Property 99 under both of its names.
  EXPECT_EQ(container.Put(L"FullScreenEnabled", ShortArg(7)), S_OK);
  EXPECT_EQ(container.GetNumber(L"FullScreenDisabled"), -1);  // VARIANT_TRUE
  // A set of a read-only property is the framework's "set not supported" error.
  EXCEPINFO error = {};
  EXPECT_EQ(container.Put(L"MonitorStatus", ShortArg(2), &error), DISP_E_EXCEPTION);
  EXPECT_EQ(error.scode, static_cast<SCODE>(0x800A017F));
  SysFreeString(error.bstrSource);
  SysFreeString(error.bstrDescription);
  EXPECT_EQ(container.GetNumber(L"MonitorStatus"), 0);
  VARIANT ignored;
  EXPECT_EQ(container.Get(L"NoSuchProperty", &ignored), DISP_E_UNKNOWNNAME);
}

TEST_F(Container, MethodsByNameWithoutCamera) {
  EXPECT_EQ(CallShort(L"PlayVideo"), -11);
  EXPECT_EQ(CallShort(L"MonitorDisconnect"), -11);
  EXPECT_EQ(CallShort(L"GetManagementParams"), -11);
  EXPECT_EQ(CallShort(L"DecoderControl", {ShortArg(5)}), -11);
  EXPECT_EQ(CallShort(L"StopSetMotionRect"), 0);
  // Arguments are converted to the declared types; named arguments find their parameters.
  EXPECT_EQ(CallShort(L"SetCommDataByte", {TextArg(L"255"), LongArg(1)}), -9);
  VARIANT result;
  ASSERT_EQ(container.CallNamed(L"SetUserPri", {L"Pri", L"Index"}, {ShortArg(1), ShortArg(8)}, &result), S_OK);
  EXPECT_EQ(V_I2(&result), -9);  // Index 8 is out of range
  ASSERT_EQ(container.Call(L"GetUserName", {ShortArg(0)}, &result), S_OK);
  EXPECT_EQ(V_VT(&result), VT_BSTR);
  VariantClear(&result);
  EXPECT_EQ(container.Call(L"PlayVideo", {ShortArg(1)}, &result), DISP_E_BADPARAMCOUNT);
  // Arguments passed by reference, as some script hosts do.
  short index = 8;
  VARIANT byRef;
  VariantInit(&byRef);
  V_VT(&byRef) = VT_BYREF | VT_I2;
  V_I2REF(&byRef) = &index;
  ASSERT_EQ(container.Call(L"SetUserPri", {byRef, ShortArg(1)}, &result), S_OK);
  EXPECT_EQ(V_I2(&result), -9);
  index = 0;
  ASSERT_EQ(container.Call(L"SetUserPri", {byRef, ShortArg(1)}, &result), S_OK);
  EXPECT_EQ(V_I2(&result), -11);
  EXPECT_EQ(container.Call(L"SetUserPri", {TextArg(L"abc"), ShortArg(1)}, &result), DISP_E_TYPEMISMATCH);
}

TEST_F(Container, AControlWithoutAWindowHasNoSearchToReportTo) {
  // As a script host makes it: never sited, so no window for the search's reports.
  IDispatch* control = nullptr;
  ASSERT_EQ(CoCreateInstance(kClsidCorvaneCtrl, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                             reinterpret_cast<void**>(&control)),
            S_OK);
  LPOLESTR name[] = {const_cast<LPOLESTR>(L"SearchCameras")};
  DISPID id = 0;
  ASSERT_EQ(control->GetIDsOfNames(IID_NULL, name, 1, LOCALE_USER_DEFAULT, &id), S_OK);
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  VARIANT result;
  VariantInit(&result);
  ASSERT_EQ(control->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(V_I2(&result), -10);
  control->Release();
}

TEST_F(Container, WorkerMessagesFireEventsInOrderOnTheHostThread) {
  PostFromWorker({Msg(1025, 0, 3), Msg(1033, 1, 50), Msg(1050, 1), Msg(1046, 640, 480), Msg(1050, 0),
                  Msg(1039, Result(0), 75), Msg(1026, Result(-6))});
  ASSERT_TRUE(TestContainer::PumpUntil([&] { return container.Events().size() >= 7; }));
  EXPECT_EQ(container.EventNames(),
            (std::vector<std::wstring>{L"OnMonitorConnectResult", L"OnMonitorParamsChanged", L"OnAlarm",
                                       L"OnImageSizeChanged", L"OnAlarmStopped", L"OnUpgradeProgress",
                                       L"OnMonitorDisconnected"}));
  const auto& e = container.Events();
  EXPECT_EQ(e[0].args, (std::vector<std::wstring>{L"s:0", L"s:3"}));
  EXPECT_EQ(e[2].args, (std::vector<std::wstring>{L"s:0"}));
  EXPECT_EQ(e[3].args, (std::vector<std::wstring>{L"s:640", L"s:480"}));
  EXPECT_EQ(e[5].args, (std::vector<std::wstring>{L"s:0", L"s:75"}));
  EXPECT_EQ(e[6].args, (std::vector<std::wstring>{L"s:-6"}));
  for (const ReceivedEvent& event : e) EXPECT_EQ(event.threadId, GetCurrentThreadId());
  EXPECT_EQ(container.GetNumber(L"Brightness"), 50);
  EXPECT_EQ(container.GetNumber(L"MonitorStatus"), 0);
}

TEST_F(Container, StatusWordsFollowTheWorkersReports) {
  PostFromWorker({Msg(1025, 0, 1), Msg(1035, 0), Msg(1027, 0), Msg(1030, Result(-2)), Msg(1063, 0), Msg(1042, 0)});
  ASSERT_TRUE(TestContainer::PumpUntil([&] { return container.Events().size() >= 6; }));
  EXPECT_EQ(container.GetNumber(L"MonitorStatus"), 2);
  EXPECT_EQ(container.GetNumber(L"ManagementStatus"), 2);
  EXPECT_EQ(container.GetNumber(L"VideoStatus"), 2);
  EXPECT_EQ(container.GetNumber(L"AudioStatus"), 0);
  EXPECT_EQ(container.GetNumber(L"TalkStatus"), 2);
  EXPECT_EQ(container.GetNumber(L"RecordStatus"), 2);
  // With the statuses on, the members pass their state checks and reach the workers.
  EXPECT_EQ(CallShort(L"StopRecord"), 0);
  EXPECT_EQ(container.GetNumber(L"RecordStatus"), 0);
  EXPECT_EQ(CallShort(L"DecoderControl", {ShortArg(102)}), -9);
  // No live-view session thread runs behind these reports: its posting operation says so.
  EXPECT_EQ(CallShort(L"DecoderControl", {ShortArg(5)}), -11);
  PostFromWorker({Msg(1028, 0), Msg(1064, 0), Msg(1043, 0), Msg(1036, 0)});
  ASSERT_TRUE(TestContainer::PumpUntil([&] { return container.Events().size() >= 10; }));
  EXPECT_EQ(container.GetNumber(L"VideoStatus"), 0);
  EXPECT_EQ(container.GetNumber(L"TalkStatus"), 0);
  EXPECT_EQ(container.GetNumber(L"ManagementStatus"), 0);
}

TEST_F(Container, ACameraNameInTheCodePageIsStoredAsUtf8AndShownBack) {
  BOOL lost = FALSE;
  char ansi[8] = {};
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, L"\u00e9", 1, ansi, sizeof ansi, nullptr, &lost);
  if (lost) GTEST_SKIP() << "code page " << GetACP() << " has no e-acute";
  PostFromWorker({Msg(1035, 0)});  // a management session, so that the name can be set
  ASSERT_TRUE(TestContainer::PumpUntil([&] { return container.GetNumber(L"ManagementStatus") == 2; }));
  // "Cafe" with an e-acute: in the code page its last byte reads like the start of a cut UTF-8
  // sequence, yet it must be converted, or the camera gets a name that is not UTF-8.
  for (const wchar_t* name : {L"Caf\u00e9", L"\u00e9t\u00e9 caf\u00e9", L"plain"}) {
    VARIANT text = TextArg(name);
    EXPECT_EQ(container.Put(L"Alias", text), S_OK);
    VariantClear(&text);
    EXPECT_EQ(container.GetText(L"Alias"), name);
  }
}

TEST_F(Container, BlocksFromAWorkerAreCopiedAndFreed) {
  const int freedBefore = g_blocksFreed;
  auto* block = new CountedManagementBlock();
  const std::uint8_t model[4] = {1, 2, 3, 4};
  std::copy(model, model + 4, block->block.bytes.begin());
  PostFromWorker({Msg(1037, reinterpret_cast<WPARAM>(block))});
  ASSERT_TRUE(TestContainer::PumpUntil([&] { return !container.Events().empty(); }));
  EXPECT_EQ(container.EventNames(), std::vector<std::wstring>{L"OnManagementParamsChanged"});
  EXPECT_EQ(container.GetText(L"Model"), L"1.2.3.4");
  EXPECT_EQ(g_blocksFreed - freedBefore, 1);
}

TEST_F(Container, BlocksQueuedAtWindowDestructionAreFreedNotDelivered) {
  const int freedBefore = g_blocksFreed;
  PostFromWorker({Msg(1037, reinterpret_cast<WPARAM>(new CountedManagementBlock())),
                  Msg(1037, reinterpret_cast<WPARAM>(new CountedManagementBlock()))});
  container.Destroy();  // before the host thread handled them
  EXPECT_EQ(g_blocksFreed - freedBefore, 2);
  EXPECT_TRUE(container.Events().empty());
}

TEST_F(Container, HostMayReleaseTheControlInsideAnEvent) {
  // The session's end during an alarm fires two events; the host lets go of the control at the
  // first, and the handler must finish without touching a control that is gone.
  PostFromWorker({Msg(1025, 0, 1), Msg(1050, 1), Msg(1026, 0)});
  container.OnEvent([&](DISPID dispid) {
    if (dispid == 17) container.Destroy();  // OnAlarmStopped
  });
  ASSERT_TRUE(TestContainer::PumpUntil([&] { return container.Events().size() >= 3; }));
  TestContainer::PumpUntil([] { return false; }, 50);
  EXPECT_EQ(container.EventNames(),
            (std::vector<std::wstring>{L"OnMonitorConnectResult", L"OnAlarm", L"OnAlarmStopped"}));
}

TEST_F(Container, SessionThreadStartsAndReportsItsEndBeforeLogin) {
  // A camera port that takes the connection and never answers the login.
  std::uint16_t port = 0;
  const CodecSocket silent = loopback::TcpListener(&port);
  ASSERT_NE(silent, loopback::kInvalid);
  const short p = static_cast<short>(port);
  EXPECT_EQ(CallShort(L"MonitorConnect", {TextArg(L"127.0.0.1"), ShortArg(p), TextArg(L"admin"), TextArg(L"")}), 0);
  EXPECT_EQ(container.GetNumber(L"MonitorStatus"), 1);
  EXPECT_EQ(CallShort(L"MonitorConnect", {TextArg(L"127.0.0.1"), ShortArg(p), TextArg(L"admin"), TextArg(L"")}), -11);
  EXPECT_EQ(CallShort(L"MonitorDisconnect"), 0);  // returns once the session thread has ended
  // Until the host handles the session's report, the status still shows the old session.
  EXPECT_EQ(container.GetNumber(L"MonitorStatus"), 1);
  ASSERT_TRUE(TestContainer::PumpUntil([&] { return !container.Events().empty(); }));
  EXPECT_EQ(container.EventNames(), std::vector<std::wstring>{L"OnMonitorConnectResult"});
  EXPECT_EQ(container.Events()[0].args, (std::vector<std::wstring>{L"s:-5", L"s:0"}));
  EXPECT_EQ(container.GetNumber(L"MonitorStatus"), 0);
  EXPECT_EQ(CallShort(L"ManagementConnect", {TextArg(L"127.0.0.1"), ShortArg(-1), TextArg(L"admin"), TextArg(L"x")}),
            0);
  EXPECT_EQ(container.GetNumber(L"ManagementStatus"), 1);
  loopback::Close(silent);
}

// Suspends threads (those that have ended are left out); Release resumes them.
struct HeldThreads {
  std::vector<HANDLE> handles;
  explicit HeldThreads(const std::vector<DWORD>& ids) {
    for (DWORD id : ids) {
      HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME | SYNCHRONIZE, FALSE, id);
      if (thread && SuspendThread(thread) != static_cast<DWORD>(-1)) handles.push_back(thread);
      else if (thread) CloseHandle(thread);
    }
  }
  void Release() {
    for (HANDLE thread : handles) ResumeThread(thread);
  }
  ~HeldThreads() {
    for (HANDLE thread : handles) CloseHandle(thread);
  }
};

TEST_F(Container, WindowDestructionEndsRunningSessionsAndWorkers) {
  // A second control (the fixture's one is already running): the threads that appear with its
  // window are its media and audio threads; then come its session thread and its search thread.
  std::set<DWORD> known = ThreadsOfThisProcess();
  TestContainer other;
  ASSERT_EQ(other.Create(L"CORVANE.CorvaneCtrl.1", kDiidDCorvaneEvents), S_OK);
  std::vector<DWORD> workers = NewThreads(known);
  // Media and audio; opening the sound devices may start one of the system's own.
  EXPECT_GE(workers.size(), 2u) << "media and audio";
  known = ThreadsOfThisProcess();
  // A camera port that takes the connection and never answers: the session thread stays.
  std::uint16_t port = 0;
  const CodecSocket silent = loopback::TcpListener(&port);
  ASSERT_NE(silent, loopback::kInvalid);
  VARIANT result;
  ASSERT_EQ(other.Call(L"ManagementConnect",
                       {TextArg(L"127.0.0.1"), ShortArg(static_cast<short>(port)), TextArg(L"a"), TextArg(L"")},
                       &result),
            S_OK);
  EXPECT_EQ(V_I2(&result), 0);
  const std::vector<DWORD> session = NewThreads(known);
  EXPECT_EQ(session.size(), 1u);
  known = ThreadsOfThisProcess();
  std::string why;
  if (BroadcastStaysPrivate(&why)) {
    // The search broadcasts: only where nothing can leave the machine. It may end at once.
    ASSERT_EQ(other.Call(L"SearchCameras", {}, &result), S_OK);
    EXPECT_EQ(V_I2(&result), 0);
    for (DWORD id : NewThreads(known)) workers.push_back(id);
  } else {
    std::printf("search thread left out: %s\n", why.c_str());
  }
  // Every thread is held where it is, so that none can end unless the window's destruction waits
  // for it: a helper lets the session go first and the window's workers later.
  HeldThreads heldSession(session), heldWorkers(workers);
  std::atomic<bool> workersReleased{false};
  std::thread release([&] {
    Sleep(200);
    heldSession.Release();
    Sleep(200);
    workersReleased = true;
    heldWorkers.Release();
  });
  // The window goes while the container still holds the control: its destruction alone must
  // have ended them.
  IOleInPlaceObject* inPlace = nullptr;
  ASSERT_EQ(other.Object()->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace)), S_OK);
  EXPECT_EQ(inPlace->InPlaceDeactivate(), S_OK);
  inPlace->Release();
  EXPECT_TRUE(workersReleased) << "the window's destruction returned before its workers could end";
  EXPECT_EQ(other.ControlWindow(), nullptr);
  for (DWORD id : session) EXPECT_TRUE(ThreadHasEnded(id)) << "session thread " << id << " still runs";
  for (DWORD id : workers) EXPECT_TRUE(ThreadHasEnded(id)) << "worker thread " << id << " still runs";
  release.join();
  loopback::Close(silent);
}

TEST_F(Container, FrozenEventsAreDroppedNotQueued) {
  IOleControl* control = nullptr;
  ASSERT_EQ(container.Object()->QueryInterface(IID_IOleControl, reinterpret_cast<void**>(&control)), S_OK);
  control->FreezeEvents(TRUE);
  control->FreezeEvents(TRUE);  // freezes nest
  PostFromWorker({Msg(1025, 0, 3)});
  // The handler still runs (the status changes); only its event is dropped.
  ASSERT_TRUE(TestContainer::PumpUntil([&] { return container.GetNumber(L"MonitorStatus") == 2; }));
  control->FreezeEvents(FALSE);
  PostFromWorker({Msg(1033, 1, 50)});
  ASSERT_TRUE(TestContainer::PumpUntil([&] { return container.GetNumber(L"Brightness") == 50; }));
  EXPECT_TRUE(container.Events().empty());
  control->FreezeEvents(FALSE);
  PostFromWorker({Msg(1061, 7)});
  ASSERT_TRUE(TestContainer::PumpUntil([&] { return !container.Events().empty(); }));
  TestContainer::PumpUntil([] { return false; }, 50);
  EXPECT_EQ(container.EventNames(), std::vector<std::wstring>{L"OnUPNPStatus"});
  EXPECT_EQ(container.Events()[0].args, std::vector<std::wstring>{L"s:7"});
  control->Release();
}

TEST_F(Container, MousePressGivesFocusAndFiresOnFocus) {
  HWND window = container.ControlWindow();
  SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
  SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
  SendMessageW(window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 20));
  SendMessageW(window, WM_RBUTTONUP, 0, MAKELPARAM(20, 20));
  EXPECT_EQ(container.EventNames(), (std::vector<std::wstring>{L"OnFocus", L"OnFocus"}));
  EXPECT_TRUE(container.Events()[0].args.empty());
  VARIANT none;
  EXPECT_EQ(container.Call(L"SetFocus", {LongArg(0)}, &none), S_OK);
  EXPECT_EQ(V_VT(&none), VT_EMPTY);
}

TEST_F(Container, RecordingFoldersComeFromTheRegistry) {
  // A value for RecordPath, an empty one for AlarmRecordPath: only the latter falls back.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quarrendon\\Corvane\\RecordPath", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("C:\\Rec"), 7);
  RegCloseKey(key);
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quarrendon\\Corvane\\AlarmRecordPath", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1);
  RegCloseKey(key);
  TestContainer other;
  ASSERT_EQ(other.Create(L"CORVANE.CorvaneCtrl.1", kDiidDCorvaneEvents), S_OK);
  VARIANT path;
  ASSERT_EQ(other.Call(L"GetRecordPath", {}, &path), S_OK);
  EXPECT_STREQ(V_BSTR(&path), L"C:\\Rec");
  VariantClear(&path);
  ASSERT_EQ(other.Call(L"GetAlarmRecordPath", {}, &path), S_OK);
  wchar_t documents[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_COMMON_DOCUMENTS, nullptr, SHGFP_TYPE_CURRENT, documents);
  EXPECT_STREQ(V_BSTR(&path), documents);
  VariantClear(&path);
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quarrendon\\Corvane\\RecordPath");
}

TEST_F(Container, CancelledDialogsReturnCancelled) {
  // Audio on and a management session, so that the recording and upgrade methods reach their
  // dialogs.
  PostFromWorker({Msg(1025, 0, 1), Msg(1030, 0), Msg(1035, 0)});
  ASSERT_TRUE(TestContainer::PumpUntil([&] { return container.Events().size() >= 3; }));
  const std::wstring folderBefore = [&] {
    VARIANT path;
    container.Call(L"GetRecordPath", {}, &path);
    std::wstring text(V_BSTR(&path));
    VariantClear(&path);
    return text;
  }();
  for (const wchar_t* method : {L"StartRecord", L"UpgradeSysWare", L"UpgradeAppWare", L"SetRecordPath"}) {
    DialogCanceller canceller;
    EXPECT_EQ(CallShort(method), -5) << method;
  }
  EXPECT_EQ(container.GetNumber(L"RecordStatus"), 0);
  VARIANT path;
  container.Call(L"GetRecordPath", {}, &path);
  EXPECT_EQ(std::wstring(V_BSTR(&path)), folderBefore);
  VariantClear(&path);
}

TEST_F(Container, DialogsAreOwnedByTheControlsWindow) {
  // Audio on and a management session, so that the recording and upgrade methods reach their
  // dialogs. A dialog owned by a child window belongs to that window's top-level window, which it
  // disables while it is open.
  PostFromWorker({Msg(1025, 0, 1), Msg(1030, 0), Msg(1035, 0)});
  ASSERT_TRUE(TestContainer::PumpUntil([&] { return container.Events().size() >= 3; }));
  HWND top = GetAncestor(container.ControlWindow(), GA_ROOT);
  ASSERT_EQ(top, container.HostWindow());
  for (const wchar_t* method :
       {L"StartRecord", L"UpgradeSysWare", L"UpgradeAppWare", L"SetRecordPath", L"SetAlarmRecordPath"}) {
    const std::string name(method, method + wcslen(method));
    DialogCanceller canceller;
    EXPECT_EQ(CallShort(method), -5) << name;
    ASSERT_TRUE(canceller.Found()) << name;
    EXPECT_EQ(canceller.Owner(), top) << name;
    EXPECT_TRUE(canceller.OwnerDisabled()) << name;
    EXPECT_TRUE(IsWindowEnabled(top)) << name << ": given back when the dialog closed";
  }
}

TEST_F(Container, ASiteThatRefusesInPlaceActivationIsLeftWithoutWindowOrWorkers) {
  const std::set<DWORD> before = ThreadsOfThisProcess();
  TestContainer other;
  other.Site().inPlaceActivateAnswer = E_ACCESSDENIED;
  EXPECT_EQ(other.Create(L"CORVANE.CorvaneCtrl.1", kDiidDCorvaneEvents), E_ACCESSDENIED);
  EXPECT_EQ(other.Site().inPlaceActivations, 1);
  HWND refused = other.Site().windowAtInPlaceActivation;
  EXPECT_NE(refused, nullptr);  // the site was told once the window existed
  EXPECT_FALSE(IsWindow(refused));
  EXPECT_EQ(other.ControlWindow(), nullptr);
  EXPECT_EQ(FindWindowExW(other.HostWindow(), nullptr, L"CorvaneControlWindow", nullptr), nullptr);
  // The window's media and audio threads went with it.
  for (DWORD id : NewThreads(before)) EXPECT_TRUE(ThreadHasEnded(id)) << "thread " << id << " still runs";
  // Without a window the control answers as one that was never activated.
  VARIANT result;
  ASSERT_EQ(other.Call(L"MonitorConnect", {TextArg(L"127.0.0.1"), ShortArg(1), TextArg(L"a"), TextArg(L"b")}, &result),
            S_OK);
  EXPECT_EQ(V_I2(&result), -11);
  EXPECT_EQ(other.GetNumber(L"MonitorStatus"), 0);
  // A later activation that the site accepts works.
  other.Site().inPlaceActivateAnswer = S_OK;
  EXPECT_EQ(other.DoVerb(OLEIVERB_INPLACEACTIVATE), S_OK);
  EXPECT_EQ(other.Site().inPlaceActivations, 2);
  EXPECT_NE(other.ControlWindow(), nullptr);
  EXPECT_EQ(GetParent(other.ControlWindow()), other.HostWindow());
}

TEST_F(Container, PersistsOnlyItsVersionAndExtent) {
  IPersistStreamInit* persist = nullptr;
  ASSERT_EQ(container.Object()->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist)), S_OK);
  VARIANT name = TextArg(L"saved");
  container.Put(L"DefaultFileName", name);
  VariantClear(&name);
  IStream* stream = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  ASSERT_EQ(persist->Save(stream, TRUE), S_OK);
  STATSTG stat = {};
  stream->Stat(&stat, STATFLAG_NONAME);
  EXPECT_EQ(stat.cbSize.QuadPart, 12u);
  LARGE_INTEGER zero = {};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  DWORD version = 0;
  stream->Read(&version, sizeof version, nullptr);
  EXPECT_EQ(version, 0x10000u);
  persist->Release();

  // A second control loaded from the saved data starts from the defaults.
  TestContainer second;
  ASSERT_EQ(second.Create(L"CORVANE.CorvaneCtrl.1", kDiidDCorvaneEvents), S_OK);
  IPersistStreamInit* load = nullptr;
  second.Object()->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&load));
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  EXPECT_EQ(load->Load(stream), S_OK);
  EXPECT_EQ(second.GetText(L"DefaultFileName"), L"");
  load->Release();
  stream->Release();
}

TEST_F(Container, PersistsInAStorageToo) {
  IPersistStorage* persist = nullptr;
  ASSERT_EQ(container.Object()->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(&persist)), S_OK);
  ILockBytes* bytes = nullptr;
  ASSERT_EQ(CreateILockBytesOnHGlobal(nullptr, TRUE, &bytes), S_OK);
  IStorage* storage = nullptr;
  ASSERT_EQ(StgCreateDocfileOnILockBytes(bytes, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &storage), S_OK);
  EXPECT_EQ(persist->Save(storage, TRUE), S_OK);
  EXPECT_EQ(persist->SaveCompleted(nullptr), S_OK);
  IStream* contents = nullptr;
  ASSERT_EQ(storage->OpenStream(L"Contents", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &contents), S_OK);
  DWORD version = 0;
  contents->Read(&version, sizeof version, nullptr);
  EXPECT_EQ(version, 0x10000u);
  contents->Release();
  EXPECT_EQ(persist->Load(storage), S_OK);
  persist->Release();
  storage->Release();
  bytes->Release();
}

// Dialog units in pixels of a dialog's font, by the rule that dialogs use: the average width of
// the 52 Latin letters and the font's height are 4 and 8 units.
SIZE DialogUnitsInPixels(HWND dialog, int x, int y) {
  HDC dc = GetDC(dialog);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)));
  TEXTMETRICW metrics = {};
  GetTextMetricsW(dc, &metrics);
  SIZE letters = {};
  GetTextExtentPoint32W(dc, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &letters);
  SelectObject(dc, old);
  ReleaseDC(dialog, dc);
  const int baseX = (letters.cx / 26 + 1) / 2;
  return {MulDiv(x, baseX, 4), MulDiv(y, metrics.tmHeight, 8)};
}

TEST_F(Container, PropertyPageIsTheEmptyGeneralPage) {
  IPropertyPage* page = nullptr;
  ASSERT_EQ(CoCreateInstance(kClsidCorvanePropPage, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                             reinterpret_cast<void**>(&page)),
            S_OK);
  PROPPAGEINFO info = {};
  info.cb = sizeof info;
  ASSERT_EQ(page->GetPageInfo(&info), S_OK);
  EXPECT_STREQ(info.pszTitle, L"General");
  CoTaskMemFree(info.pszTitle);
  RECT rect = {0, 0, 300, 100};
  EXPECT_EQ(page->Activate(container.HostWindow(), &rect, FALSE), S_OK);
  // The size is the page's 250 x 62 dialog units in pixels of the font the page shows.
  HWND dialog = FindWindowExW(container.HostWindow(), nullptr, L"#32770", nullptr);
  ASSERT_NE(dialog, nullptr);
  const SIZE pixels = DialogUnitsInPixels(dialog, 250, 62);
  EXPECT_GT(pixels.cx, 250);  // a unit error could not pass unseen
  EXPECT_EQ(info.size.cx, pixels.cx);
  EXPECT_EQ(info.size.cy, pixels.cy);
  EXPECT_EQ(page->IsPageDirty(), S_FALSE);
  EXPECT_EQ(page->Deactivate(), S_OK);
  page->Release();
}

}  // namespace
}  // namespace corvane::test
