/*
 * Checks the texts of the network fields and converts them to binary values. Addresses are
 * compared in host order, where the first octet is the top byte, and go back to network order for
 * the result, which is written only when every check passes.
 */
#include "tallowmere/NetworkValidation.h"

#include <arpa/inet.h>

#include <cctype>
#include <climits>

#include "tallowmere/language.h"

int FieldIntValue(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
    value = value * 10 + (text[i++] - '0');
    // Capping one above INT_MAX stops long digit strings from overflowing, yet still lets
    // "-2147483648" reach INT_MIN after negation.
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

namespace {

// inet_addr's reading: a text that does not parse counts as 255.255.255.255.
std::uint32_t HostOrder(const std::string& text) { return ntohl(inet_addr(text.c_str())); }

bool FirstOctetIsUnicast(std::uint32_t host) {
  const std::uint32_t first = host >> 24;
  return first >= 1 && first <= 223;
}

bool MaskIsValid(std::uint32_t a, std::uint32_t m) {
  if ((m >> 24) < 224) return false;
  const std::uint32_t hostBits = ~m;
  if ((hostBits & (hostBits + 1)) != 0) return false;  // ones must be followed only by zeros
  return (a & ~m) != 0;
}

}  // namespace

NetworkCheck CheckNetworkFields(const NetworkFields& f, NetworkValues* values) {
  const int p = FieldIntValue(f.port);
  // An empty port text reads as 0 and is refused here.
  if (p == 10000 || p < 80 || p > 32767) return NetworkCheck::Port;
  NetworkValues v;
  v.portHost = static_cast<std::uint16_t>(p);
  if (!f.dhcp) {
    const std::uint32_t a = HostOrder(f.ip), m = HostOrder(f.mask), g = HostOrder(f.gateway),
                        d = HostOrder(f.dns);
    if (!FirstOctetIsUnicast(a)) return NetworkCheck::Address;
    if (!MaskIsValid(a, m)) return NetworkCheck::Mask;
    if ((a & m) != (g & m)) return NetworkCheck::Gateway;
    if (!FirstOctetIsUnicast(d)) return NetworkCheck::Dns;
    v.ipNet = htonl(a);
    v.maskNet = htonl(m);
    v.gatewayNet = htonl(g);
    v.dnsNet = htonl(d);
  }
  if (values) *values = v;
  return NetworkCheck::Ok;
}

const char* NetworkCheckMessage(NetworkCheck check) {
  switch (check) {
    case NetworkCheck::Ok: return "";
    case NetworkCheck::Port: return g_str_err_port;
    case NetworkCheck::Address: return g_str_err_ip;
    case NetworkCheck::Mask: return g_str_err_mask;
    case NetworkCheck::Gateway: return g_str_err_gateway;
    case NetworkCheck::Dns: return g_str_err_dns;
  }
  return "";
}
