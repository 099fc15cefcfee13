// Wendle with the test driver (test tooling, not the shipped program): it refuses to run outside the
// private test network named by NETNS_SUBNETS, and the driver's environment variables script it
// (TestDriver.h). Built in both editions.
#include <windows.h>

#include <cstdio>
#include <string>

#include "AdapterCheck.h"
#include "TestDriver.h"
#include "wendle/main/Program.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  using namespace wendle::main;
  std::string reason;
  if (!TestNetworkAllowed(&reason)) {
    std::fprintf(stderr, "Wendle test mode: refusing to run: %s\n", reason.c_str());
    return 3;
  }
  const int status = RunProgram([](TfrmMain& form) { StartTestDriver(form); });
  StopTestDriver();
  return status;
}
