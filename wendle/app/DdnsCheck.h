#pragma once
// The dynamic-DNS account check: two HTTP requests to the device's DDNS server on port 808, the
// first asking for the account's state and, when the device is offline, the second checking the
// account and password; the outcome is told in one message.
#include <string>

#include "wendle/app/DetailPanel.h"
#include "wendle/families/DevInfo.h"

namespace wendle::app {

constexpr unsigned kDdnsRequestTimeoutMs = 20000;
constexpr int kDdnsServerPort = 808;

// The domain part of the device's outer address, from the record's own values (the rule that builds
// the outer address): the domain suffix for a DdnsHost without a dot, else DdnsHost from its first
// dot, cut before a ":". Empty when the device has no outer address.
std::string DdnsDomain(const TDevInfo& device);

// True for a non-empty name of ASCII letters, digits, dots and hyphens.
bool IsHostName(const std::string& host);

struct DdnsRequestUrls {
  std::string state;  // account state
  std::string login;  // account login
};
// The two request addresses, user and password per-cent encoded.
DdnsRequestUrls DdnsRequests(const TDevInfo& device);

class IDdnsServices : public IMessages {
 public:
  // One HTTP GET: true with the answer's text (up to its first NUL) when any answer bytes arrived.
  virtual bool HttpGet(const std::string& url, std::string& answer, unsigned timeoutMs) = 0;
  virtual std::string ResString(const std::string& id) = 0;
  // A message box with a text of its own and a caption by string id.
  virtual void ShowText(const std::string& text, const std::string& captionId, unsigned style) = 0;
  virtual void SetBusy(bool busy) = 0;
};

// Runs the check for the selected device (nothing without one, or when it has no outer address).
// A server name that is not a host name is not asked: the check ends as for a server that cannot
// be reached.
void CheckDdnsAccount(const TDevInfo* device, IDdnsServices& services, unsigned timeoutMs = kDdnsRequestTimeoutMs);

}  // namespace wendle::app
