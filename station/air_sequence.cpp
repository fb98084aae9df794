#include "station/air_sequence.h"

#include "station/auto_fill.h"
#include "station/play_history.h"
#include "station/station_controller.h"

AirSequence::AirSequence(StationController& station, PlayHistory& history, AutoFill& autoFill, QObject* parent)
    : QObject(parent), m_autoFill(autoFill) {
    connect(&station, &StationController::aboutToAdvance, this, &AirSequence::prepareNext);
    connect(&station, &StationController::trackAired, this,
            [this, &history](const PlaylistEntry& entry, qint64 fileId) {
                history.started(entry, fileId > 0 ? std::optional<qint64>(fileId) : std::nullopt);
                prepareNext();
            });
    connect(&station, &StationController::stopped, &history, &PlayHistory::ended);
    connect(&station, &StationController::trackUnplayable, &autoFill, &AutoFill::unplayable);
}

void AirSequence::prepareNext() {
    m_autoFill.topUp();
}
