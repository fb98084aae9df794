#include "vis/reference_levels.h"

#include <cmath>
#include <vector>

namespace {

struct Knot {
    double bin;
    double level;
};

// The curve is known at these bins: the measured values, plus the shape between them (the second hump of
// about 0.2 to 0.34 over bins 21 to 46, and the tail of 0.0002 to 0.0004 over bins 248 to 255).
constexpr Knot kKnots[] = {{0, 0.388757},    {1, 0.929645},    {2, 0.681832},    {16, 0.126223},   {21, 0.2},
                           {32, 0.265131},   {40, 0.34},       {48, 0.245758},   {64, 0.0809397},  {96, 0.0521326},
                           {128, 0.0615014}, {160, 0.0381477}, {192, 0.0239688}, {224, 0.0117938}, {240, 0.0051894},
                           {248, 0.0004},    {255, 0.0002506}};

// Between the knots the table follows a monotone cubic (Fritsch-Carlson) through the logarithms of the levels:
// it passes through every knot exactly, is smooth, never overshoots between two knots and stays positive, so
// no reference is ever 0.
std::array<float, 256> interpolated() {
    constexpr size_t n = std::size(kKnots);
    std::vector<double> y(n), slope(n - 1), d(n);
    for (size_t k = 0; k < n; ++k)
        y[k] = std::log(kKnots[k].level);
    for (size_t k = 0; k + 1 < n; ++k)
        slope[k] = (y[k + 1] - y[k]) / (kKnots[k + 1].bin - kKnots[k].bin);
    d[0] = slope[0];
    d[n - 1] = slope[n - 2];
    for (size_t k = 1; k + 1 < n; ++k) {
        if (slope[k - 1] * slope[k] <= 0) {
            d[k] = 0;
            continue;
        }
        const double h0 = kKnots[k].bin - kKnots[k - 1].bin;
        const double h1 = kKnots[k + 1].bin - kKnots[k].bin;
        const double w1 = 2 * h1 + h0;
        const double w2 = h1 + 2 * h0;
        d[k] = (w1 + w2) / (w1 / slope[k - 1] + w2 / slope[k]);
    }
    std::array<float, 256> table{};
    size_t k = 0;
    for (int bin = 0; bin < 256; ++bin) {
        while (k + 2 < n && bin > kKnots[k + 1].bin)
            ++k;
        const double h = kKnots[k + 1].bin - kKnots[k].bin;
        const double t = (bin - kKnots[k].bin) / h;
        const double t2 = t * t;
        const double t3 = t2 * t;
        const double v = (2 * t3 - 3 * t2 + 1) * y[k] + (t3 - 2 * t2 + t) * h * d[k] + (-2 * t3 + 3 * t2) * y[k + 1] +
                         (t3 - t2) * h * d[k + 1];
        table[static_cast<size_t>(bin)] = static_cast<float>(std::exp(v));
    }
    return table;
}

}  // namespace

const std::array<float, 256>& SpectrumReferenceLevels() {
    static const std::array<float, 256> table = interpolated();
    return table;
}
