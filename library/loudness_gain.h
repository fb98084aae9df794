#pragma once

#include <QString>

#include <optional>

class LibraryTable;
class Options;

// The gain in dB that brings a track measured at `loudness` (LUFS) with `truePeak` (dBTP) to `target`, lowered so
// that its true peak stays at or under `maxTruePeak`. A track without a figure keeps its level: 0 dB.
double loudnessGainDb(double target, double maxTruePeak, std::optional<double> loudness, double truePeak);

// The factor a file plays at, by the options of the page "Громкость" and its figures in the library: 1 with
// levelling off, or for a file without a figure.
float trackGain(const LibraryTable& library, const Options& options, const QString& path);
