/*
 * Tracks the ticked item, starting on the spectrum, and whether the window is seen. It starts and
 * stops the ticked visual and the level bar as clicks, playback and visibility events arrive;
 * playStarted and setSeen pass over the plug-in item.
 */
#include "vis/vis_switch.h"

#include "vis/bass_simple_vis.h"
#include "vis/player_tap.h"

VisSwitch::VisSwitch(PlayerTap& player, std::array<VisualDrawing*, ItemCount> visuals, VisualDrawing& channels,
                     QObject* parent)
    : QObject(parent), m_player(player), m_visuals(visuals), m_channels(channels) {}

void VisSwitch::itemClicked(Item item) {
    m_ticked = m_ticked == item ? kNone : item;
    Q_EMIT tickChanged(m_ticked);
    // The tick always changes and is announced; visuals switch only while playing and seen.
    if (m_player.Status() != PlayerStatus::Playing || !m_seen)
        return;
    // All but the clicked item are stopped before it starts, so only it keeps drawing.
    for (int i = 0; i < ItemCount; ++i)
        if (i != item)
            m_visuals[static_cast<size_t>(i)]->StopDraw();
    visual(item).StartDraw();
}

void VisSwitch::playStarted() {
    // The plug-in is not restarted here; it starts only from its menu item.
    if (m_seen && m_ticked != kNone && m_ticked != FX)
        m_visuals[static_cast<size_t>(m_ticked)]->StartDraw();
}

void VisSwitch::trackSwitched() {
    // A paused player also gets its level bar back.
    if (const PlayerStatus status = m_player.Status();
        m_seen && (status == PlayerStatus::Playing || status == PlayerStatus::Paused))
        m_channels.StartDraw();
}

void VisSwitch::stationStopped() {
    m_channels.StopDraw();
    // This includes the plug-in when FX is ticked.
    if (m_ticked != kNone)
        m_visuals[static_cast<size_t>(m_ticked)]->StopDraw();
}

void VisSwitch::setSeen(bool seen) {
    if (seen == m_seen)
        return;
    m_seen = seen;
    // None and the plug-in are both left alone by this method.
    const bool ownVisual = m_ticked != kNone && m_ticked != FX;
    if (!seen) {
        m_channels.StopDraw();
        if (ownVisual)
            m_visuals[static_cast<size_t>(m_ticked)]->StopDraw();
        return;
    }
    // As the station would have left them: drawing while it plays, the last frame kept while it is paused.
    trackSwitched();
    if (const PlayerStatus status = m_player.Status();
        ownVisual && (status == PlayerStatus::Playing || status == PlayerStatus::Paused))
        m_visuals[static_cast<size_t>(m_ticked)]->StartDraw();
}
