// A stand-in for the closed device-search library, with the same three exports, for tests only.
// The search reports scripted devices from a thread of its own:
//   SORREL_TEST_SCRIPT  file of devices, one a line:
//                       name|ip|mac 12 hex|http|data|mask|gateway|param10|dns1|param12|param13|dhcp
//                       (without it, two built-in devices)
//   SORREL_TEST_ROUNDS  how many times the list is reported (default 1)
//   SORREL_TEST_LOG     file that receives one line per call of an export
//   SORREL_TEST_APPLY   when set, a configured device of the script file takes the new values there,
//                       so the next search reports them
// Configuring a device named "refuse" returns 5.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "wendle/net/SorrelExports.h"

namespace {

// Plays the part of a device search behind three C exports, driven by environment variables read
// again at each call. A search parses the script into Device values and hands a copy to one worker
// thread, which passes each device to the caller's callback. Configuring a device logs the call
// and may rewrite the script file, which a later search then reads. Starting and stopping both go
// through JoinWorker, so at most one worker runs. A search must be stopped before the module goes,
// because destroying a joinable std::thread ends the process.
struct Device {
  std::string name, ip, mask, gateway, param10, dns1;
  unsigned char mac[6] = {};
  std::uint32_t http = 0, data = 0, param12 = 0, param13 = 0, dhcp = 0;
};

std::thread g_worker;
std::atomic<bool> g_stop{false};
std::mutex g_logLock;

// Gives an empty string for an unset variable and also for a value that does not fit:
// GetEnvironmentVariableA then returns the needed size, which is not below 1024.
std::string Env(const char* name) {
  char value[1024];
  const DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
  return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
}

void Log(const std::string& line) {
  const std::string path = Env("SORREL_TEST_LOG");
  if (path.empty()) return;
  std::lock_guard<std::mutex> lock(g_logLock);
  // The temporary stream is closed at the end of this statement, while the lock is still held, so
  // each line is in the file before another thread can write.
  std::ofstream(path, std::ios::app) << line << "\n";
}

// Empty fields between separators are kept, but getline yields nothing after a final separator:
// "a||b" gives three parts, "a|" only one. A device line with an empty last field therefore has 11
// parts and is rejected by ParseDevice.
std::vector<std::string> Split(const std::string& line, char separator) {
  std::vector<std::string> parts;
  std::stringstream in(line);
  std::string part;
  while (std::getline(in, part, separator)) parts.push_back(part);
  return parts;
}

// Checks the shape before writing anything, so a rejected line leaves *d as it was. Digits are not
// checked: strtoul turns text that is no number into 0.
bool ParseDevice(const std::string& line, Device* d) {
  const auto p = Split(line, '|');
  if (p.size() != 12 || p[2].size() != 12) return false;
  d->name = p[0];
  d->ip = p[1];
  // Two hex digits make one byte: for 001A2B3C4D5E, i = 2 takes the digits at 4 and 5, "2B", and
  // stores 0x2B.
  for (int i = 0; i < 6; ++i) d->mac[i] = static_cast<unsigned char>(std::strtoul(p[2].substr(2 * i, 2).c_str(), nullptr, 16));
  d->http = std::strtoul(p[3].c_str(), nullptr, 10);
  d->data = std::strtoul(p[4].c_str(), nullptr, 10);
  d->mask = p[5];
  d->gateway = p[6];
  d->param10 = p[7];
  d->dns1 = p[8];
  d->param12 = std::strtoul(p[9].c_str(), nullptr, 10);
  d->param13 = std::strtoul(p[10].c_str(), nullptr, 10);
  d->dhcp = std::strtoul(p[11].c_str(), nullptr, 10);
  return true;
}

std::vector<Device> Script() {
  std::vector<std::string> lines;
  const std::string path = Env("SORREL_TEST_SCRIPT");
  if (path.empty()) {
    lines = {"Hall|192.168.1.31|001A2B3C4D5E|80|5000|255.255.255.0|192.168.1.1|p10|192.168.1.1|7|99|1",
             "Shed|192.168.1.32|00AABBCCDDEE|8080|6000|255.255.0.0|192.168.0.1||8.8.8.8|0|0|0"};
  } else {
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
      // A file with CRLF ends read without translation would otherwise keep the '\r' in the last
      // field and make blank lines look filled.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) lines.push_back(line);
    }
  }
  std::vector<Device> devices;
  for (const auto& line : lines) {
    Device d;
    if (ParseDevice(line, &d)) devices.push_back(d);
  }
  return devices;
}

// The join waits for a callback in progress to return, so afterwards no callback of the old search
// can come. The flag is cleared only after the join; earlier, the old worker could miss it, and
// left set it would end the next search at once.
void JoinWorker() {
  g_stop = true;
  if (g_worker.joinable()) g_worker.join();
  g_stop = false;
}

}  // namespace

extern "C" __declspec(dllexport) std::int32_t SORREL_CALL SORREL_SearchServers(std::int32_t timeoutMs, std::int32_t flag,
                                                                                 SorrelFoundCallback callback,
                                                                                 void* context, std::int32_t zero) {
  Log("search " + std::to_string(timeoutMs) + " " + std::to_string(flag) + " " + std::to_string(zero));
  // Returns before JoinWorker, so a call without a callback leaves a running search alone.
  if (!callback) return 1;
  JoinWorker();  // a new search replaces the running one
  const std::vector<Device> devices = Script();
  const std::string roundsText = Env("SORREL_TEST_ROUNDS");
  // A value of 0, or text that is no number, gives no rounds: the search succeeds and reports
  // nothing.
  const long rounds = roundsText.empty() ? 1 : std::strtol(roundsText.c_str(), nullptr, 10);
  // Devices are captured by value because the worker outlives this call. The context is only a
  // pointer, so what it points to must live until the search is stopped or replaced.
  g_worker = std::thread([devices, rounds, callback, context] {
    for (long r = 0; r < rounds && !g_stop; ++r) {
      for (const Device& d : devices) {
        if (g_stop) return;
        // Texts and the MAC live on this thread's stack only for the call.
        std::string name = d.name, ip = d.ip, mask = d.mask, gateway = d.gateway, p10 = d.param10, dns1 = d.dns1;
        unsigned char mac[6];
        std::memcpy(mac, d.mac, 6);
        callback(0x11, name.c_str(), 0x33, ip.c_str(), mac, d.http, d.data, mask.c_str(), gateway.c_str(),
                 p10.c_str(), dns1.c_str(), d.param12, d.param13, d.dhcp, context);
        // Overwrites the MAC and the name once the callback is back, so a receiver that kept the
        // pointers instead of copying does not find the right values by luck.
        std::memset(mac, 0xEE, 6);
        name.assign(name.size(), '#');
      }
    }
  });
  return 0;
}

extern "C" __declspec(dllexport) std::int32_t SORREL_CALL SORREL_ConfigServer(
    const unsigned char* mac, const char* user, const char* password, const char* name, const char* ip,
    std::uint32_t httpPort, std::uint32_t dataPort, const char* mask, const char* gateway, const char* param10,
    const char* dns1, std::uint32_t param12, std::int32_t dhcp) {
  // Twelve hex digits and the terminating zero.
  char macText[13];
  std::snprintf(macText, sizeof macText, "%02X%02X%02X%02X%02X%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
  Log(std::string("config ") + macText + "|" + user + "|" + password + "|" + name + "|" + ip + "|" +
      std::to_string(httpPort) + "|" + std::to_string(dataPort) + "|" + mask + "|" + gateway + "|" + param10 + "|" +
      dns1 + "|" + std::to_string(param12) + "|" + std::to_string(dhcp));
  // The refusal comes after the log line and before the script is touched, so the call is recorded
  // but changes nothing.
  if (std::string(name) == "refuse") return 5;
  const std::string path = Env("SORREL_TEST_SCRIPT");
  if (!Env("SORREL_TEST_APPLY").empty() && !path.empty()) {
    std::vector<std::string> lines;
    {
      std::ifstream in(path);
      for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    for (std::string& line : lines) {
      Device d;
      // Lines that do not parse or carry another MAC are written back unchanged. If several lines
      // share the MAC, all of them take the new values.
      if (!ParseDevice(line, &d) || std::memcmp(d.mac, mac, 6) != 0) continue;
      // The call has no argument for param13, so the line's old value is carried over.
      line = std::string(name) + "|" + ip + "|" + macText + "|" + std::to_string(httpPort) + "|" +
             std::to_string(dataPort) + "|" + mask + "|" + gateway + "|" + param10 + "|" + dns1 + "|" +
             std::to_string(param12) + "|" + std::to_string(d.param13) + "|" + std::to_string(dhcp);
    }
    std::ofstream out(path, std::ios::trunc);
    for (const std::string& line : lines) out << line << "\n";
  }
  return 0;
}

extern "C" __declspec(dllexport) void SORREL_CALL SORREL_StopSearch() {
  JoinWorker();
  // Logged after the join, so the callbacks of the stopped search have all returned before this
  // line appears.
  Log("stop");
}
