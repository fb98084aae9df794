/*
 * Lists the machine's network adapters with their IPv4 addresses and whether they are loopback,
 * then answers two questions about that list: one address per non-loopback adapter, and which
 * adapter holds a given address. Adapter names come from if_nameindex. The addresses come from
 * getifaddrs and are matched to an adapter by label, with any ":alias" suffix cut off.
 */
#include "audio/engine/network_interfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <system_error>

namespace engine {

namespace {

// An alias label such as "eth0:1" names an address of the adapter "eth0".
std::string adapterOfLabel(const char* label) {
    std::string name(label);
    const auto colon = name.find(':');
    return colon == std::string::npos ? name : name.substr(0, colon);
}

}  // namespace

std::vector<NetworkAdapter> listNetworkAdapters() {
    // Released by if_freenameindex when it leaves scope, including when getifaddrs fails and
    // throws below.
    std::unique_ptr<struct if_nameindex[], decltype(&if_freenameindex)> names(if_nameindex(), &if_freenameindex);
    if (!names)
        throw std::system_error(errno, std::generic_category(), "if_nameindex");

    ifaddrs* rawList = nullptr;
    if (getifaddrs(&rawList) != 0)
        throw std::system_error(errno, std::generic_category(), "getifaddrs");
    std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> list(rawList, &freeifaddrs);

    std::vector<NetworkAdapter> adapters;
    // The index array ends at an entry whose if_index is 0.
    for (const struct if_nameindex* entry = names.get(); entry->if_index != 0; ++entry) {
        NetworkAdapter adapter{entry->if_name, {}};
        for (const ifaddrs* a = list.get(); a; a = a->ifa_next) {
            if (!a->ifa_name || adapterOfLabel(a->ifa_name) != adapter.name)
                continue;
            // Any matching entry with the loopback flag marks the adapter, even one that has no
            // IPv4 address.
            adapter.loopback = adapter.loopback || (a->ifa_flags & IFF_LOOPBACK);
            if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET)
                continue;
            char text[INET_ADDRSTRLEN] = {};
            const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
            if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text))
                adapter.ipv4Addresses.emplace_back(text);
        }
        adapters.push_back(std::move(adapter));
    }
    return adapters;
}

std::vector<std::string> firstAddressPerAdapter(const std::vector<NetworkAdapter>& adapters) {
    std::vector<std::string> lines;
    lines.reserve(adapters.size());
    for (const auto& adapter : adapters) {
        if (adapter.loopback)
            continue;
        std::string first = adapter.ipv4Addresses.empty() ? "0.0.0.0" : adapter.ipv4Addresses.front();
        const auto begin = first.find_first_not_of(' ');
        const auto end = first.find_last_not_of(' ');
        lines.push_back(begin == std::string::npos ? std::string() : first.substr(begin, end - begin + 1));
    }
    return lines;
}

// Compares exact text and returns the first adapter in list order that has the address, or an
// empty name when none does.
std::string adapterHolding(const std::vector<NetworkAdapter>& adapters, const std::string& address) {
    for (const auto& adapter : adapters)
        if (std::find(adapter.ipv4Addresses.begin(), adapter.ipv4Addresses.end(), address) !=
            adapter.ipv4Addresses.end())
            return adapter.name;
    return {};
}

}  // namespace engine
