/*
 * Gives the visuals what they read of the player. Status, level and channel count pass straight
 * through to it, while frames and spectrum copy the newest sound into buffers owned here and
 * return pointers into them. Those buffers are never resized, so a pointer stays put, but each
 * call to the same method overwrites what it points to.
 */
#include "vis/player_tap.h"

#include <algorithm>

#include "audio/audio_library.h"
#include "audio/engine/engine.h"

// m_frames holds 2 × kMostFrames floats, so any clamped count fits; the spectrum buffers are sized
// for the largest analyser, 1024 points.
PlayerTap::PlayerTap(TBassSimple& player)
    : m_player(player),
      m_frames(2 * kMostFrames),
      m_spectrumFrames(2 * 1024),
      m_mono(1024),
      m_magnitudes(512),
      m_analysers{std::make_unique<engine::SpectrumAnalyser>(256), std::make_unique<engine::SpectrumAnalyser>(512),
                  std::make_unique<engine::SpectrumAnalyser>(1024)} {}

TBassLevel PlayerTap::ChannelLevel(bool volumeCalc) {
    // The first call is made only for its effect on the player; the value returned is the one
    // Channel() gives afterwards.
    m_player.ChannelLevel(volumeCalc);
    return m_player.Channel();
}

int PlayerTap::Channels() const {
    // Without a stream the answer is 2.
    return m_player.Stream() && m_player.Channels() == 1 ? 1 : 2;
}

void PlayerTap::copyNewest(float* out, int count) {
    // With no stream, or when the engine cannot give the frames, all 2 × count floats are set to
    // silence.
    if (!m_player.Stream() || !m_player.library().engine().recentFrames(m_player.Stream(), out, count))
        std::fill_n(out, 2 * count, 0.0f);
}

const float* PlayerTap::frames(int count) {
    copyNewest(m_frames.data(), std::clamp(count, 0, kMostFrames));
    return m_frames.data();
}

const float* PlayerTap::spectrum(int points) {
    // Only a size with an analyser of exactly that many points is served; 300, for example,
    // returns null.
    const auto analyser =
        std::find_if(m_analysers.begin(), m_analysers.end(), [points](const auto& a) { return a->points() == points; });
    if (analyser == m_analysers.end())
        return nullptr;
    copyNewest(m_spectrumFrames.data(), points);
    const float* sound = m_spectrumFrames.data();
    // Left and right are averaged into one channel: 0.5 and -0.5 give 0.
    for (size_t i = 0; i < static_cast<size_t>(points); ++i)
        m_mono[i] = (sound[2 * i] + sound[2 * i + 1]) / 2;
    (*analyser)->magnitudes(m_mono.data(), m_magnitudes.data());
    return m_magnitudes.data();
}
