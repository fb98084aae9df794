/*
 * Polls the engine's underrun and overrun counters every second and logs one error per burst of
 * new ones.
 */
#include "audio/audio_health_log.h"

#include "services/event_log.h"

using namespace Qt::StringLiterals;

AudioHealthLog::AudioHealthLog(const engine::Engine& engine, EventLog& log, QObject* parent)
    : QObject(parent), m_engine(engine), m_log(log), m_seen(engine.health()) {
    connect(&m_timer, &QTimer::timeout, this, &AudioHealthLog::check);
    m_timer.start(kCheckMs);
}

void AudioHealthLog::check() {
    const engine::Engine::Health now = m_engine.health();
    // Only the rise since the last check counts: underruns of 5 then 8 give 3 gaps.
    const uint64_t gaps = now.underruns - m_seen.underruns;
    const uint64_t dropped = now.overruns - m_seen.overruns;
    m_seen = now;
    if (gaps == 0 && dropped == 0) {
        m_inBurst = false;
        return;
    }
    if (m_inBurst)
        return;
    m_inBurst = true;
    m_log.LogError(u"Сбой вывода звука: пропусков "_s + QString::number(gaps) + u", потерянных блоков "_s +
                   QString::number(dropped));
}
