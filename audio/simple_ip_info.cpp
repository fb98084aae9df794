#include "audio/simple_ip_info.h"

#include "audio/engine/network_interfaces.h"

void FillAddressList(QStringList& strings) {
    strings.clear();
    for (const auto& address : engine::firstAddressPerAdapter(engine::listNetworkAdapters()))
        strings << QString::fromStdString(address);
}
