#pragma once

// The station's state as the now-playing panel's status picture shows it.
enum class StationPicture {
    OnAir = 0,
    Paused = 1,
    Stopped = 2,
};
