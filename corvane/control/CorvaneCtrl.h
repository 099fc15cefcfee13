// CCorvaneCtrl: the Corvane ActiveX control. The portable CorvaneCore holds the state, the
// window-message handlers and the automation members; this class adds the COM object, the
// control window with its worker threads, and the platform services that the core asks for.
#pragma once

#include <windows.h>

#include <memory>

#include "corvane/control/ControlHost.h"
#include "corvane/control/CorvaneCore.h"
#include "corvane/control/ManagementThread.h"
#include "corvane/control/MonitorSession.h"
#include "corvane/control/OleControl.h"
#include "corvane/control/PtzGrid.h"
#include "corvane/control/VideoPainter.h"
#include "corvane/control/WindowMailbox.h"
#include "corvane/control/WorkerThread.h"

namespace corvane {

class CCorvaneCtrl : public COleControl, public ControlHost {
 public:
  CCorvaneCtrl();
  ~CCorvaneCtrl() override;

  CorvaneCore& Core() { return core_; }
  // The PTZ grid's arrow cursors, resources 213 to 220 in that order.
  HCURSOR PtzCursor(int index) const { return PtzCursors[index]; }

  // --- COleControl -------------------------------------------------------------------------
  REFCLSID GetClassId() const override;
  REFIID GetEventInterfaceId() const override;
  REFIID GetDispatchInterfaceId() const override;
  ITypeInfo* GetTypeInfoOf(REFGUID guid, LCID lcid) override;
  UINT GetUserTypeNameId() const override;
  DWORD GetMiscStatus() const override;
  REFCLSID GetPropertyPageId() const override;
  DWORD GetControlVersion() const override;
  bool OnCreateWindow() override;
  void OnDestroyWindow() override;
  void OnDraw(HDC dc, const RECT& bounds) override;
  bool OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  using COleControl::GetMiscStatus;

  // --- IDispatch, through the control's type library and member table -----------------------
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID dispid, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* exception, UINT* argError) override;

  // --- ControlHost -------------------------------------------------------------------------
  void FireEvent(int dispid, const std::vector<AutoValue>& args) override;
  int StartSession(SessionKind kind, std::uint32_t address, std::uint16_t port, const std::string& user,
                   const std::string& password) override;
  int StopSession(SessionKind kind) override;
  int PostToSession(SessionKind kind, ThreadMessage message) override;
  bool PostToMedia(ThreadMessage message) override;
  bool PostToAudio(ThreadMessage message) override;
  int StartSearch() override;
  bool ResolveHost(const std::string& host, std::uint32_t& address) override;
  std::string DisplayCameraName(const char* field, std::size_t width) override;
  bool StoreCameraName(const std::string& text, std::uint8_t* field, std::size_t width) override;
  std::string LocalTimeText() override;
  void RepaintVideo() override;
  void OpenFolderInShell(const std::string& folder) override;
  void SetModified() override { SetModifiedFlag(); }
  bool AskSaveFile(const char* defaultExtension, const std::string& suggestedName, const char* filter,
                   std::string& path) override;
  bool AskOpenFile(const char* filter, std::string& path) override;
  int AskFolder(std::string& path) override;
  bool WindowAlive() override;
  bool WriteFolderKey(const char* keyName, const std::string& path) override;
  bool WriteWholeFile(const std::string& path, const std::string& bytes) override;
  std::string ResolvePath(const std::string& path) override;

 private:
  void ReadRecordFolders();
  void ProbeProtectedMode();
  void DrainWindowQueue();
  // The video window's mouse input (PTZ grid, focus, full screen); true when the message is not
  // to be passed on to default handling.
  bool HandleVideoInput(UINT message, WPARAM wParam, LPARAM lParam);
  void ToggleFullScreen();

  CorvaneCore core_;
  HCURSOR PtzCursors[8] = {};
  bool windowsSocketsStarted_ = false;
  PtzPress ptzPress_;
  HWND SavedParent = nullptr;  // kept while in full screen
  WINDOWPLACEMENT SavedPlacement = {};
  // What the workers reach of the control, shared by reference count (made with the window).
  std::shared_ptr<WindowMailbox> windowMailbox_;
  std::shared_ptr<TalkFrameTarget> talkTarget_;
  std::shared_ptr<VideoPainter> painter_;  // shared with the media thread
  std::unique_ptr<CMonitorSession> monitor_;
  std::unique_ptr<CManagementSession> management_;
  WorkerThread media_{Receiver::Media};
  WorkerThread audio_{Receiver::Audio};
  WorkerThread search_{Receiver::Search};
};

HRESULT CreateCorvaneCtrl(IUnknown* outer, REFIID iid, void** object);

// The control's type library for a locale: from its registration for that locale (with the
// registration's own fallbacks), else from the module itself. Loaded once per locale and process;
// not AddRef'ed.
ITypeLib* CorvaneTypeLibrary(LCID lcid);

}  // namespace corvane
