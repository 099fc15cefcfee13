// The shell's "open" operation: hands a web address to the default browser in a normal window.
// Tests see the address through a hook instead of a browser.
#pragma once
#include <functional>
#include <string>

namespace wendle::ui {

// Asks the shell to open the address (a text of the layer, WinText.h); true when the shell took it.
bool ShellOpen(const std::string& address);

using ShellOpenHook = std::function<bool(const std::string& address)>;
void SetShellOpenHook(ShellOpenHook hook);

}  // namespace wendle::ui
