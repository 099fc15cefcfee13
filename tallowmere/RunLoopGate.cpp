/*
 * Counts open modal runs in one shared gate and pauses a timer and a socket notifier while the
 * count is above zero. The gate emits a signal only when the count leaves zero or returns to it.
 * The timer and the socket source answer either signal by reading the gate's state again, and
 * invalidating one ends its service for good.
 */
#include "tallowmere/RunLoopGate.h"

RunLoopGate& RunLoopGate::instance() {
  static RunLoopGate gate;
  return gate;
}

void RunLoopGate::enterModal() {
  // A nested run, 1 to 2, emits nothing.
  if (++modalDepth_ == 1) emit defaultModeLeft();
}

void RunLoopGate::leaveModal() {
  if (modalDepth_ > 0 && --modalDepth_ == 0) emit defaultModeEntered();
}

DefaultModeTimer::DefaultModeTimer(int intervalMs, std::function<void()> onTick, QObject* parent)
    : QObject(parent), onTick_(std::move(onTick)) {
  timer_.setInterval(intervalMs);
  connect(&timer_, &QTimer::timeout, this, [this] {
    if (valid_ && RunLoopGate::instance().isDefaultMode()) onTick_();
  });
  auto& gate = RunLoopGate::instance();
  connect(&gate, &RunLoopGate::defaultModeLeft, this, &DefaultModeTimer::updateRunning);
  connect(&gate, &RunLoopGate::defaultModeEntered, this, &DefaultModeTimer::updateRunning);
  // A timer made during a modal run has missed the signal, so the state is read once here.
  updateRunning();
}

void DefaultModeTimer::invalidate() {
  // The flag must stay false, or the next return to default mode would start the timer again.
  valid_ = false;
  timer_.stop();
}

void DefaultModeTimer::updateRunning() {
  if (valid_ && RunLoopGate::instance().isDefaultMode())
    timer_.start();
  else
    timer_.stop();
}

DefaultModeSocketSource::DefaultModeSocketSource(int socket, std::function<void(int)> onReadable, QObject* parent)
    : QObject(parent),
      notifier_(std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read)),
      onReadable_(std::move(onReadable)) {
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this](QSocketDescriptor s, QSocketNotifier::Type) {
    if (RunLoopGate::instance().isDefaultMode()) onReadable_(static_cast<int>(s));
  });
  auto& gate = RunLoopGate::instance();
  connect(&gate, &RunLoopGate::defaultModeLeft, this, &DefaultModeSocketSource::updateEnabled);
  connect(&gate, &RunLoopGate::defaultModeEntered, this, &DefaultModeSocketSource::updateEnabled);
  updateEnabled();
}

void DefaultModeSocketSource::invalidate() { notifier_.reset(); }

void DefaultModeSocketSource::updateEnabled() {
  if (notifier_) notifier_->setEnabled(RunLoopGate::instance().isDefaultMode());
}
