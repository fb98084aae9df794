/*
 * While the file is fed through consume, keeps one mean-square level for each 441-frame window and
 * folds each finished window into a first and a last window number per dB step. cues later picks
 * the step for the track's loudness minus 40 dB and turns that step's window range back into
 * frames.
 */
#include "library/cue_meter.h"

#include <algorithm>
#include <cmath>

CueMeter::CueMeter() {
    m_first.fill(-1);
    m_last.fill(-1);
}

void CueMeter::consume(const float* samples, int frames) {
    for (int i = 0; i < frames; ++i) {
        // The samples are interleaved stereo, two floats per frame.
        const float left = samples[2 * i];
        const float right = samples[2 * i + 1];
        m_windowSum += static_cast<double>(left) * left + static_cast<double>(right) * right;
        if (++m_windowFill == kWindowFrames)
            closeWindow();
    }
    m_frames += frames;
}

void CueMeter::closeWindow() {
    if (m_windowFill > 0 && m_windowSum > 0) {
        const double db = 10 * std::log10(m_windowSum / m_windowFill);
        // Step n stands for kLowestDb + n dB. A window at -30 dB marks steps 0 to 100, a window
        // under -130 dB marks none, and an all-zero window is skipped but still counted.
        const int top = std::min(kSteps - 1, static_cast<int>(std::floor(db)) - kLowestDb);
        for (int step = 0; step <= top; ++step) {
            if (m_first[static_cast<size_t>(step)] < 0)
                m_first[static_cast<size_t>(step)] = m_windows;
            m_last[static_cast<size_t>(step)] = m_windows;
        }
    }
    ++m_windows;
    m_windowSum = 0;
    m_windowFill = 0;
}

CuePoints CueMeter::cues(std::optional<double> loudness) const {
    const CuePoints whole{0, m_frames};
    if (!loudness || m_frames < kShortestTrimmedFrames)
        return whole;
    // The last window may be partial: closed on a copy.
    CueMeter closed = *this;
    if (closed.m_windowFill > 0)
        closed.closeWindow();
    // A loudness of -14 LUFS gives a threshold of -54 dB and step 76; a loudness of -14.3 floors
    // to -55 and gives step 75.
    const int step =
        std::clamp(static_cast<int>(std::floor(*loudness - kSilenceBelowLoudness)) - kLowestDb, 0, kSteps - 1);
    const int64_t first = closed.m_first[static_cast<size_t>(step)];
    if (first < 0)
        return whole;
    const int64_t last = closed.m_last[static_cast<size_t>(step)];
    // The cue-in is the first window times 441 frames, and the cue-out is capped at the file's
    // length.
    return {first * kWindowFrames, std::min(m_frames, (last + 1) * kWindowFrames)};
}
