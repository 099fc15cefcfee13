/*
 * Builds the inner and outer web address of a device record and checks an address text before it
 * is opened. Both builders leave out port 80, the default of http; the outer one adds another port
 * only when PortInUrl is 1.
 */
#include "wendle/app/WebAddress.h"

#include "wendle/app/DdnsCheck.h"
#include "wendle/base/IpText.h"

namespace wendle::app {

std::string InnerUrl(const TDevInfo& device) {
  std::string url = "http://" + PlainIpText(device.IP);
  if (device.HttpPort != 80) url += ":" + std::to_string(device.HttpPort);
  return url;
}

std::string OuterUrl(const TDevInfo& device) {
  if (device.DdnsHost.empty() || device.DdnsUser.empty()) return {};
  const std::size_t dot = device.DdnsHost.find('.');
  if (dot == std::string::npos) return "http://" + device.DdnsUser + kDdnsDomainSuffix;
  std::string rest = device.DdnsHost.substr(dot);
  const std::size_t colon = rest.find(':');
  if (colon != std::string::npos) rest.erase(colon);
  std::string url = "http://" + device.DdnsUser + rest;
  if (device.PortInUrl == 1 && device.HttpPort != 80) url += ":" + std::to_string(device.HttpPort);
  return url;
}

bool IsOpenableWebAddress(const std::string& url) {
  const std::string scheme = "http://";
  if (url.compare(0, scheme.size(), scheme) != 0) return false;
  const std::string rest = url.substr(scheme.size());
  const std::size_t colon = rest.find(':');
  // Without a colon the count is npos, which takes the whole rest as host.
  const std::string host = rest.substr(0, colon);
  if (!IsHostName(host)) return false;
  if (colon == std::string::npos) return true;
  const std::string port = rest.substr(colon + 1);
  if (port.empty() || port.size() > 5) return false;
  for (char c : port) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace wendle::app
