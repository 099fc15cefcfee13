// Start-up, the periodic search, the datagram handler and the camera list.
#include "tallowmere/AppController.h"

#include <QDialog>
#include <QMainWindow>
#include <algorithm>
#include <chrono>
#include <cstring>

#include "codec/PacketCodec.h"
#include "tallowmere/AlertPanel.h"
#include "tallowmere/CustomTableView.h"
#include "tallowmere/Localization.h"
#include "tallowmere/OpenPanel.h"
#include "tallowmere/RunLoopGate.h"
#include "tallowmere/Trace.h"
#include "tallowmere/Workspace.h"
#include "tallowmere/language.h"

ControllerServices ControllerServices::Defaults() {
  ControllerServices s;
  s.listInterfaces = [] { return GetIpAddrTable(); };
  // A steady clock is unaffected by changes to the system time. Only differences between its
  // values mean anything here.
  s.monotonicSeconds = [] {
    return static_cast<std::int64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
  };
  s.showAlert = [](const QString& text) { RunAlertPanel(text); };
  s.openUrl = OpenURLInBrowser;
  s.openFile = [](const QString& type) { return RunOpenPanel(type); };
  s.runCommand = StartDetachedCommand;
  return s;
}

// Builds the windows but opens no socket and starts no timer; both wait for
// applicationDidFinishLaunching.
AppController::AppController(ControllerSettings settings, ControllerServices services, QObject* parent)
    : QObject(parent),
      settings_(std::move(settings)),
      services_(std::move(services)),
      datagram_(std::make_unique<CRecv_u>()) {
  buildWindows();
}

AppController::~AppController() { applicationWillTerminate(); }

// When the socket cannot be made, this returns before the double-click handler is connected and
// the timer is created, so the window stays up but no periodic search runs.
void AppController::applicationDidFinishLaunching() {
  int error = 0;
  server_ = UDPServer::init(this, settings_.bindAddressNet, settings_.bindPort, &error);
  if (!server_) {
    Trace("Socket set-up failed: %d", error);
    AfxMessageBox(QString::fromUtf8(g_str_err_socket));
    return;
  }
  connect(table_, &QAbstractItemView::doubleClicked, this, [this] { doubleClickCamera(table_); });
  // Sends the first search at once instead of waiting for the first timer tick.
  refreshList();
  timer = std::make_unique<DefaultModeTimer>(settings_.timerIntervalMs, [this] { searchRequestTimer(); });
}

void AppController::refreshList() {
  // The interfaces are read before the search goes out, because each reply is compared with
  // ipTables to set same_subnet.
  ipTables = services_.listInterfaces ? services_.listInterfaces() : std::nullopt;
  searchRequest();
}

// The timer ticks more often than searches are sent. With the default tick of one second and a
// last search at 100, the ticks at 101 and 102 give differences of 1 and 2 and do nothing; the one
// at 103 searches.
void AppController::searchRequestTimer() {
  const std::int64_t now = services_.monotonicSeconds();
  Trace("Timer Event: %lld, %lld", static_cast<long long>(now), static_cast<long long>(lastUpdateTime));
  // A clock that went back (now before the last search) must not stop the search until it has
  // caught up again.
  if (now - lastUpdateTime > 2 || now < lastUpdateTime) {
    Trace("Timer Event OK: %lld, %lld", static_cast<long long>(now), static_cast<long long>(lastUpdateTime));
    searchRequest();
  }
}

// Each search also ages the list: a camera marked as updated loses its mark, and one still without
// it is removed. A camera that answers the search at 100 and then falls silent loses its mark at
// 103 and its row at 106.
void AppController::searchRequest() {
  const std::int64_t now = services_.monotonicSeconds();
  Trace("Search Request %lld", static_cast<long long>(now));
  // Noted before the send, so a failed attempt counts too and the next tick does not retry at
  // once.
  lastUpdateTime = now;

  CSend packet;
  // Without a socket (its set-up failed at start) the search cannot be sent either.
  if (!server_ || !BuildMoiSearch(packet) ||
      packet.Send_u(server_->getSocket(), settings_.searchAddress.c_str(), settings_.searchPort) != 0) {
    AfxMessageBox(QString::fromUtf8(g_str_err_socket));
    // Leaving here skips the ageing: cameras do not lose their marks for a search that was never
    // sent.
    return;
  }

  // The table is told before the list loses a row and after it has.
  bool removing = false;
  {
    std::lock_guard<std::mutex> lock(camerasLock);
    removing = std::any_of(cameras.begin(), cameras.end(), [](const Camera& c) { return !c.updated; });
  }
  // The table is told with camerasLock released, since cameraAtRow takes the same mutex and a
  // std::mutex cannot be locked twice by one thread.
  if (removing) beginTableReload();
  {
    std::lock_guard<std::mutex> lock(camerasLock);
    // Runs backwards so that an erase shifts only rows already visited.
    for (int i = static_cast<int>(cameras.size()) - 1; i >= 0; --i) {
      if (cameras[i].updated) {
        cameras[i].updated = false;
        Trace("Camera False Updated: %d", i);
      } else {
        cameras.erase(cameras.begin() + i);
        Trace("Camera Removed: %d", i);
      }
    }
  }
  if (removing) endTableReload();
}

void AppController::processDataFromAddress(const QByteArray& data, const QByteArray& /*address*/) {
  // The parser works in place (it unscrambles): give it its own copy of the datagram.
  datagramBytes_.assign(data.begin(), data.end());
  CRecv_u& packet = *datagram_;
  packet.Recv(datagramBytes_.data(), static_cast<std::int32_t>(datagramBytes_.size()));
  std::int16_t command = -1;
  if (!packet.CheckCommand(&command, MOIP_INIT_FLAG)) return;

  if (command == MOIP_CMD_SEARCH_REPLY) {
    MoiSearchReply reply;
    if (!ReadMoiSearchReply(packet, &reply)) return;
    Camera camera = CameraFromReply(reply);
    camera.updated = true;
    camera.same_subnet = IsInSameSubnet(camera, ipTables ? &*ipTables : nullptr);

    // Whether the list changes is known before it does, so that the table hears of it first.
    const std::string id = camera.IdText();
    auto sameId = [&](const Camera& c) { return c.IdText() == id; };
    bool existed = false;
    // A camera not yet listed always counts as a change; a known one does only if it differs from
    // the stored copy.
    bool changed = true;
    {
      std::lock_guard<std::mutex> lock(camerasLock);
      auto it = std::find_if(cameras.begin(), cameras.end(), sameId);
      existed = it != cameras.end();
      if (existed) changed = *it != camera;
    }
    if (existed)
      Trace("Camera Found (Existed)");
    else
      Trace("Camera Found (New)");
    if (changed) beginTableReload();
    {
      std::lock_guard<std::mutex> lock(camerasLock);
      // Looked up again, because the lock was released in between and the earlier iterator may no
      // longer be valid. An unchanged camera is stored as well, which renews its updated mark for
      // the next search.
      auto it = std::find_if(cameras.begin(), cameras.end(), sameId);
      if (it != cameras.end())
        *it = camera;
      else
        cameras.push_back(camera);
    }
    if (changed) endTableReload();
  } else if (command == MOIP_CMD_SET_RESULT) {
    MoiSetNetworkResult result;
    // A result of 0 passes silently; any other value is shown as an account error.
    if (ReadMoiSetResult(packet, &result) && result.result != 0) AfxMessageBox(QString::fromUtf8(g_str_err_auth));
  }
}

// The timer goes first, so no tick can search through a server that is already gone. Both pointers
// are reset, so the destructor may call this again after an explicit call.
void AppController::applicationWillTerminate() {
  authorizationCreated_ = false;
  if (timer) {
    timer->invalidate();
    timer.reset();
  }
  if (server_) {
    server_->stop();
    server_.reset();
  }
}

bool AppController::timerRunning() const { return timer && timer->isValid(); }

std::vector<Camera> AppController::camerasSnapshot() const {
  std::lock_guard<std::mutex> lock(camerasLock);
  return cameras;
}

// Hands out a copy, so the caller keeps no reference into a vector that searches and replies
// change. On false, *out is left as it was.
bool AppController::cameraAtRow(int row, Camera* out) const {
  std::lock_guard<std::mutex> lock(camerasLock);
  if (row < 0 || row >= static_cast<int>(cameras.size())) return false;
  if (out) *out = cameras[static_cast<std::size_t>(row)];
  return true;
}

// Matches by id rather than by row, so a copy taken when a dialog opened still finds its camera
// after rows have moved.
void AppController::removeCamera(const Camera& camera) {
  const std::string id = camera.IdText();
  auto sameId = [&](const Camera& c) { return c.IdText() == id; };
  {
    std::lock_guard<std::mutex> lock(camerasLock);
    if (std::none_of(cameras.begin(), cameras.end(), sameId)) return;
  }
  beginTableReload();
  {
    std::lock_guard<std::mutex> lock(camerasLock);
    cameras.erase(std::find_if(cameras.begin(), cameras.end(), sameId));
  }
  endTableReload();
}

void AppController::beginTableReload() {
  if (table_) table_->beginReloadData();
}

void AppController::endTableReload() {
  if (table_) table_->endReloadData();
}

// Blocks until the dialog ends and returns its code. The stack lets stopModalWithCode reach the
// innermost window. A dialog dismissed with Escape yields QDialog::Rejected, which is 0, and not
// kModalResponseStop.
int AppController::runModalForWindow(QDialog* window) {
  ModalSession session;
  modalStack_.push_back(window);
  const int result = window->exec();
  modalStack_.pop_back();
  return result;
}

void AppController::stopModalWithCode(int code) {
  if (!modalStack_.empty()) modalStack_.back()->done(code);
}

// The text serves as the lookup key, so callers should pass an untranslated string.
void AppController::AfxMessageBox(const QString& text) {
  const QString shown = LocalizedString(text.toUtf8().constData());
  if (services_.showAlert) services_.showAlert(shown);
}
