#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>

namespace engine {
class AudioSink;
class Engine;
}  // namespace engine

class EventLog;

// Where pre-listening and listening to the station go: an engine of their own on the sound device chosen for
// them, apart from the station's engine, its encoder feed and its device, so nothing heard here reaches the
// broadcast. Made when first needed; a change of device first lets the players go (aboutToChange), and the next
// use opens the new device. A device that has gone falls back to the default one, with a line in the error log.
// GUI thread.
class ListenOutput : public QObject {
    Q_OBJECT
public:
    // Opens a device by name (empty for the default one); sets `fellBack` when the named one was not there.
    using SinkOpener = std::function<std::unique_ptr<engine::AudioSink>(const std::string& name, bool* fellBack)>;
    // What the settings show for the default device.
    static QString defaultDeviceName();

    explicit ListenOutput(EventLog& log, SinkOpener openSink = {}, QObject* parent = nullptr);
    ~ListenOutput() override;

    engine::Engine& engine();
    // The device's name as the settings hold it; the default device's name or empty for the default.
    void setDevice(const QString& name);
    QString device() const { return m_device; }

Q_SIGNALS:
    // The engine is about to go: every channel on it must be let go of now.
    void aboutToChange();

private:
    EventLog& m_log;
    SinkOpener m_openSink;
    QString m_device;
    std::unique_ptr<engine::Engine> m_engine;
};
