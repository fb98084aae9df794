#pragma once

// What a player's channel is doing.
enum class PlayerStatus {
    NoChannel = -1,
    Stopped = 0,
    Playing = 1,
    Paused = 2,
};

// The one rule both players follow: no channel, then paused, then playing or stopped.
constexpr PlayerStatus playerStatus(bool loaded, bool paused, bool played) {
    if (!loaded)
        return PlayerStatus::NoChannel;
    if (paused)
        return PlayerStatus::Paused;
    return played ? PlayerStatus::Playing : PlayerStatus::Stopped;
}
