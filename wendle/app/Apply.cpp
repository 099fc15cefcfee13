#include "wendle/app/Apply.h"

#include "wendle/app/PanelAddresses.h"

namespace wendle::app {

ApplyRoute RouteOf(std::int32_t family) {
  ApplyRoute r;
  r.sends = true;
  switch (family) {
    case kFamilySq610:
      r.endpoint = WendleEndpoint::UdpServer1, r.port = 4000;
      break;
    case kFamilyImagia:
      r.account = AccountDialog::UserPreset, r.endpoint = WendleEndpoint::UdpServer1, r.port = 10000;
      r.onlySubType2 = true;
      break;
    case kFamilyMoi:
      r.account = AccountDialog::UserPreset, r.endpoint = WendleEndpoint::UdpServer2, r.port = 10000;
      break;
    case kFamilyUicam:
      r.endpoint = WendleEndpoint::UdpServer3, r.port = 10139;
      break;
    case kFamilyHisi:
      r.account = AccountDialog::UserAndPasswordPreset, r.endpoint = WendleEndpoint::Library;
      r.setsAuthFields = true;
      break;
    case kFamilyCtp:
      r.account = AccountDialog::UserAndPasswordPreset, r.endpoint = WendleEndpoint::UdpServer4, r.port = 7999;
      r.setsAuthFields = r.busyCursor = true;
      break;
    case kFamilyHds:
      r.account = AccountDialog::UserAndPasswordPreset, r.endpoint = WendleEndpoint::MulticastSender;
      r.setsAuthFields = r.busyCursor = r.needsGateway = true;
      break;
    case kFamily1010:
      r.endpoint = WendleEndpoint::UdpServer5, r.port = 6801;
      r.setsAuthFields = r.busyCursor = r.adminUserWithoutDialog = true;
      break;
    case kFamilyTolvacam:
      r.account = AccountDialog::UserPreset, r.endpoint = WendleEndpoint::UdpServer1, r.port = 10000;
      break;
    default:  // family 7 and unknown families have no set writer
      r.sends = false;
      break;
  }
  return r;
}

SetWriter IApplyServices::Writer(std::int32_t family) {
  const FamilyEntry* entry = FindFamily(family);
  return entry ? entry->set : nullptr;
}

namespace {

class BusyScope {
 public:
  BusyScope(IApplyServices& services, bool busy) : services_(services), busy_(busy) {
    if (busy_) services_.SetBusy(true);
  }
  ~BusyScope() {
    if (busy_) services_.SetBusy(false);
  }

 private:
  IApplyServices& services_;
  bool busy_;
};

// Runs the writer; an error it raises ends Apply with nothing sent.
bool RunWriter(IApplyServices& services, const ApplyRoute& route, const std::string& user,
               const std::string& password, const TDevInfo& next, const TDevInfo& old, const std::string& clientId) {
  try {
    if (route.endpoint == WendleEndpoint::Library) return services.HisiConfig(next);
    SetWriter writer = services.Writer(old.Family);
    IDatagramSocket* socket = services.Socket(route.endpoint);
    if (!writer || !socket) return false;
    SetRoute where;
    if (route.endpoint == WendleEndpoint::MulticastSender) {
      where.clientId = clientId;
    } else {
      where.port = route.port;
    }
    return writer(*socket, where, user, password, next, old);
  } catch (...) {
    return false;
  }
}

}  // namespace

ApplyResult ApplyDevice(IPanelView& view, IApplyServices& services, const TDevInfo* selected,
                        const WendleSettings& settings, const std::string& clientId) {
  ApplyResult result;
  if (!selected) return result;
  // Copies: the dialog and message boxes run message loops during which the entry may expire.
  const TDevInfo old = *selected;
  result.mac = old.Mac;
  TDevInfo next = old;
  if (!ReadDeviceEdits(view, services, next)) return result;

  const ApplyRoute route = RouteOf(old.Family);
  if (!route.sends) return result;
  if (route.onlySubType2 && old.SubType != 2) return result;
  const std::string refusedField = ReadPanelAddresses(view, old, next);
  // An emptied gateway edit would configure the device without a gateway just the same. A gateway the
  // user cannot edit (the device's address is not fixed) is not asked for.
  if (route.needsGateway && IsEditableAddress(view, "edGateway") && IsZeroOrEmptyAddress(view.Text("edGateway"))) {
    services.ShowResMessage("IDS_NOGAGEWAY", "IDS_ERROR", kStyleStop);
    return result;
  }
  // An address with an empty octet is never sent with 0 in its place: the user is told which field.
  if (!refusedField.empty()) {
    services.ShowResMessageAbout("IDS_BADFIELD", FieldCaption(view, refusedField), "IDS_ERROR", kStyleStop);
    return result;
  }

  std::string user, password;
  if (route.adminUserWithoutDialog) {
    user = settings.adminUser;
  } else if (route.account != AccountDialog::None) {
    const std::string presetPassword =
        route.account == AccountDialog::UserAndPasswordPreset ? settings.presetPassword : std::string();
    std::string answerUser, answerPassword;
    if (!services.AskAccount(settings.adminUser, presetPassword, &answerUser, &answerPassword)) return result;
    user = TrimText(answerUser);
    password = TrimText(answerPassword);
  }
  if (route.setsAuthFields) {
    next.AuthUser = user;
    next.AuthPassword = password;
  }
  // Values the family's message cannot carry are refused whole, with the reason.
  const FamilyEntry* entry = FindFamily(old.Family);
  if (const char* refusal = entry && entry->check ? entry->check(user, password, next, old) : nullptr) {
    services.ShowResMessage(refusal, "IDS_ERROR", kStyleStop);
    return result;
  }
  {
    BusyScope busy(services, route.busyCursor);
    result.sent = RunWriter(services, route, user, password, next, old, clientId);
  }
  services.Sleep(10);
  return result;
}

}  // namespace wendle::app
