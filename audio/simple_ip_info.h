#pragma once

#include <QString>
#include <QStringList>

// Clears both lists, then adds the machine's IPv4 addresses: one per network adapter, its first address only
// ("0.0.0.0" for an adapter without one), in the system's adapter order, and at the same places the adapters'
// names. Loopback is not an adapter here.
// Throws std::system_error with the system's error text when the system cannot be asked; the lists then stay empty.
void FillAddressList(QStringList& strings, QStringList& adapterNames);

// The name of the adapter that holds `address`, loopback included; empty when none does or the system cannot be
// asked.
QString AdapterOfAddress(const QString& address);
