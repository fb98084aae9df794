#include "audio/engine/peaking_eq.h"

#include <algorithm>
#include <cmath>

#include "audio/engine/decoder.h"

namespace engine {

void PeakingEq::design(Filter& f) {
    // The peaking filter of R. Bristow-Johnson's cookbook, with the width in octaves.
    const double w0 = 2 * M_PI * std::min<double>(f.band.centreHz, kSampleRate * 0.49) / kSampleRate;
    const double a = std::pow(10.0, f.band.gainDb / 40.0);
    const double alpha = std::sin(w0) * std::sinh(std::log(2.0) / 2 * f.band.widthOctaves * w0 / std::sin(w0));
    const double a0 = 1 + alpha / a;
    f.b0 = (1 + alpha * a) / a0;
    f.b1 = -2 * std::cos(w0) / a0;
    f.b2 = (1 - alpha * a) / a0;
    f.a1 = -2 * std::cos(w0) / a0;
    f.a2 = (1 - alpha / a) / a0;
}

void PeakingEq::setBands(const PeakingBand* bands, int count) {
    // Bands that stay keep their filter state, so a gain change does not click.
    const size_t n = static_cast<size_t>(std::clamp(count, 0, kMostBands));
    m_filters.resize(n);
    for (size_t i = 0; i < n; ++i) {
        m_filters[i].band = bands[i];
        design(m_filters[i]);
    }
}

namespace {

using Pair = double __attribute__((vector_size(16)));  // left and right side by side

struct Lane {
    Pair b0, b1, b2, a1, a2;
};

// Sample by sample through every band: each band's recursion waits on its own previous output, so running the
// bands together lets the processor overlap them. With the band count fixed at compile time the states stay in
// registers.
template <int N>
void runBands(const Lane* lanes, Pair* z1, Pair* z2, float* frames, int count) {
    Pair s1[N];
    Pair s2[N];
    for (int b = 0; b < N; ++b) {
        s1[b] = z1[b];
        s2[b] = z2[b];
    }
    for (int i = 0; i < count; ++i) {
        Pair x{frames[2 * i], frames[2 * i + 1]};
#pragma GCC unroll 16
        for (int b = 0; b < N; ++b) {
            const Lane& c = lanes[b];
            const Pair y = c.b0 * x + s1[b];
            s1[b] = c.b1 * x - c.a1 * y + s2[b];
            s2[b] = c.b2 * x - c.a2 * y;
            x = y;
        }
        frames[2 * i] = static_cast<float>(x[0]);
        frames[2 * i + 1] = static_cast<float>(x[1]);
    }
    for (int b = 0; b < N; ++b) {
        z1[b] = s1[b];
        z2[b] = s2[b];
    }
}

template <int N>
void runUpTo(int bands, const Lane* lanes, Pair* z1, Pair* z2, float* frames, int count) {
    if constexpr (N > 0) {
        if (bands == N)
            runBands<N>(lanes, z1, z2, frames, count);
        else
            runUpTo<N - 1>(bands, lanes, z1, z2, frames, count);
    }
}

}  // namespace

void PeakingEq::process(float* frames, int count) {
    // Bands run in series, so more bands than fit one pass simply take another pass over the block.
    constexpr int kPassBands = 16;
    Lane lanes[kPassBands];
    Pair z1[kPassBands];
    Pair z2[kPassBands];
    Filter* used[kPassBands];
    size_t next = 0;
    while (next < m_filters.size()) {
        int bands = 0;
        for (; next < m_filters.size() && bands < kPassBands; ++next) {
            Filter& f = m_filters[next];
            if (f.band.gainDb == 0)
                continue;
            lanes[bands] = {Pair{f.b0, f.b0}, Pair{f.b1, f.b1}, Pair{f.b2, f.b2}, Pair{f.a1, f.a1}, Pair{f.a2, f.a2}};
            z1[bands] = Pair{f.z1[0], f.z1[1]};
            z2[bands] = Pair{f.z2[0], f.z2[1]};
            used[bands++] = &f;
        }
        runUpTo<kPassBands>(bands, lanes, z1, z2, frames, count);
        for (int b = 0; b < bands; ++b) {
            used[b]->z1[0] = z1[b][0];
            used[b]->z1[1] = z1[b][1];
            used[b]->z2[0] = z2[b][0];
            used[b]->z2[1] = z2[b][1];
        }
    }
}

}  // namespace engine
