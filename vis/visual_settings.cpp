/*
 * Pushes the spectrum options onto the running TSpectrum and TSpectrum3D each time
 * Options::changed fires. The constructor applies six of them at once; colours and the 3D type
 * take effect only when their own box changes.
 */
#include "vis/visual_settings.h"

#include "services/options.h"
#include "vis/spectrum3d.h"
#include "vis/spectrum_vis.h"

VisualSettings::VisualSettings(Options& options, TSpectrum& spectrum, TSpectrum3D& spectrum3d, QObject* parent)
    : QObject(parent), m_options(options), m_spectrum(spectrum), m_spectrum3d(spectrum3d) {
    connect(&m_options, &Options::changed, this, &VisualSettings::apply);
    // Colours are not applied here, so the spectrum keeps the colours set in its constructor.
    for (Opt id :
         {Opt::tbSPCTCount, Opt::tbSPCTWidth, Opt::chPeakShow, Opt::cbSPCTDrawType, Opt::tbSPCTSpeed, Opt::chSPCTImg})
        apply(id);
}

void VisualSettings::apply(Opt id) {
    TSpectrum& s = m_spectrum;
    const int value = m_options.integer(id);
    switch (id) {
        case Opt::chPeakShow:
            s.PeakShow = value != 0;
            break;
        case Opt::cbSPCTDrawType:
            s.DrawType = value;
            break;
        case Opt::tbSPCTCount:
            // Not checked here; DrawTo clamps it to 3 to 255.
            s.LineCount = value;
            break;
        case Opt::tbSPCTWidth:
            s.LineWidth = value;
            break;
        case Opt::tbSPCTSpeed:
            // A speed of 30 makes bars fall 3 pixels a frame.
            s.LineFall = static_cast<float>(value) / 10;
            break;
        case Opt::chSPCTImg:
            s.UseBkg = value != 0;
            break;
        case Opt::colSPCTPen1:
            s.PenColor = fromBgr(static_cast<unsigned>(value));
            // Both gradient colours rebuild the bar image through restart, which also resets the
            // references; the peak colour is read each frame and needs no rebuild.
            s.restart();
            break;
        case Opt::colSPCTPen2:
            s.PenColor2 = fromBgr(static_cast<unsigned>(value));
            s.restart();
            break;
        case Opt::colSPCTPen3:
            s.PeakColor = fromBgr(static_cast<unsigned>(value));
            break;
        case Opt::lbSPCT3dDrawType:
            // A negative value is ignored; for the FFT types chooseDrawType also sets the buffer's
            // height.
            if (value >= 0)
                m_spectrum3d.chooseDrawType(value);
            break;
        default:
            break;
    }
}
