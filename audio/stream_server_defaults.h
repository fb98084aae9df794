#pragma once

// Where the stream server listens until the station is started with the chosen address.
inline constexpr char kDefaultServerAddress[] = "127.0.0.1";
