#pragma once

#include <memory>
#include <optional>

#include "library/sound_analysis.h"
#include "library/true_peak.h"

// What the loudness analysis finds in a file.
struct LoudnessFigures {
    std::optional<double> loudness;  // integrated, LUFS; none for silence or sound shorter than 0.4 s
    double range = 0;                // loudness range, LU
    double truePeak = -200;          // dBTP
};

// Integrated loudness and loudness range (EBU R 128) with libebur128, true peak with our own meter. One file,
// one thread.
class LoudnessMeter : public BlockConsumer {
public:
    LoudnessMeter();
    ~LoudnessMeter() override;
    LoudnessMeter(const LoudnessMeter&) = delete;
    LoudnessMeter& operator=(const LoudnessMeter&) = delete;

    void consume(const float* samples, int frames) override;
    LoudnessFigures figures() const;

private:
    struct State;  // libebur128's, which its header declares as an unnamed struct
    std::unique_ptr<State> m_state;
    TruePeakMeter m_truePeak;
};
