#pragma once

namespace engine {

// Magnitudes of the spectrum of `points` mono samples (256, 512 or 1024): a Hann window, then a real FFT,
// scaled so that a full-scale sine gives about 1.0 in its bin. Writes points / 2 values. Any thread.
bool spectrumMagnitudes(const float* samples, int points, float* magnitudes);

}  // namespace engine
