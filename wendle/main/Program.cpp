#include "wendle/main/Program.h"

#include <winsock2.h>
#include <windows.h>

#include "wendle/families/AnsiText.h"
#include "wendle/main/SettingsFile.h"
#include "wendle/win/WinText.h"

namespace wendle::main {

int RunProgram(const std::function<void(TfrmMain& form)>& before_run) {
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return 1;
  // Camera names decoded from UTF-8 are kept in the texts' code page of the forms (the edition's).
  SetWideToAnsi(&ui::WideToText);
  ui::Application().Initialize();
  TMainOptions options;
  options.settings = LoadSettingsFile();
  auto* form = new TfrmMain(nullptr, options);
  ui::Application().CreateForm(form);
  if (before_run) before_run(*form);
  ui::Application().Run();
  delete form;
  WSACleanup();
  return 0;
}

}  // namespace wendle::main
