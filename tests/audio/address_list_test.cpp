#include "audio/simple_ip_info.h"

#include <arpa/inet.h>

#include <gtest/gtest.h>

#include "audio/engine/network_interfaces.h"

namespace {

using engine::NetworkAdapter;

const std::vector<NetworkAdapter> kAdapters{
    {"lo", {"127.0.0.1"}, true},               // loopback: not listed, but named
    {"eth0", {"192.0.2.2", "192.0.2.3"}, {}},  // only the first address
    {"wlan0", {}, {}},                         // no address
    {"eth1", {"192.0.2.2"}, {}},               // duplicates stay
};

TEST(AddressList, OneFirstAddressPerAdapterInOrderWithoutLoopback) {
    EXPECT_EQ(engine::firstAddressPerAdapter(kAdapters),
              (std::vector<std::string>{"192.0.2.2", "0.0.0.0", "192.0.2.2"}));
    EXPECT_TRUE(engine::firstAddressPerAdapter({}).empty());
}

TEST(AddressList, AnAddressIsNamedByTheFirstAdapterHoldingIt) {
    const struct {
        const char* address;
        const char* adapter;
    } cases[] = {
        {"127.0.0.1", "lo"}, {"192.0.2.3", "eth0"}, {"192.0.2.2", "eth0"}, {"0.0.0.0", ""}, {"198.51.100.1", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(engine::adapterHolding(kAdapters, c.address), c.adapter) << c.address;
}

TEST(AddressList, MachineListHoldsDottedAddressesOfItsAdaptersWithoutLoopback) {
    // Both lists start with a stale entry to show that FillAddressList replaces their contents
    // rather than appending.
    QStringList list{QStringLiteral("stale")};
    QStringList names{QStringLiteral("stale")};
    FillAddressList(list, names);
    const auto adapters = engine::listNetworkAdapters();
    const auto listed = std::count_if(adapters.begin(), adapters.end(), [](const auto& a) { return !a.loopback; });
    EXPECT_EQ(list.size(), static_cast<qsizetype>(listed));
    ASSERT_EQ(names.size(), list.size());
    for (qsizetype i = 0; i < list.size(); ++i) {
        in_addr parsed{};
        EXPECT_EQ(inet_pton(AF_INET, list[i].toLatin1().constData(), &parsed), 1) << list[i].toStdString();
        EXPECT_NE(list[i], QStringLiteral("127.0.0.1"));
        if (list[i] != QStringLiteral("0.0.0.0")) {
            EXPECT_EQ(AdapterOfAddress(list[i]), names[i]) << list[i].toStdString();
        }
    }
    EXPECT_FALSE(AdapterOfAddress(QStringLiteral("127.0.0.1")).isEmpty()) << "loopback is named too";
}

}  // namespace
