#pragma once

#include <array>
#include <memory>
#include <vector>

#include "audio/bass_simple.h"
#include "audio/engine/spectrum.h"

// What the visuals read of the station's player: its state, its level, the sound it played last and the
// spectrum of that sound. Everything comes from the engine's snapshots, so a read never waits for the audio
// threads, and a visual that asks more often than the output produces simply gets the newest sound again.
// GUI thread.
class PlayerTap {
public:
    static constexpr int kMostFrames = 4096;

    explicit PlayerTap(TBassSimple& player);

    TBassSimple& player() const { return m_player; }
    PlayerStatus Status() const { return m_player.Status(); }
    // The player's level, each side 0..1, scaled by its volume when `volumeCalc`; 0 unless playing.
    TBassLevel ChannelLevel(bool volumeCalc);
    // Channels of the source: 1 for mono, else 2.
    int Channels() const;
    // The newest `count` (at most kMostFrames) frames, interleaved stereo; silence without a channel.
    const float* frames(int count);
    // points / 2 magnitudes of the newest `points` (256, 512 or 1024) samples, both sides mixed, as the
    // engine's analyser gives them (a full-scale sine about 1.0 in its bin). Null for another size. Leaves what
    // frames() gave alone.
    const float* spectrum(int points);

private:
    void copyNewest(float* out, int count);

    TBassSimple& m_player;
    std::vector<float> m_frames;
    std::vector<float> m_spectrumFrames;
    std::vector<float> m_mono;
    std::vector<float> m_magnitudes;
    std::array<std::unique_ptr<engine::SpectrumAnalyser>, 3> m_analysers;
};
