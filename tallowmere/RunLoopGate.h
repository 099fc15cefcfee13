#pragma once
// The search timer and the datagram socket are served only while no modal dialog or alert runs,
// like run-loop sources registered for the default mode. Qt serves timers and sockets inside modal
// loops too, so every modal run goes through a ModalSession and the two sources pause meanwhile.
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <functional>
#include <memory>

class RunLoopGate : public QObject {
  Q_OBJECT
 public:
  static RunLoopGate& instance();
  bool isDefaultMode() const { return modalDepth_ == 0; }
  int modalDepth() const { return modalDepth_; }

  void enterModal();
  void leaveModal();

 signals:
  void defaultModeLeft();
  void defaultModeEntered();

 private:
  int modalDepth_ = 0;
};

// Marks one modal run; sources pause from construction to destruction.
class ModalSession {
 public:
  ModalSession() { RunLoopGate::instance().enterModal(); }
  ~ModalSession() { RunLoopGate::instance().leaveModal(); }
  ModalSession(const ModalSession&) = delete;
  ModalSession& operator=(const ModalSession&) = delete;
};

// A repeating timer that does not fire while a modal run is open.
class DefaultModeTimer : public QObject {
  Q_OBJECT
 public:
  DefaultModeTimer(int intervalMs, std::function<void()> onTick, QObject* parent = nullptr);
  void invalidate();
  bool isValid() const { return valid_; }

 private:
  void updateRunning();
  QTimer timer_;
  std::function<void()> onTick_;
  bool valid_ = true;
};

// Read events of a socket, delivered only while no modal run is open; data meanwhile waits in the
// socket.
class DefaultModeSocketSource : public QObject {
  Q_OBJECT
 public:
  DefaultModeSocketSource(int socket, std::function<void(int socket)> onReadable, QObject* parent = nullptr);
  void invalidate();

 private:
  void updateEnabled();
  std::unique_ptr<QSocketNotifier> notifier_;
  std::function<void(int)> onReadable_;
};
