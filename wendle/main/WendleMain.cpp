// Program entry: the application object, the main form, the message loop until the form closes.
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "wendle/main/AdapterCheck.h"
#include "wendle/main/Main.h"
#include "wendle/main/SettingsFile.h"
#include "wendle/main/TestDriver.h"
#include "wendle/net/WinsockDatagramSocket.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  using namespace wendle;
  std::string reason;
  if (!main::TestNetworkAllowed(&reason)) {
    std::fprintf(stderr, "Wendle test mode: refusing to run: %s\n", reason.c_str());
    return 3;
  }
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return 1;
  InstallWindowsAnsiConversion();
  ui::Application().Initialize();
  main::TMainOptions options;
  options.settings = main::LoadSettingsFile();
  auto* form = new main::TfrmMain(nullptr, options);
  ui::Application().CreateForm(form);
  main::StartTestDriver(*form);  // only with the test environment variables set
  ui::Application().Run();
  main::StopTestDriver();
  delete form;
  WSACleanup();
  return 0;
}
