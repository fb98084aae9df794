#include "audio/audio_library.h"

#include "audio/engine/decoder.h"
#include "audio/engine/engine.h"

using namespace Qt::StringLiterals;

AudioLibrary::AudioLibrary(engine::Engine& engine) : m_engine(engine) {}

void AudioLibrary::InitAudioLibrary() {
    if (m_started)
        return;
    m_streamFlags = 0;
    m_started = true;
    LoadAudioPlugins();
}

void AudioLibrary::LoadAudioPlugins() {
    // Decoders play what plug-in libraries added elsewhere: their extensions extend the built-in list.
    m_pluginExtensions = QString::fromStdString(engine::Decoder::extraExtensions());
}
