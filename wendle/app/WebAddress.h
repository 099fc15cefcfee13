#pragma once
// The device's web addresses shown in the detail panel: the inner one on the local network and,
// for a device with a dynamic-DNS account, the outer one under its DDNS name.
#include <string>

#include "wendle/families/DevInfo.h"

namespace wendle::app {

// Completes the outer address of a device whose DdnsHost has no dot.
constexpr const char* kDdnsDomainSuffix = ".ddns.example.net";

// "http://" + IP in plain dotted decimal, with ":" + HttpPort when that is not 80.
std::string InnerUrl(const TDevInfo& device);
// Empty when DdnsHost or DdnsUser is empty.
std::string OuterUrl(const TDevInfo& device);

// True for an address that may be handed to the shell: "http://", a host that is a dotted address
// or a name of letters, digits, dots and hyphens, and at most ":" with a port number after it.
bool IsOpenableWebAddress(const std::string& url);

}  // namespace wendle::app
