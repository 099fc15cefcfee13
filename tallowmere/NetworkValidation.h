#pragma once
// The checks of the network configuration dialog, in their order, on the texts of its fields.
#include <cstdint>
#include <string>

enum class NetworkCheck { Ok, Port, Address, Mask, Gateway, Dns };

struct NetworkFields {
  std::string port;  // the port field's text
  bool dhcp = false;
  std::string ip, mask, gateway, dns;  // dotted texts
};

struct NetworkValues {
  std::uint16_t portHost = 0;
  std::uint32_t ipNet = 0, maskNet = 0, gatewayNet = 0, dnsNet = 0;  // network order; zero with DHCP
};

// The integer value of a text field: leading blanks, an optional sign and the digits that follow;
// 0 when there are none; clamped to the int range.
int FieldIntValue(const std::string& text);

// Checks port, address, mask, gateway and DNS in that order; the first failure decides.
NetworkCheck CheckNetworkFields(const NetworkFields& fields, NetworkValues* values);

// The English message of a failed check (empty for Ok).
const char* NetworkCheckMessage(NetworkCheck check);
