#pragma once

#include <string>
#include <vector>

namespace engine {

// One network adapter as the system lists it: its IPv4 addresses in the system's order (may be empty).
struct NetworkAdapter {
    std::string name;
    std::vector<std::string> ipv4Addresses;
    bool loopback = false;
};

// The machine's adapters in interface-index order, loopback included.
// Throws std::system_error with the system's error text when the system cannot be asked.
std::vector<NetworkAdapter> listNetworkAdapters();

// The listening address list: one trimmed address per adapter, its first IPv4 address or "0.0.0.0" for an adapter
// without one. Loopback adapters are left out (the server's own loopback address is added by the list's owner).
std::vector<std::string> firstAddressPerAdapter(const std::vector<NetworkAdapter>& adapters);

// The name of the first adapter, loopback included, that holds `address`; empty when none does.
std::string adapterHolding(const std::vector<NetworkAdapter>& adapters, const std::string& address);

}  // namespace engine
