#pragma once

#include <memory>

namespace engine {

// Where the mixed sound goes: a sound device, or nowhere on a machine without one. write() never blocks; sound
// that does not fit is dropped. Output thread only.
class AudioSink {
public:
    virtual ~AudioSink() = default;
    virtual void write(const float* frames, int count) = 0;
    virtual bool isDevice() const = 0;
};

// The default sound device through SDL2, or, when there is none, a sink that discards.
std::unique_ptr<AudioSink> openDefaultSink();
std::unique_ptr<AudioSink> makeNullSink();

}  // namespace engine
