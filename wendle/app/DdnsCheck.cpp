/*
 * Asks a device's DDNS server about its account and translates the terse answers into messages. An
 * answer starts with a status character, '1' or '0', and the rest is a word that selects the
 * message. CheckDdnsAccount drives the sequence and leaves at the first conclusive answer;
 * JudgeLogin interprets the second request's answer. Words that are not recognised are shown to
 * the user as they came.
 */
#include "wendle/app/DdnsCheck.h"

#include "common/QueryText.h"
#include "wendle/app/WebAddress.h"

namespace wendle::app {

namespace {

constexpr const char* kCaption = "IDS_INFORMATION";

// The hourglass while one request runs.
class BusyScope {
 public:
  explicit BusyScope(IDdnsServices& services) : services_(services) { services_.SetBusy(true); }
  ~BusyScope() { services_.SetBusy(false); }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  IDdnsServices& services_;
};

bool Get(IDdnsServices& services, const std::string& url, std::string& answer, unsigned timeoutMs) {
  // The scope ends on return, so the hourglass is already off when the caller opens its message
  // box.
  BusyScope busy(services);
  return services.HttpGet(url, answer, timeoutMs);
}

void Show(IDdnsServices& services, const char* id) { services.ShowResMessage(id, kCaption, kStyleInformation); }

void ShowUnknown(IDdnsServices& services, const std::string& word) {
  services.ShowText(services.ResString("IDS_UNKNOWERR") + word, kCaption, kStyleInformation);
}

void JudgeLogin(IDdnsServices& services, const std::string& answer) {
  // This request follows an offline state, so even an accepted login ends in a message of its own,
  // IDS_NOREG, and not in IDS_CHECKNORM.
  if (!answer.empty() && answer[0] == '1') return Show(services, "IDS_NOREG");
  const std::string word = answer.empty() ? answer : answer.substr(1);
  if (word == "ERRIDS_SERVER_NOID") return Show(services, "IDS_NOID");
  if (word == "ERRIDS_SERVER_NOAUTH") return Show(services, "IDS_ERRPWD");
  ShowUnknown(services, word);
}

}  // namespace

std::string DdnsDomain(const TDevInfo& device) {
  if (OuterUrl(device).empty()) return {};
  const std::size_t dot = device.DdnsHost.find('.');
  if (dot == std::string::npos) return kDdnsDomainSuffix;
  // The leading dot stays, so a host label can be put straight in front: "cam7.dyn.test:8080"
  // gives ".dyn.test".
  std::string domain = device.DdnsHost.substr(dot);
  const std::size_t colon = domain.find(':');
  if (colon != std::string::npos) domain.erase(colon);
  return domain;
}

bool IsHostName(const std::string& host) {
  if (host.empty()) return false;
  for (char c : host) {
    // Characters such as "/", "@" or ":" would change which server the built address names.
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
    if (!ok) return false;
  }
  return true;
}

DdnsRequestUrls DdnsRequests(const TDevInfo& device) {
  const std::string server = "http://user" + DdnsDomain(device) + ":" + std::to_string(kDdnsServerPort);
  const std::string id = querytext::PercentEncode(device.DdnsUser);
  DdnsRequestUrls urls;
  urls.state = server + "/func/getremote.asp?id=" + id;
  urls.login = server + "/api/checkauth.asp?id=" + id + "&pwd=" + querytext::PercentEncode(device.DdnsPassword);
  return urls;
}

void CheckDdnsAccount(const TDevInfo* device, IDdnsServices& services, unsigned timeoutMs) {
  if (!device) return;
  const std::string domain = DdnsDomain(*device);
  if (domain.find('.') == std::string::npos) return;
  // Must come before the requests are built, because the domain goes into the address unencoded,
  // unlike the account and password.
  if (!IsHostName("user" + domain)) return Show(services, "IDS_CANNOTCONNECTSERVER");
  const DdnsRequestUrls urls = DdnsRequests(*device);

  std::string answer;
  if (!Get(services, urls.state, answer, timeoutMs)) return Show(services, "IDS_CANNOTCONNECTSERVER");
  // Has to precede the tests of answer[0] below.
  if (answer.empty()) return ShowUnknown(services, answer);
  if (answer[0] == '1') return Show(services, "IDS_CHECKNORM");
  if (answer[0] != '0') return ShowUnknown(services, answer);
  const std::string word = answer.substr(1);
  if (word == "IDS_SERVER_NOID") return Show(services, "IDS_NOID");
  // Only "0IDS_SERVER_OFFLINE" leads on to the login request; other words end the check here.
  if (word != "IDS_SERVER_OFFLINE") return ShowUnknown(services, word);

  std::string login;
  if (!Get(services, urls.login, login, timeoutMs)) return Show(services, "IDS_CANNOTCONNECTSERVER");
  JudgeLogin(services, login);
}

}  // namespace wendle::app
