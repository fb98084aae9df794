#pragma once

#include <QObject>

class QLabel;
class QProgressBar;
class QWidget;
struct NowPlayingTexts;

// The now-playing controls of the main window's top panel, filled from the station's texts and pictures.
class NowPlayingDisplay : public QObject {
    Q_OBJECT
public:
    explicit NowPlayingDisplay(QWidget* window);

    void show(const NowPlayingTexts& texts);
    void setPosition(const QString& text, int seconds);
    void setLength(int seconds);
    // 0 on air, 1 paused, 2 stopped.
    void setStatusPicture(int index);
    void setFormatPictures(int kbps, int kHz);
    void showStopped();

private:
    QLabel* label(const char* name) const;
    QWidget* m_window;
};
