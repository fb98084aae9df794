#pragma once

#include <cstdint>
#include <memory>

namespace engine {

// Where the mixed sound goes: a sound device, or nowhere on a machine without one. write() is for the output
// thread and never blocks: sound that does not fit is dropped, and write() says so with false.
class AudioSink {
public:
    virtual ~AudioSink() = default;
    virtual bool write(const float* frames, int count) = 0;
    virtual bool isDevice() const = 0;
    // Times the device wanted sound and found too little (any thread).
    virtual uint64_t underruns() const { return 0; }
};

// The default sound device through SDL2, or, when there is none, a sink that discards.
std::unique_ptr<AudioSink> openDefaultSink();
std::unique_ptr<AudioSink> makeNullSink();

}  // namespace engine
