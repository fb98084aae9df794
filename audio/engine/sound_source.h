#pragma once

#include <string>

#include "audio/engine/audio_error.h"

namespace engine {

struct SourceInfo;

// Where a channel's sound comes from: 44100 Hz stereo float frames, read ahead on the channel's decoder thread.
class SoundSource {
public:
    virtual ~SoundSource() = default;
    virtual const SourceInfo& info() const = 0;
    // Up to `maxFrames` interleaved stereo frames; 0 at the end.
    virtual int read(float* out, int maxFrames) = 0;
    virtual bool seek(double seconds) = 0;
    // Any thread: ends a blocking read.
    virtual void interrupt() {}
    // A live stream's metadata text, when it changed since the last call.
    virtual bool takeMetadata(std::string*) { return false; }
    // A source that learns its form only once it is read (a web address) gives its info here once it knows it.
    virtual bool takeInfo(SourceInfo*) { return false; }
    // After a read that gave nothing: why the source failed, Ok when it simply ended.
    virtual ErrorCode failure() const { return ErrorCode::Ok; }
};

}  // namespace engine
