#pragma once

#include <memory>
#include <vector>

namespace engine {

// Magnitudes of the spectrum of `points` mono samples (256, 512 or 1024): a Hann window, then a real FFT,
// scaled so that a full-scale sine gives about 1.0 in its bin. Writes points / 2 values. Any thread.
bool spectrumMagnitudes(const float* samples, int points, float* magnitudes);

// The same for repeated use at one size: the plan and the work arrays are made once, so a call allocates
// nothing. One thread at a time.
class SpectrumAnalyser {
public:
    // `points`: 256, 512 or 1024.
    explicit SpectrumAnalyser(int points);
    ~SpectrumAnalyser();
    SpectrumAnalyser(const SpectrumAnalyser&) = delete;
    SpectrumAnalyser& operator=(const SpectrumAnalyser&) = delete;

    int points() const { return m_points; }
    void magnitudes(const float* samples, float* out);

private:
    struct Plan;
    int m_points;
    std::unique_ptr<Plan> m_plan;
    std::vector<float> m_window;
    std::vector<float> m_windowed;
};

}  // namespace engine
