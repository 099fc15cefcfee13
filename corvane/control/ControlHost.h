// What the control's portable logic needs from its platform layer: firing events to the host,
// reaching the worker threads, the sessions, the shell, the clock and the dialogs. The Win32
// control implements it; tests implement it with recorders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "corvane/control/AutoValue.h"
#include "corvane/core/HeapObjects.h"

namespace corvane {

// One thread message. A heap object given in wObject/lObject travels as that parameter and
// belongs to the receiver once the post succeeded; when the post fails it is freed here.
struct ThreadMessage {
  unsigned message = 0;
  std::intptr_t wParam = 0;
  std::intptr_t lParam = 0;
  HeapObjectPtr wObject;
  HeapObjectPtr lObject;

  // The parameters as they travel: a heap object's address, or the plain value.
  std::intptr_t PostedW() const { return wObject ? reinterpret_cast<std::intptr_t>(wObject.get()) : wParam; }
  std::intptr_t PostedL() const { return lObject ? reinterpret_cast<std::intptr_t>(lObject.get()) : lParam; }
  // The post succeeded: the objects belong to the receiver now.
  void HandedOver() {
    wObject.release();
    lObject.release();
  }
};

enum class SessionKind { Monitor, Management };

class ControlHost {
 public:
  virtual ~ControlHost() = default;

  // Fires event `dispid` of the event interface to every connected sink, synchronously.
  virtual void FireEvent(int dispid, const std::vector<AutoValue>& args) = 0;

  // Session start: -11 while the previous session thread still runs, -10 when no thread could
  // be started, else 0. Address and port in network order.
  virtual int StartSession(SessionKind kind, std::uint32_t address, std::uint16_t port,
                           const std::string& user, const std::string& password) = 0;
  // Session stop: waits (bounded) for the session thread to end; -11 when it has none, else 0.
  virtual int StopSession(SessionKind kind) = 0;
  // Posts to a session thread: 0 posted, -10 the post failed, -11 the session has no thread.
  virtual int PostToSession(SessionKind kind, ThreadMessage message) = 0;
  // Posts to the media / audio thread; false when the post failed.
  virtual bool PostToMedia(ThreadMessage message) = 0;
  virtual bool PostToAudio(ThreadMessage message) = 0;
  // Starts a camera search; 0 started, -10 not.
  virtual int StartSearch() = 0;

  // Resolves a host name with the system resolver; the first IPv4 address, network order.
  virtual bool ResolveHost(const std::string& host, std::uint32_t& address) = 0;
  // The camera-name display rule: UTF-8 names shown in the local code page.
  virtual std::string DisplayCameraName(const char* field, std::size_t width) = 0;
  // The camera-name storing rule: ANSI text to a UTF-8 field of `width` bytes; false on failure.
  virtual bool StoreCameraName(const std::string& text, std::uint8_t* field, std::size_t width) = 0;
  // Local time as "%Y%m%d%H%M%S".
  virtual std::string LocalTimeText() = 0;

  virtual void RepaintVideo() = 0;
  virtual void OpenFolderInShell(const std::string& folder) = 0;
  virtual void SetModified() = 0;

  // Modal dialogs, owned by the control's window; false when cancelled. A dialog's modal loop runs
  // the host's messages, so a method that showed one asks WindowAlive before it goes on.
  virtual bool AskSaveFile(const char* defaultExtension, const std::string& suggestedName,
                           const char* filter, std::string& path) = 0;
  virtual bool AskOpenFile(const char* filter, std::string& path) = 0;
  // Folder browser: 1 chosen, 0 cancelled, -1 chosen without a file-system path.
  virtual int AskFolder(std::string& path) = 0;
  // The control's window still exists (the host has not deactivated or released the control).
  virtual bool WindowAlive() = 0;
  // Writes a recording folder key under HKEY_LOCAL_MACHINE\SOFTWARE\Quarrendon\Corvane.
  virtual bool WriteFolderKey(const char* keyName, const std::string& path) = 0;
  // Writes a whole file; false when it cannot be created or written or is not a regular file.
  virtual bool WriteWholeFile(const std::string& path, const std::string& bytes) = 0;
  // `path` (absolute) with ".." and links resolved, as an absolute path with '\' separators;
  // empty when it cannot be resolved. Links are followed only in the part that exists.
  virtual std::string ResolvePath(const std::string& path) = 0;
};

}  // namespace corvane
