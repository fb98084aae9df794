/*
 * Logs the first event of each key at once and only counts its repeats. When the single-shot timer
 * ends the window, it logs one count line per repeated key and starts over.
 */
#include "station/repeated_events.h"

#include "services/event_log.h"

using namespace Qt::StringLiterals;

RepeatedEvents::RepeatedEvents(EventLog& log, std::chrono::milliseconds window, QObject* parent)
    : QObject(parent), m_log(log) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(window);
    connect(&m_timer, &QTimer::timeout, this, &RepeatedEvents::flush);
}

RepeatedEvents::~RepeatedEvents() {
    flush();
}

void RepeatedEvents::LogEvent(const QString& key, const QString& text, const QString& repeatsText) {
    const auto [it, first] = m_window.try_emplace(key, Repeats{repeatsText, 0});
    if (first)
        m_log.LogEvent(text);
    else
        ++it->second.count;
    // Repeats do not restart the timer, so a steady flood cannot stretch the window.
    if (!m_timer.isActive())
        m_timer.start();
}

void RepeatedEvents::flush() {
    for (const auto& [key, repeats] : m_window)
        if (repeats.count > 0)
            m_log.LogEvent(repeats.text + u" (повторов: "_s + QString::number(repeats.count) + u')');
    m_window.clear();
}
