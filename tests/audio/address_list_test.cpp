#include "audio/simple_ip_info.h"

#include <arpa/inet.h>

#include <gtest/gtest.h>

#include "audio/engine/network_interfaces.h"

namespace {

using engine::NetworkAdapter;

TEST(AddressList, OneFirstAddressPerAdapterInOrder) {
    const std::vector<NetworkAdapter> adapters{
        {"eth0", {"192.0.2.2", "192.0.2.3"}},  // only the first address
        {"wlan0", {}},                         // no address
        {"eth1", {"192.0.2.2"}},               // duplicates stay
    };
    EXPECT_EQ(engine::firstAddressPerAdapter(adapters),
              (std::vector<std::string>{"192.0.2.2", "0.0.0.0", "192.0.2.2"}));
    EXPECT_TRUE(engine::firstAddressPerAdapter({}).empty());
}

TEST(AddressList, MachineListHoldsDottedAddressesOfItsAdaptersWithoutLoopback) {
    QStringList list{QStringLiteral("stale")};
    FillAddressList(list);
    EXPECT_EQ(list.size(), static_cast<qsizetype>(engine::listNetworkAdapters().size()));
    for (const QString& line : list) {
        in_addr parsed{};
        EXPECT_EQ(inet_pton(AF_INET, line.toLatin1().constData(), &parsed), 1) << line.toStdString();
        EXPECT_NE(line, QStringLiteral("127.0.0.1"));
    }
}

}  // namespace
