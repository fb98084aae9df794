#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// Where the mixed sound goes: a sound device, or nowhere on a machine without one. write() is for the output
// thread and never blocks: sound that does not fit is dropped, and write() says so with false.
class AudioSink {
public:
    virtual ~AudioSink() = default;
    virtual bool write(const float* frames, int count) = 0;
    // Times the device wanted sound and found too little (any thread).
    virtual uint64_t underruns() const { return 0; }
};

// The default sound device through SDL2, or, when there is none, a sink that discards.
std::unique_ptr<AudioSink> openDefaultSink();
std::unique_ptr<AudioSink> makeNullSink();
// The named output device, or the default one for an empty name. A named device that cannot be opened (it has
// gone) gives the default one with `fellBack` set; no device at all gives a sink that discards.
std::unique_ptr<AudioSink> openNamedSink(const std::string& name, bool* fellBack);
// The names SDL2 reports for the output devices, or for the capture devices, in device order.
std::vector<std::string> listSoundDevices(bool capture);

}  // namespace engine
