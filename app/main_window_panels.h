#pragma once

#include <array>

class ClickableLabel;
class VisPanel;
class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QToolButton;
class QWidget;

// The regions of the main window with their controls, each control named (objectName) as the program knows it.

// The now-playing area `sPanel2`.
struct NowPlayingControls {
    QWidget* area = nullptr;       // sPanel2
    VisPanel* spectrum = nullptr;  // pSPCT
    // The items of its menu `pmVis`: sfxSpectr, sfxSPCT3d, sfxOcillo, sfxAimp, sfxFX.
    std::array<QAction*, 5> visItems{};
    QAction* visFullScreen = nullptr;         // sfxFullScreen: the plug-in over the whole screen
    VisPanel* channels = nullptr;             // pChannels
    QLabel* currentTrack = nullptr;           // lCurPlayFile
    QProgressBar* gauge = nullptr;            // pbCurFilePosition
    QLabel* seekPreview = nullptr;            // pGetNextPos
    ClickableLabel* trackIndex = nullptr;     // lsCurIdx
    ClickableLabel* position = nullptr;       // pCurFilePosition
    ClickableLabel* statusPicture = nullptr;  // iRadioStatusPlay
    QLabel* bitrate = nullptr;                // iCurKbps
    QLabel* sampleRate = nullptr;             // iCurkHz
    ClickableLabel* previousName = nullptr;   // lPrevTrackName
    ClickableLabel* previousInfo = nullptr;   // lPrevTrackInfo
    ClickableLabel* nextName = nullptr;       // lNextTrackName
    ClickableLabel* nextInfo = nullptr;       // lNextTrackInfo
    QToolButton* previousPicture = nullptr;   // sImage2: switches to the preceding entry
    QToolButton* nextPicture = nullptr;       // sImage3: switches to the following entry
};

// `sPanel1`: the "Меню" button, the transport and settings buttons, and the now-playing area.
struct TopPanel {
    QWidget* panel = nullptr;
    QToolButton* startStation = nullptr;   // sSpeedButton2
    QToolButton* pauseStation = nullptr;   // sSpeedButton7
    QToolButton* stopStation = nullptr;    // sSpeedButton4
    QToolButton* previousTrack = nullptr;  // sSpeedButton3
    QToolButton* nextTrack = nullptr;      // sSpeedButton5
    QToolButton* showSettings = nullptr;   // sSpeedButton9
    QToolButton* showSchedule = nullptr;   // tbSchedule
    NowPlayingControls nowPlaying;
};

TopPanel buildTopPanel(QMenu* mainMenu);
