#pragma once

#include <QString>

#include <memory>

namespace engine {
class Engine;
}

// The program's one audio engine and what belongs to it process-wide: the creation flags of new channels and the
// extra formats the decoder plays. GUI thread.
class AudioLibrary {
public:
    static constexpr quint32 kFloatFlag = 256;

    explicit AudioLibrary(engine::Engine& engine);

    engine::Engine& engine() { return m_engine; }

    // Starts the library once; later calls do nothing.
    void InitAudioLibrary();
    bool started() const { return m_started; }

    // 0, or kFloatFlag while channels are made in floating point.
    quint32 StreamFlags = 0;
    // ";*.flac;*.m4a…": the formats the decoder plays beyond the built-in list.
    QString PluginExtensions;

private:
    void LoadAudioPlugins();

    engine::Engine& m_engine;
    bool m_started = false;
};

// Minutes and seconds, with hours when needed: 59.5 gives "01:00", 3599.5 gives "1:00:00".
QString FormatPlayTime(double seconds);
