#pragma once

#include <QString>

#include <atomic>
#include <span>

// One pass over a file's decoded sound (44100 Hz stereo float, as the engine plays it) feeds every measurement
// at once, so a new measurement costs no second decode.
class BlockConsumer {
public:
    virtual ~BlockConsumer() = default;
    // `frames` interleaved stereo frames, in order, from the start of the file.
    virtual void consume(const float* samples, int frames) = 0;
};

// Decodes `path` to its end and hands every block to each consumer in turn. False with the reason in `error`
// (Russian, for Errors.txt) when the file cannot be opened or gives no sound at all; false with `error` empty when
// `stop` was set (any thread) before the end.
bool analyseSound(const QString& path, std::span<BlockConsumer* const> consumers, QString* error,
                  const std::atomic<bool>* stop = nullptr);
