// A ControlHost that records what the control's core asks of its platform: events, posts to
// the workers, shell and repaint requests. Posted heap objects are kept so tests can look at them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "corvane/control/ControlHost.h"
#include "corvane/control/MemberTable.h"
#include "corvane/core/PathRules.h"

namespace corvane::test {

struct FiredEvent {
  int dispid;
  std::vector<AutoValue> args;
};

// Shared pointers keep an entry copyable, so a test can copy it out of the list and still hold the
// objects after the host is gone.
struct Posted {
  std::string target;  // "monitor", "management", "media", "audio"
  unsigned message;
  std::intptr_t wParam;
  std::intptr_t lParam;
  std::shared_ptr<HeapObject> wObject;
  std::shared_ptr<HeapObject> lObject;
};

class FakeControlHost : public ControlHost {
 public:
  std::vector<FiredEvent> events;
  std::vector<Posted> posts;
  std::vector<std::string> shellFolders;
  int repaints = 0;
  int modified = 0;
  // Any value but 0 is handed back as it stands, and the refused post leaves no entry in posts.
  int sessionPostResult = 0;  // what a session post answers
  bool mediaPostResult = true;
  int startSessionResult = 0;
  int stopSessionResult = 0;
  std::vector<std::string> sessionStarts;
  std::string timeText = "20091026101521";
  // Answers all three dialogs, open file and folder included, not just the save dialog.
  bool saveDialogAnswer = false;
  std::string dialogPath;
  std::vector<std::pair<std::string, std::string>> writtenFiles;

  void FireEvent(int dispid, const std::vector<AutoValue>& args) override { events.push_back({dispid, args}); }
  // The start is noted before the result is returned, so a start set to fail still shows up. User
  // "admin" on a monitor session gives "monitor:admin"; the last string is not kept.
  int StartSession(SessionKind kind, std::uint32_t address, std::uint16_t port, const std::string& user,
                   const std::string&) override {
    sessionStarts.push_back((kind == SessionKind::Monitor ? "monitor:" : "management:") + user);
    sessionEndpoints.emplace_back(address, port);
    return startSessionResult;
  }
  // Grows in step with sessionStarts: the entry at an index belongs to the start at the same
  // index.
  std::vector<std::pair<std::uint32_t, std::uint16_t>> sessionEndpoints;  // both in network order
  int StopSession(SessionKind kind) override {
    sessionStops.push_back(kind == SessionKind::Monitor ? "monitor" : "management");
    return stopSessionResult;
  }
  std::vector<std::string> sessionStops;
  int PostToSession(SessionKind kind, ThreadMessage m) override {
    if (sessionPostResult != 0) return sessionPostResult;  // the objects are freed with m
    Record(kind == SessionKind::Monitor ? "monitor" : "management", m);
    return 0;
  }
  bool PostToMedia(ThreadMessage m) override {
    if (!mediaPostResult) return false;  // the objects are freed with m
    Record("media", m);
    return true;
  }
  bool PostToAudio(ThreadMessage m) override {
    Record("audio", m);
    return true;
  }
  int StartSearch() override { return 0; }
  // For any other name the address is left untouched, so it means something only when the answer
  // is true.
  bool ResolveHost(const std::string& host, std::uint32_t& address) override {
    if (host != "camera.local") return false;
    // Network order as a little-endian machine stores it: the bytes in memory are C0 A8 01 0A,
    // that is 192, 168, 1, 10.
    address = 0x0A01A8C0;  // 192.168.1.10
    return true;
  }
  std::string DisplayCameraName(const char* field, std::size_t width) override {
    std::size_t n = 0;
    while (n < width && field[n]) ++n;
    return std::string(field, n);
  }
  bool StoreCameraName(const std::string& text, std::uint8_t* field, std::size_t) override {
    std::copy(text.begin(), text.end(), field);
    field[text.size()] = 0;
    return true;
  }
  // The time stands still until a test sets another text, so results built from it can be compared
  // exactly.
  std::string LocalTimeText() override { return timeText; }
  void RepaintVideo() override { ++repaints; }
  void OpenFolderInShell(const std::string& folder) override { shellFolders.push_back(folder); }
  void SetModified() override { ++modified; }
  // The path is filled in even when the answer is false, so only the return value tells a
  // cancelled dialog from an accepted one.
  bool AskSaveFile(const char*, const std::string&, const char*, std::string& path) override {
    Dialog();
    path = dialogPath;
    return saveDialogAnswer;
  }
  bool AskOpenFile(const char*, std::string& path) override {
    Dialog();
    path = dialogPath;
    return saveDialogAnswer;
  }
  int AskFolder(std::string& path) override {
    Dialog();
    path = dialogPath;
    return saveDialogAnswer ? 1 : 0;
  }
  bool WindowAlive() override { return windowAlive; }
  int dialogs = 0;
  bool windowAlive = true;
  bool windowGoesDuringDialog = false;  // the host releases the control while a dialog is open
  // The write is listed even when folderKeyWrites makes it fail.
  bool WriteFolderKey(const char* key, const std::string& path) override {
    folderKeys.emplace_back(key, path);
    return folderKeyWrites;
  }
  std::vector<std::pair<std::string, std::string>> folderKeys;
  bool folderKeyWrites = true;
  bool WriteWholeFile(const std::string& path, const std::string& bytes) override {
    // Runs before the file is listed, so the callback does not yet find this write in
    // writtenFiles.
    if (whileWriting) whileWriting();
    writtenFiles.emplace_back(path, bytes);
    // A path containing "missing" stands for a failed write, yet its bytes are listed above all
    // the same.
    return path.find("missing") == std::string::npos;
  }
  std::function<void()> whileWriting;  // runs as a file is written
  // Paths are resolved by their text only: no links here. Every call is counted.
  std::string ResolvePath(const std::string& path) override {
    // Keeps the path as the caller gave it, before normalizing.
    resolvedPaths.push_back(path);
    return LexicalNormalPath(path);
  }
  std::vector<std::string> resolvedPaths;

  // Names come in firing order, repeats included. Each fired dispid must be one that FindEvent
  // knows, as its result is dereferenced directly.
  std::vector<std::string> EventNames() const {
    std::vector<std::string> names;
    for (const FiredEvent& e : events) names.push_back(FindEvent(e.dispid)->name);
    return names;
  }

 private:
  // The window goes before the dialog call returns, so a caller that asks WindowAlive() afterwards
  // gets false. It stays false until a test sets it again.
  void Dialog() {
    ++dialogs;
    if (windowGoesDuringDialog) windowAlive = false;
  }
  // Takes the heap objects out of the message, whose own pointers are empty afterwards; the entry
  // in posts then keeps them alive. A message without objects gives null pointers.
  void Record(const std::string& target, ThreadMessage& m) {
    Posted p{target, m.message, m.wParam, m.lParam, std::shared_ptr<HeapObject>(m.wObject.release()),
             std::shared_ptr<HeapObject>(m.lObject.release())};
    posts.push_back(std::move(p));
  }
};

}  // namespace corvane::test
