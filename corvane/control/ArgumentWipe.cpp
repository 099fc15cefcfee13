/*
 * Zeroes the text of automation arguments in place, then shows them to an observer kept in a
 * function-local static, if one is set.
 */
#include "corvane/control/ArgumentWipe.h"

#include "corvane/session/LoginCredentials.h"

namespace corvane {

namespace {
std::function<void(const std::vector<AutoValue>&)>& Observer() {
  static std::function<void(const std::vector<AutoValue>&)> observer;
  return observer;
}
}  // namespace

void WipeTextArguments(std::vector<AutoValue>& args) {
  for (AutoValue& a : args)
    if (!a.text.empty()) WipeBytes(&a.text[0], a.text.size());
  // An empty std::function tests false; calling it would throw.
  if (Observer()) Observer()(args);
}

void SetWipedArgumentsObserver(std::function<void(const std::vector<AutoValue>&)> observer) {
  Observer() = std::move(observer);
}

}  // namespace corvane
