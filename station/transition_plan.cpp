/*
 * Turns the crossfade setting and the two tracks' sound lengths into an engine transition. An
 * operator switch fades out from now. Any other change is anchored at the current track's end,
 * with an optional crossfade.
 */
#include "station/transition_plan.h"

#include <limits>

engine::Engine::Transition transitionPlan(const TransitionSettings& settings, int64_t currentEnd, int64_t currentSound,
                                          int64_t nextSound, bool operatorSwitch) {
    engine::Engine::Transition plan;
    if (operatorSwitch) {
        plan.fromNow = true;
        plan.fadeOut = kOperatorFadeFrames;
        return plan;
    }
    // Never reached: the track ends first, and the next joins it there.
    plan.fromEnd = currentEnd >= 0 ? currentEnd : std::numeric_limits<int64_t>::max() / 2;
    const int64_t fade = int64_t{settings.crossfadeSeconds} * engine::kSampleRate;
    // Example: with crossfadeSeconds 2 the fade is 2 × kSampleRate frames, so both tracks need at
    // least 6 × kSampleRate frames of sound. Otherwise no fade is set.
    if (fade > 0 && currentEnd >= 0 && currentSound >= 3 * fade && nextSound >= 3 * fade)
        plan.fadeOut = plan.overlap = plan.fadeIn = fade;
    return plan;
}
