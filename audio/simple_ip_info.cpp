/*
 * Turns the engine's network adapter queries into Qt strings.
 */
#include "audio/simple_ip_info.h"

#include <system_error>

#include "audio/engine/network_interfaces.h"

void FillAddressList(QStringList& strings, QStringList& adapterNames) {
    // Both lists are cleared before the query, so an error thrown by the query leaves them empty.
    strings.clear();
    adapterNames.clear();
    const auto adapters = engine::listNetworkAdapters();
    for (const auto& address : engine::firstAddressPerAdapter(adapters))
        strings << QString::fromStdString(address);
    for (const auto& adapter : adapters)
        if (!adapter.loopback)
            adapterNames << QString::fromStdString(adapter.name);
}

QString AdapterOfAddress(const QString& address) {
    // The address is trimmed before the lookup, and a failed system query becomes an empty name
    // instead of an exception.
    try {
        return QString::fromStdString(
            engine::adapterHolding(engine::listNetworkAdapters(), address.trimmed().toStdString()));
    } catch (const std::system_error&) {
        return {};
    }
}
