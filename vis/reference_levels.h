#pragma once

#include <array>

// `SpectrumReferenceLevels`: the typical loudness of each of the 256 bins of a 512-point spectrum, the
// starting reference against which the spectra measure each bin.
const std::array<float, 256>& SpectrumReferenceLevels();
