#pragma once

#include <optional>

#include "audio/engine/icecast_relay.h"

class Options;

// The relay to Icecast as the operator set it on the page "Ретрансляция"; none while it is off or has no server.
std::optional<engine::IcecastRelay::Settings> relaySettingsOf(const Options& options);
