/*
 * Opens a separate pre-listening engine on the chosen device only when first asked for it. A
 * device change drops that engine after warning its users, and the next engine() call opens the
 * new device.
 */
#include "audio/listen_output.h"

#include "audio/engine/engine.h"
#include "services/event_log.h"

using namespace Qt::StringLiterals;

QString ListenOutput::defaultDeviceName() {
    return u"По умолчанию"_s;
}

ListenOutput::ListenOutput(EventLog& log, SinkOpener openSink, QObject* parent)
    : QObject(parent), m_log(log), m_openSink(openSink ? std::move(openSink) : SinkOpener(&engine::openNamedSink)) {}

ListenOutput::~ListenOutput() = default;

engine::Engine& ListenOutput::engine() {
    if (!m_engine) {
        // The default device's label becomes an empty name, which the opener treats as the default
        // device.
        const QString name = m_device == defaultDeviceName() ? QString() : m_device;
        bool fellBack = false;
        auto sink = m_openSink(name.toStdString(), &fellBack);
        if (fellBack)
            m_log.LogError(u"Устройство предпрослушивания \""_s + name +
                           u"\" недоступно, звук идёт на устройство по умолчанию"_s);
        m_engine = std::make_unique<engine::Engine>(engine::makeRealClock(), std::move(sink));
    }
    return *m_engine;
}

void ListenOutput::setDevice(const QString& name) {
    if (name == m_device)
        return;
    m_device = name;
    if (!m_engine)
        return;
    // Emitted before the reset, so players can free their channels while the engine still exists.
    Q_EMIT aboutToChange();
    m_engine.reset();
}
