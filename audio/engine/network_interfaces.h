#pragma once

#include <string>
#include <vector>

namespace engine {

// One network adapter as the system lists it: its IPv4 addresses in the system's order (may be empty).
struct NetworkAdapter {
    std::string name;
    std::vector<std::string> ipv4Addresses;
};

// The machine's adapters in interface-index order, loopback excluded (the listening address list shows only
// real adapters; the server's own loopback address is added by its caller).
// Throws std::system_error with the system's error text when the system cannot be asked.
std::vector<NetworkAdapter> listNetworkAdapters();

// One trimmed address per adapter: its first IPv4 address, or "0.0.0.0" for an adapter without one.
std::vector<std::string> firstAddressPerAdapter(const std::vector<NetworkAdapter>& adapters);

}  // namespace engine
