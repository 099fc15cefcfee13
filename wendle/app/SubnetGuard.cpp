#include "wendle/app/SubnetGuard.h"

#include "wendle/base/IpText.h"

namespace wendle::app {

namespace {

bool ToHostOrder(const std::string& text, std::uint32_t* out) {
  IpBytes b{};
  if (!TryIpStringToBytes(text, b) || text.find_first_not_of("0123456789.") != std::string::npos) return false;
  *out = (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
  return true;
}

}  // namespace

bool ParseSubnets(const std::string& text, std::vector<Subnet>* subnets) {
  subnets->clear();
  std::size_t start = 0;
  // The <= lets empty text or a trailing comma yield an empty item, which is refused for its
  // missing slash. After a refusal, subnets may still hold the earlier items.
  while (start <= text.size()) {
    const std::size_t comma = text.find(',', start);
    const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const std::size_t slash = item.find('/');
    if (slash == std::string::npos) return false;
    const std::string bits = item.substr(slash + 1);
    if (bits.empty() || bits.size() > 2 || bits.find_first_not_of("0123456789") != std::string::npos) return false;
    const int n = std::stoi(bits);
    std::uint32_t network = 0;
    if (n < 8 || n > 32 || !ToHostOrder(item.substr(0, slash), &network)) return false;
    // For n = 8 the shift gives 0x00FFFFFF and the mask 0xFF000000. 32 has its own branch because
    // shifting a 32-bit value by 32 is undefined.
    const std::uint32_t mask = n == 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> n);
    subnets->push_back({network & mask, mask});
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return !subnets->empty();
}

bool AddressesInsideSubnets(const std::vector<std::string>& addresses, const std::vector<Subnet>& subnets) {
  bool any = false;
  for (const std::string& text : addresses) {
    std::uint32_t a = 0;
    if (!ToHostOrder(text, &a)) return false;
    // Loopback addresses neither fail the check nor count as a match, so a list of nothing else
    // gives false, as does an empty one.
    if ((a >> 24) == 127) continue;
    bool inside = false;
    for (const Subnet& s : subnets) inside = inside || (a & s.mask) == s.network;
    if (!inside) return false;
    any = true;
  }
  return any;
}

}  // namespace wendle::app
