#pragma once
// Refuses to let a test program broadcast unless it runs inside the private test network:
// a network namespace other than the machine's, whose IPv4 adapters all lie in the subnets that
// scripts/netns announced (NETNS_SUBNETS) or on loopback.
#include <string>

bool InsidePrivateTestNetwork(std::string* why);
