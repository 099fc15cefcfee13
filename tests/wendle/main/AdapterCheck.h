#pragma once
// The test-mode guard: with NETNS_SUBNETS set, the program refuses to run unless every address of
// the computer's adapters lies in those subnets (so a test never broadcasts outside its private
// network).
#include <string>
#include <vector>

namespace wendle::main {

// The IPv4 unicast addresses of every adapter (GetAdaptersAddresses).
std::vector<std::string> AdapterAddresses();

// True when NETNS_SUBNETS is not set, or it is set and the adapters pass; the reason otherwise.
bool TestNetworkAllowed(std::string* reason);

}  // namespace wendle::main
