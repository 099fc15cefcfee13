// Program entry: Wendle as users get it.
#include <windows.h>

#include "wendle/main/Program.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return wendle::main::RunProgram(); }
