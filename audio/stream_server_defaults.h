#pragma once

// Where the stream server listens until the station is started with the chosen address and port.
inline constexpr char kDefaultServerAddress[] = "127.0.0.1";
inline constexpr char kDefaultServerPort[] = "8000";
