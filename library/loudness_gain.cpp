/*
 * Turns a file's stored loudness figures into the factor it plays at.
 */
#include "library/loudness_gain.h"

#include <algorithm>
#include <cmath>

#include "library/library_table.h"
#include "services/options.h"

double loudnessGainDb(double target, double maxTruePeak, std::optional<double> loudness, double truePeak) {
    if (!loudness)
        return 0;
    // The smaller gain wins: target -16, loudness -20, limit -1 and true peak -2 give min(4, 1) =
    // 1 dB.
    return std::min(target - *loudness, maxTruePeak - truePeak);
}

float trackGain(const LibraryTable& library, const Options& options, const QString& path) {
    if (!options.flag(Opt::chNormalizeLoudness))
        return 1.0f;
    const auto figures = library.loudnessOf(path);
    if (!figures || !figures->loudness)
        return 1.0f;
    const double db = loudnessGainDb(options.integer(Opt::eTargetLoudness), options.integer(Opt::eMaxTruePeak),
                                     figures->loudness, figures->truePeak);
    // Decibels to an amplitude factor: 1 dB gives about 1.122.
    return static_cast<float>(std::pow(10.0, db / 20));
}
