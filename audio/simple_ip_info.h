#pragma once

#include <QStringList>

// Clears `strings`, then adds the machine's IPv4 addresses: one per network adapter, its first address only
// ("0.0.0.0" for an adapter without one), in the system's adapter order. Loopback is not an adapter here.
// Throws std::system_error with the system's error text when the system cannot be asked; `strings` then stays empty.
void FillAddressList(QStringList& strings);
