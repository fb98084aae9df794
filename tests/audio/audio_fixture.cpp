/*
 * Measures interleaved stereo frames for the audio tests. rms averages the squared samples of one
 * channel, and dominantFrequency scales the count of rising zero crossings by 44100 frames per
 * second.
 */
#include "tests/audio/audio_fixture.h"

#include <cmath>

double rms(const std::vector<float>& frames, int channel) {
    double sum = 0;
    size_t n = 0;
    for (size_t i = static_cast<size_t>(channel); i < frames.size(); i += 2, ++n)
        sum += double(frames[i]) * frames[i];
    // An empty buffer gives 0 rather than a division by zero.
    return n ? std::sqrt(sum / static_cast<double>(n)) : 0;
}

double dominantFrequency(const std::vector<float>& frames, int channel) {
    int crossings = 0;
    const size_t count = frames.size() / 2;
    for (size_t i = 1; i < count; ++i)
        if (frames[2 * (i - 1) + static_cast<size_t>(channel)] < 0 && frames[2 * i + static_cast<size_t>(channel)] >= 0)
            ++crossings;
    return crossings * 44100.0 / static_cast<double>(count);
}
