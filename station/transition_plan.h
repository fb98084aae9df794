#pragma once

#include <cstdint>

#include "audio/engine/engine.h"

// What the options ask of a track change: silence trimmed, and the crossfade's length (0: none). With both off the
// station changes tracks as it always did, without a plan.
struct TransitionSettings {
    bool trim = false;
    int crossfadeSeconds = 0;
    bool on() const { return trim || crossfadeSeconds > 0; }
};

// The operator's own switch, with a crossfade set, fades the track on air out over this long.
inline constexpr int64_t kOperatorFadeFrames = engine::kSampleRate / 2;

// The plan (without its channels) of the change from the track on air to the next. `currentEnd` is the frame the
// track on air falls silent at (its cue-out, or its end; -1 when unknown: it plays to its end), `currentSound` and
// `nextSound` how long each one's sound lasts, in frames (0 when unknown). A crossfade ends at `currentEnd`; an item
// shorter than three crossfades (or of unknown length) is joined without one. The operator's switch fades out from
// where the track is.
engine::Engine::Transition transitionPlan(const TransitionSettings& settings, int64_t currentEnd, int64_t currentSound,
                                          int64_t nextSound, bool operatorSwitch);
