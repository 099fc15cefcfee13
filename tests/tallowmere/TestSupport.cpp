/*
 * Surrounds an AppController with scripted services and a loopback UDP peer. Harness gives the
 * controller lambdas that record calls in its own vectors and answer from its own fields, so a
 * test changes an answer by setting a field, even after construction. SearchReply and SetResult
 * build datagrams; deliver() passes them straight to the handler, while LoopbackCamera sends them
 * through a real socket. Blocking dialogs are driven by WhenModal, which has to be armed before
 * the call that opens the dialog.
 */
#include "TestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QElapsedTimer>
#include <cstring>
#include <memory>

#include "codec/PacketCodec.h"

namespace tt {

std::uint32_t Ip(const char* dotted) { return inet_addr(dotted); }

LoopbackCamera::LoopbackCamera() {
  socket_ = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(socket_, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(socket_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
}

LoopbackCamera::~LoopbackCamera() { ::close(socket_); }

std::optional<std::vector<std::uint8_t>> LoopbackCamera::receive(int timeoutMs) {
  pollfd p{socket_, POLLIN, 0};
  if (::poll(&p, 1, timeoutMs) <= 0) return std::nullopt;
  // A UDP datagram over IPv4 carries at most 65507 bytes, so 70000 does not cut one short.
  std::vector<std::uint8_t> buffer(70000);
  const ssize_t n = ::recv(socket_, buffer.data(), buffer.size(), 0);
  if (n < 0) return std::nullopt;
  buffer.resize(static_cast<std::size_t>(n));
  return buffer;
}

// Counts empty datagrams too: receive() returns a vector without bytes for them, and only nullopt
// ends the loop.
int LoopbackCamera::drain() {
  int count = 0;
  while (receive(0)) ++count;
  return count;
}

void LoopbackCamera::sendTo(std::uint16_t port, const std::vector<std::uint8_t>& datagram) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  ::sendto(socket_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
}

namespace {

void Put(std::vector<std::uint8_t>& v, const void* p, std::size_t n) {
  const auto* b = static_cast<const std::uint8_t*>(p);
  v.insert(v.end(), b, b + n);
}

std::vector<std::uint8_t> Packet(std::uint16_t command, const std::vector<std::uint8_t>& payload) {
  std::vector<std::uint8_t> d = {'M', 'O', '_', 'I', static_cast<std::uint8_t>(command & 0xFF),
                                 static_cast<std::uint8_t>(command >> 8)};
  d.resize(15, 0);  // flag and key
  const std::uint32_t n = static_cast<std::uint32_t>(payload.size());
  // The length goes in twice, low byte first, after the 15 bytes above. That puts the payload at
  // offset 23, so 64 payload bytes make an 87-byte datagram.
  for (int copy = 0; copy < 2; ++copy)
    for (int i = 0; i < 4; ++i) d.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
  d.insert(d.end(), payload.begin(), payload.end());
  return d;
}

}  // namespace

std::vector<std::uint8_t> SearchReply(const ReplyFields& s) {
  std::vector<std::uint8_t> p;
  std::uint8_t id[13] = {}, alias[21] = {};
  // A text that fills its field has no closing zero: a 13-byte id takes all 13, a longer one is
  // cut, a shorter one stays padded with zeros.
  std::memcpy(id, s.id.data(), std::min<std::size_t>(13, s.id.size()));
  std::memcpy(alias, s.alias.data(), std::min<std::size_t>(21, s.alias.size()));
  Put(p, id, 13);
  Put(p, alias, 21);
  for (const char* a : {s.ip, s.mask, s.gateway, s.dns}) {
    const std::uint32_t v = Ip(a);
    Put(p, &v, 4);
  }
  const std::uint32_t reserved = 0xDEADBEEF;
  Put(p, &reserved, 4);
  Put(p, s.sysver, 4);
  Put(p, s.appver, 4);
  const std::uint16_t port = htons(s.portHost);
  Put(p, &port, 2);
  // The fields above add up to 64 bytes (13 + 21 + 16 + 4 + 8 + 2). A larger payloadSize pads with
  // 0x11, a smaller one cuts from the end, the port first.
  p.resize(static_cast<std::size_t>(s.payloadSize), 0x11);
  return Packet(1, p);
}

std::vector<std::uint8_t> SetResult(std::int16_t value, int payloadSize) {
  // Low byte first: -2 goes out as FE FF.
  std::vector<std::uint8_t> p = {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>((value >> 8) & 0xFF)};
  p.resize(static_cast<std::size_t>(payloadSize));
  return Packet(3, p);
}

Harness::Harness(bool start, const std::function<void(ControllerSettings&)>& tweak,
                 const std::function<void(ControllerServices&)>& tweakServices) {
  IpTable lan;
  lan.name = "eth0";
  lan.ipAddr = static_cast<std::int32_t>(Ip("192.168.1.10"));
  lan.ipMask = static_cast<std::int32_t>(Ip("255.255.255.0"));
  interfaces = std::vector<IpTable>{lan};

  ControllerSettings settings;
  settings.bindAddressNet = htonl(INADDR_LOOPBACK);
  settings.bindPort = 0;
  settings.searchAddress = "127.0.0.1";
  settings.searchPort = camera.port();
  settings.timerIntervalMs = 20;
  settings.uploadWaitSeconds = 2;
  settings.connectWaitSeconds = 2;

  // Runs after the defaults and before the controller exists, so a test's own settings win.
  if (tweak) tweak(settings);

  ControllerServices services;
  services.listInterfaces = [this] { return interfaces; };
  services.monotonicSeconds = [this] { return now; };
  services.showAlert = [this](const QString& text) { alerts.push_back(text); };
  services.openUrl = [this](const QString& url) {
    openedUrls.push_back(url);
    return browserStarts;
  };
  services.openFile = [this](const QString&) { return fileToOpen; };
  services.runCommand = [this](const QString& program, const QStringList& args) {
    commands.push_back(QStringList{program} + args);
    return commandStatus;
  };
  if (tweakServices) tweakServices(services);
  controller = std::make_unique<AppController>(settings, services);
  // Without a start the interface list is still read; with no socket nothing is sent, and the
  // "Socket Error !" that this refresh shows is not part of what a test looks at.
  if (start) {
    controller->applicationDidFinishLaunching();
  } else {
    controller->refreshList();
    alerts.clear();
  }
}

// The controller goes first, while the socket and the fields that its lambdas reach through this
// still exist.
Harness::~Harness() { controller.reset(); }

void Harness::pump(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

bool Harness::pumpUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  // The condition is checked before the clock, so a state already reached succeeds even with a
  // timeout of 0.
  while (!done()) {
    if (t.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// The handler has finished when this returns; neither a socket nor the event loop takes part.
void Harness::deliver(const std::vector<std::uint8_t>& datagram) {
  controller->processDataFromAddress(QByteArray(reinterpret_cast<const char*>(datagram.data()),
                                                static_cast<int>(datagram.size())),
                                     QByteArray());
}

void WhenModal(const QString& objectName, std::function<void(QWidget*)> action, int timeoutMs) {
  auto* poll = new QTimer;
  auto started = std::make_shared<QElapsedTimer>();
  started->start();
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, [poll, started, objectName, action, timeoutMs] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->objectName() == objectName && modal->isVisible()) {
      // Stopped first because action may serve events itself, as pump() does, and the timer would
      // then fire into it again. The deletion is deferred since the running lambda belongs to a
      // connection of this timer.
      poll->stop();
      poll->deleteLater();
      action(modal);
    } else if (started->elapsed() > timeoutMs) {
      poll->stop();
      poll->deleteLater();
    }
  });
  poll->start();
}

void CloseAlertsInto(std::vector<QString>* texts, int count) {
  if (count <= 0) return;
  WhenModal(QStringLiteral("alertPanel"), [texts, count](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    if (box) {
      texts->push_back(box->text());
      box->done(QMessageBox::Ok);
    }
    // Armed only after this box is done, so each alert gets a fresh time limit. With a count of 2
    // the calls run with 2, 1 and 0, and the last returns at once.
    CloseAlertsInto(texts, count - 1);
  });
}

}  // namespace tt
