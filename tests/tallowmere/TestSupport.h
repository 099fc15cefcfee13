#pragma once
// Shared pieces of the Tallowmere tests: a loopback camera socket, reply datagrams, and a controller
// whose clock, interfaces, alerts, browser, file panel and command runner are scripted.
#include <QString>
#include <QWidget>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tallowmere/AppController.h"

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace tt {

std::uint32_t Ip(const char* dotted);  // network order

// A UDP socket on 127.0.0.1 that plays the cameras: it receives what the program sends and sends
// replies to the program's port.
class LoopbackCamera {
 public:
  LoopbackCamera();
  ~LoopbackCamera();
  std::uint16_t port() const { return port_; }
  // One datagram, or nothing within timeoutMs.
  std::optional<std::vector<std::uint8_t>> receive(int timeoutMs);
  int drain();  // discards what is waiting; returns how many datagrams
  void sendTo(std::uint16_t port, const std::vector<std::uint8_t>& datagram);

 private:
  int socket_ = -1;
  std::uint16_t port_ = 0;
};

struct ReplyFields {
  std::string id = "CAM0001";
  std::string alias;  // raw bytes
  const char* ip = "192.168.1.20";
  const char* mask = "255.255.255.0";
  const char* gateway = "192.168.1.1";
  const char* dns = "192.168.1.1";
  std::uint8_t sysver[4] = {1, 2, 3, 4};
  std::uint8_t appver[4] = {5, 6, 7, 8};
  std::uint16_t portHost = 80;
  int payloadSize = 64;  // 64, 65 or 195 (or fewer to make a broken reply)
};
std::vector<std::uint8_t> SearchReply(const ReplyFields& fields);
std::vector<std::uint8_t> SetResult(std::int16_t value, int payloadSize = 2);

// A controller with everything outside scripted. Sockets bind to 127.0.0.1 on a free port and send
// only to the loopback camera.
struct Harness {
  explicit Harness(bool start = true, const std::function<void(ControllerSettings&)>& tweak = {},
                   const std::function<void(ControllerServices&)>& tweakServices = {});
  ~Harness();
  void pump(int ms);                                      // serves events for ms
  bool pumpUntil(const std::function<bool()>& done, int timeoutMs);
  void deliver(const std::vector<std::uint8_t>& datagram);  // straight to the datagram handler

  LoopbackCamera camera;
  std::int64_t now = 1000;
  std::optional<std::vector<IpTable>> interfaces;
  std::vector<QString> alerts;
  std::vector<QString> openedUrls;
  bool browserStarts = true;  // what the browser service answers
  std::vector<QStringList> commands;
  int commandStatus = 0;      // what the command runner answers (0 started, -1 not)
  std::optional<QString> fileToOpen;
  std::unique_ptr<AppController> controller;
};

// Runs action once on the modal window named objectName as soon as it runs (polled by a timer), so
// that a test can drive a dialog that blocks in its own modal loop. Gives up after timeoutMs.
void WhenModal(const QString& objectName, std::function<void(QWidget*)> action, int timeoutMs = 5000);

// The recorded alerts of the real alert panel (closed by WhenModal) go through this helper.
void CloseAlertsInto(std::vector<QString>* texts, int count);

}  // namespace tt
