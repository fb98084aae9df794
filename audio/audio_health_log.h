#pragma once

#include <QObject>
#include <QTimer>

#include "audio/engine/engine.h"

class EventLog;

// Watches the engine's counts of gaps and dropped blocks and writes each burst of them to Errors.txt once: when
// the counts start to rise, and again only after a quiet check has ended the burst. GUI thread.
class AudioHealthLog : public QObject {
    Q_OBJECT
public:
    static constexpr int kCheckMs = 1000;

    AudioHealthLog(const engine::Engine& engine, EventLog& log, QObject* parent = nullptr);

    // One look at the counts; the timer calls it every kCheckMs.
    void check();

private:
    const engine::Engine& m_engine;
    EventLog& m_log;
    QTimer m_timer;
    engine::Engine::Health m_seen;
    bool m_inBurst = false;
};
