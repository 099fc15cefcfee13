#pragma once
// The program's run: the socket library, the application object, the main form, the message loop
// until the form closes.
#include <functional>

#include "wendle/main/Main.h"

namespace wendle::main {

// Runs Wendle; `before_run` (optional) sees the created main form before its message loop starts.
// Returns the process exit code.
int RunProgram(const std::function<void(TfrmMain& form)>& before_run = {});

}  // namespace wendle::main
