#include "audio/engine/audio_sink.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <vector>

#include "audio/engine/decoder.h"

namespace engine {

namespace {

class NullSink : public AudioSink {
public:
    void write(const float*, int) override {}
    bool isDevice() const override { return false; }
};

// The device pulls from a single-producer, single-consumer ring that the output thread fills; its callback
// never waits and plays silence when the ring runs dry.
class SdlSink : public AudioSink {
public:
    SdlSink() : m_ring(kSampleRate / 4 * kChannels) {}
    ~SdlSink() override {
        if (m_device)
            SDL_CloseAudioDevice(m_device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    // Opens the default device; false when there is none. The device starts pulling at once.
    bool open() {
        SDL_AudioSpec wanted{};
        wanted.freq = kSampleRate;
        wanted.format = AUDIO_F32SYS;
        wanted.channels = kChannels;
        wanted.samples = 1024;
        wanted.callback = &SdlSink::callback;
        wanted.userdata = this;
        m_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
        if (m_device)
            SDL_PauseAudioDevice(m_device, 0);
        return m_device != 0;
    }

    void write(const float* frames, int count) override {
        const size_t samples = static_cast<size_t>(count) * kChannels;
        const size_t write = m_write.load(std::memory_order_relaxed);
        const size_t read = m_read.load(std::memory_order_acquire);
        if (m_ring.size() - (write - read) < samples)
            return;  // the device fell behind: drop rather than wait
        for (size_t i = 0; i < samples; ++i)
            m_ring[(write + i) % m_ring.size()] = frames[i];
        m_write.store(write + samples, std::memory_order_release);
    }

    bool isDevice() const override { return true; }

    static void callback(void* self, Uint8* stream, int bytes) {
        auto* sink = static_cast<SdlSink*>(self);
        auto* out = reinterpret_cast<float*>(stream);
        const size_t wanted = static_cast<size_t>(bytes) / sizeof(float);
        const size_t read = sink->m_read.load(std::memory_order_relaxed);
        const size_t available = sink->m_write.load(std::memory_order_acquire) - read;
        const size_t n = std::min(wanted, available);
        for (size_t i = 0; i < n; ++i)
            out[i] = sink->m_ring[(read + i) % sink->m_ring.size()];
        for (size_t i = n; i < wanted; ++i)
            out[i] = 0;
        sink->m_read.store(read + n, std::memory_order_release);
    }

private:
    SDL_AudioDeviceID m_device = 0;
    std::vector<float> m_ring;
    std::atomic<size_t> m_write{0};  // the output thread's count of samples written
    std::atomic<size_t> m_read{0};   // the device's count of samples taken
};

}  // namespace

std::unique_ptr<AudioSink> makeNullSink() {
    return std::make_unique<NullSink>();
}

std::unique_ptr<AudioSink> openDefaultSink() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return makeNullSink();
    auto sink = std::make_unique<SdlSink>();
    if (!sink->open())
        return makeNullSink();
    return sink;
}

}  // namespace engine
