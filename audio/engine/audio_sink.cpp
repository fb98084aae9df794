#include "audio/engine/audio_sink.h"

#include <SDL2/SDL.h>

#include <atomic>

#include "audio/engine/decoder.h"
#include "audio/engine/spsc_ring.h"

namespace engine {

namespace {

class NullSink : public AudioSink {
public:
    bool write(const float*, int) override { return true; }
};

// The device pulls from a ring that the output thread fills; its callback never waits and plays silence when the
// ring runs dry.
class SdlSink : public AudioSink {
public:
    SdlSink() : m_ring(kSampleRate / 4 * kChannels) {}
    ~SdlSink() override {
        if (m_device)
            SDL_CloseAudioDevice(m_device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    SdlSink(const SdlSink&) = delete;
    SdlSink& operator=(const SdlSink&) = delete;

    // Opens the named device, or the default one for nullptr; false when there is none. The device starts
    // pulling at once.
    bool open(const char* name) {
        SDL_AudioSpec wanted{};
        wanted.freq = kSampleRate;
        wanted.format = AUDIO_F32SYS;
        wanted.channels = kChannels;
        wanted.samples = 1024;
        wanted.callback = &SdlSink::callback;
        wanted.userdata = this;
        m_device = SDL_OpenAudioDevice(name, 0, &wanted, nullptr, 0);
        if (m_device)
            SDL_PauseAudioDevice(m_device, 0);
        return m_device != 0;
    }

    bool write(const float* frames, int count) override {
        return m_ring.pushAll(frames, static_cast<size_t>(count) * kChannels);
    }

    uint64_t underruns() const override { return m_underruns.load(std::memory_order_relaxed); }

    static void callback(void* self, Uint8* stream, int bytes) {
        auto* sink = static_cast<SdlSink*>(self);
        auto* out = reinterpret_cast<float*>(stream);
        const size_t wanted = static_cast<size_t>(bytes) / sizeof(float);
        const size_t got = sink->m_ring.pop(out, wanted);
        std::fill(out + got, out + wanted, 0.0f);
        // Before the first sound arrives the device is only waiting, not starved.
        if (got < wanted && sink->m_started)
            sink->m_underruns.fetch_add(1, std::memory_order_relaxed);
        sink->m_started = sink->m_started || got > 0;
    }

private:
    SDL_AudioDeviceID m_device = 0;
    SpscRing<float> m_ring;
    bool m_started = false;  // device thread
    std::atomic<uint64_t> m_underruns{0};
};

}  // namespace

std::unique_ptr<AudioSink> makeNullSink() {
    return std::make_unique<NullSink>();
}

std::unique_ptr<AudioSink> openDefaultSink() {
    bool fellBack = false;
    return openNamedSink({}, &fellBack);
}

std::unique_ptr<AudioSink> openNamedSink(const std::string& name, bool* fellBack) {
    *fellBack = false;
    // Every sink holds the subsystem once and lets go of it when it goes.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return makeNullSink();
    auto sink = std::make_unique<SdlSink>();
    if (!name.empty() && sink->open(name.c_str()))
        return sink;
    *fellBack = !name.empty();
    if (sink->open(nullptr))
        return sink;
    return makeNullSink();
}

std::vector<std::string> listSoundDevices(bool capture) {
    std::vector<std::string> names;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return names;
    const int count = SDL_GetNumAudioDevices(capture ? 1 : 0);
    for (int i = 0; i < count; ++i)
        if (const char* name = SDL_GetAudioDeviceName(i, capture ? 1 : 0))
            names.emplace_back(name);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return names;
}

}  // namespace engine
