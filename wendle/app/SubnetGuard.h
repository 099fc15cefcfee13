#pragma once
// Test runs in a private network: before anything is broadcast, every address of the computer's
// adapters must lie in one of the private network's subnets ("10.77.0.0/24,10.78.0.0/24").
#include <cstdint>
#include <string>
#include <vector>

namespace wendle::app {

struct Subnet {
  std::uint32_t network = 0;  // host order
  std::uint32_t mask = 0;
};

// False when the list is empty or any entry is not "a.b.c.d/n" with n from 8 to 32.
bool ParseSubnets(const std::string& text, std::vector<Subnet>* subnets);

// True when there is at least one address and every address that is not loopback (127.0.0.0/8)
// lies in one of the subnets.
bool AddressesInsideSubnets(const std::vector<std::string>& addresses, const std::vector<Subnet>& subnets);

}  // namespace wendle::app
