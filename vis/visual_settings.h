#pragma once

#include <QObject>

#include "services/options_table.h"

class Options;
class TSpectrum;
class TSpectrum3D;

// The spectra's options of the settings dialog acting at once on the running spectrum. The spectrum starts
// with its own colours; a colour takes effect when its box is changed. GUI thread.
class VisualSettings : public QObject {
    Q_OBJECT
public:
    VisualSettings(Options& options, TSpectrum& spectrum, TSpectrum3D& spectrum3d, QObject* parent = nullptr);

    void apply(Opt id);

private:
    Options& m_options;
    TSpectrum& m_spectrum;
    TSpectrum3D& m_spectrum3d;
};
