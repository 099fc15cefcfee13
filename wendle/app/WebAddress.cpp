#include "wendle/app/WebAddress.h"

namespace wendle::app {

std::string InnerUrl(const TDevInfo& device) {
  std::string url = "http://" + device.IP;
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

}  // namespace wendle::app
