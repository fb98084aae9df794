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
    quint32 StreamFlags() const { return m_streamFlags; }
    void setStreamFlags(quint32 flags) { m_streamFlags = flags; }
    // ";*.flac;*.m4a…": the formats the decoder plays beyond the built-in list.
    const QString& PluginExtensions() const { return m_pluginExtensions; }

private:
    void LoadAudioPlugins();

    engine::Engine& m_engine;
    bool m_started = false;
    quint32 m_streamFlags = 0;
    QString m_pluginExtensions;
};
