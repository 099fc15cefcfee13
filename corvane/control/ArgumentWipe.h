// The text arguments of an automation call are wiped before their memory goes back to the heap:
// the connect methods receive the camera account among them.
#pragma once

#include <functional>
#include <vector>

#include "corvane/control/AutoValue.h"

namespace corvane {

// Overwrites every text argument with zero bytes (keeping its length).
void WipeTextArguments(std::vector<AutoValue>& args);

// Test seam: sees the arguments of each call right after they were wiped, before they are freed.
void SetWipedArgumentsObserver(std::function<void(const std::vector<AutoValue>&)> observer);

}  // namespace corvane
