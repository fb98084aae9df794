#pragma once

#include <QObject>

#include "app/main_window_panels.h"
#include "station/station_picture.h"

struct NowPlayingTexts;

// The now-playing controls of the main window's top panel, filled from the station's texts and pictures.
class NowPlayingDisplay : public QObject {
    Q_OBJECT
public:
    NowPlayingDisplay(const NowPlayingControls& controls, QObject* parent);

    void show(const NowPlayingTexts& texts);
    void setPosition(const QString& text, int seconds);
    void setLength(int seconds);
    void setStatusPicture(StationPicture picture);
    void setFormatPictures(int kbps, int kHz);
    void showStopped();
    // The seek preview above the gauge shows only while the stream is on.
    void setPreviewAllowed(bool allowed) { m_previewAllowed = allowed; }

Q_SIGNALS:
    // A left click on the gauge: the position in seconds it stands for.
    void seekRequested(int seconds);
    // A click on a neighbour entry's label: hear that file privately.
    void previewRequested(const QString& path);
    // A click on the station's status picture.
    void statusPictureClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int gaugeSeconds(int x) const;
    NowPlayingControls m_c;
    bool m_previewAllowed = false;
};
