#pragma once

#include <QObject>

#include <array>

class PlayerTap;
class VisualDrawing;

// The visual menu `pmVis` and what starts and stops the visuals with the station. One item at most is ticked;
// the choice is not stored, every start begins with the spectrum. GUI thread.
class VisSwitch : public QObject {
    Q_OBJECT
public:
    // The menu's items in order: "Спектр", "Спектр 3D", "Осциллограф", "AIMP Analog Meter", "SFX".
    enum Item { Spectr, SPCT3d, Ocillo, Aimp, FX, ItemCount };
    static constexpr int kNone = -1;

    VisSwitch(PlayerTap& player, std::array<VisualDrawing*, ItemCount> visuals, VisualDrawing& channels,
              QObject* parent = nullptr);

    int ticked() const { return m_ticked; }
    VisualDrawing& visual(Item item) const { return *m_visuals[static_cast<size_t>(item)]; }

    // A click on an item: ticking it unticks the others, clicking the ticked one leaves none ticked; while the
    // player plays the item's visual starts and the others stop.
    void itemClicked(Item item);
    // Playback started or resumed: the ticked visual starts, the plug-in excepted (it starts from its item).
    void playStarted();
    // A new track was handed to the player.
    void trackSwitched();
    // The station stopped: the level bar and the ticked visual stop.
    void stationStopped();
    // The main window left the screen (minimised, hidden) or came back. Nobody sees the level bar and the visuals
    // meanwhile, so they do not draw; the plug-in, which may show in a window of its own, goes on.
    void setSeen(bool seen);

Q_SIGNALS:
    void tickChanged(int item);

private:
    PlayerTap& m_player;
    std::array<VisualDrawing*, ItemCount> m_visuals;
    VisualDrawing& m_channels;
    int m_ticked = Spectr;
    bool m_seen = true;
};
