#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "library/sound_analysis.h"

// Where a file's sound starts and ends, in frames.
struct CuePoints {
    int64_t cueIn = 0;
    int64_t cueOut = 0;
};

// Finds the first and the last moment a file's level rises above a threshold given only after the pass (it is
// relative to the file's own integrated loudness). Each 10 ms window's mean square (left² + right², so a level
// compares with LUFS) marks, for every 1 dB step at or under it, the first and the last window that reached it:
// constant memory however long the file. One file, one thread.
class CueMeter : public BlockConsumer {
public:
    static constexpr int kWindowFrames = 441;
    // Shorter files (jingles) keep their whole length.
    static constexpr int64_t kShortestTrimmedFrames = 5 * 44100;
    // Silence is this far under the track's integrated loudness.
    static constexpr double kSilenceBelowLoudness = 40;

    CueMeter();
    void consume(const float* samples, int frames) override;
    // The cue points for a track of integrated loudness `loudness` (LUFS); the whole length when none.
    CuePoints cues(std::optional<double> loudness) const;

private:
    static constexpr int kLowestDb = -130;
    static constexpr int kSteps = 136;  // kLowestDb .. +5 dB

    void closeWindow();

    std::array<int64_t, kSteps> m_first{};
    std::array<int64_t, kSteps> m_last{};
    int64_t m_windows = 0;  // windows closed
    int64_t m_frames = 0;
    double m_windowSum = 0;
    int m_windowFill = 0;
};
