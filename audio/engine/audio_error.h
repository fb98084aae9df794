#pragma once

#include <string>

namespace engine {

// Why an engine call failed. The numbers and names are the published ones of the audio library the program
// was first written for, so error texts read as operators know them.
enum class ErrorCode {
    Ok = 0,
    Memory = 1,
    FileOpen = 2,
    Driver = 3,
    Handle = 5,
    Format = 6,
    Position = 7,
    Init = 8,
    Start = 9,
    Already = 14,
    IllegalParameter = 20,
    Device = 23,
    NotPlaying = 24,
    NotFile = 27,
    Empty = 31,
    NoNetwork = 32,
    Create = 33,
    NotAvailable = 37,
    Timeout = 40,
    FileForm = 41,
    Codec = 44,
    Ended = 45,
    Unknown = -1,
};

// The published name of a code ("BASS_ERROR_FILEOPEN"), empty for a code that has none.
std::string errorName(int code);

}  // namespace engine
