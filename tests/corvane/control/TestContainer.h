// A minimal control container for tests: a host window with a client site that in-place
// activates a control, late-bound calls by name through IDispatch, and an event sink attached
// to the control's connection point that records every event with the thread it arrived on.
#pragma once

#include <windows.h>
#include <ocidl.h>
#include <oleidl.h>

#include <functional>
#include <string>
#include <vector>

namespace corvane::test {

struct ReceivedEvent {
  DISPID dispid;
  std::vector<std::wstring> args;  // each argument as text
  DWORD threadId;
};

class EventSink;
class ClientSite;
class TestFrame;

// What the container's site and frame were told by the control, and what the site answers.
struct SiteLog {
  int inPlaceActivations = 0;
  int inPlaceDeactivations = 0;
  int uiActivations = 0;
  int uiDeactivations = 0;
  // The control's window as the site saw it when it heard of the in-place activation.
  HWND windowAtInPlaceActivation = nullptr;
  std::vector<BOOL> focusNotices;  // IOleControlSite::OnFocus
  // The frame's active object (held while set), and every SetActiveObject it received.
  IOleInPlaceActiveObject* activeObject = nullptr;
  int activeObjectCalls = 0;
  // Answers of the site.
  bool userMode = true;          // the ambient UserMode
  HWND windowOverride = nullptr; // the site's window instead of the host window, when set
  HRESULT inPlaceActivateAnswer = S_OK;  // what OnInPlaceActivate answers
};

class TestContainer {
 public:
  TestContainer();
  ~TestContainer();

  // Creates the control by ProgID, sets the site, initialises and in-place activates it, and
  // connects the event sink to `eventIid`.
  HRESULT Create(const wchar_t* progId, REFIID eventIid);
  // The same with a control made by the caller; the container takes over its reference.
  HRESULT Create(IOleObject* object, REFIID eventIid);
  // The same with a control made by a class factory (a module loaded by path).
  HRESULT CreateFrom(IClassFactory* factory, REFIID eventIid);
  // Deactivates (the control window is destroyed) and releases the control.
  void Destroy();

  // Calls the control's DoVerb with this container's site and host window.
  HRESULT DoVerb(LONG verb);

  HWND HostWindow() const { return host_; }
  SiteLog& Site();
  HWND ControlWindow() const;
  IOleObject* Object() const { return object_; }
  IDispatch* Dispatch() const { return dispatch_; }

  // Late-bound access by name.
  HRESULT Get(const wchar_t* name, VARIANT* result);
  HRESULT Put(const wchar_t* name, const VARIANT& value, EXCEPINFO* exception = nullptr);
  HRESULT Call(const wchar_t* name, std::vector<VARIANT> args, VARIANT* result);
  HRESULT CallNamed(const wchar_t* name, const std::vector<std::wstring>& argNames, std::vector<VARIANT> args,
                    VARIANT* result);
  std::wstring GetText(const wchar_t* name);
  // The property as a number; kNoNumber when it cannot be read or is no number.
  static constexpr long kNoNumber = -99999;
  long GetNumber(const wchar_t* name);

  // Pumps this thread's messages until `done` holds or `timeoutMs` passed.
  static bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000);

  std::vector<ReceivedEvent>& Events();
  // Runs inside every event, after it was recorded (a host reacting to an event).
  void OnEvent(std::function<void(DISPID)> reaction);
  std::vector<std::wstring> EventNames();

 private:
  HRESULT Embed(REFIID eventIid);

  HWND host_ = nullptr;
  IOleObject* object_ = nullptr;
  IDispatch* dispatch_ = nullptr;
  SiteLog log_;
  ClientSite* site_ = nullptr;
  TestFrame* frame_ = nullptr;
  EventSink* sink_ = nullptr;
  IConnectionPoint* point_ = nullptr;
  DWORD cookie_ = 0;
};

VARIANT ShortArg(short v);
VARIANT LongArg(long v);
VARIANT BoolArg(bool v);
VARIANT TextArg(const wchar_t* text);  // the caller's VariantClear frees it

}  // namespace corvane::test
