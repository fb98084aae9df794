/*
 * Opens an SDL2 capture device in 16-bit samples at the engine's rate and hands each callback
 * buffer to the sink as whole frames. open() takes a hold on the audio subsystem before creating
 * the object and the destructor releases it, so even a device that failed to open balances one
 * init with one quit.
 */
#include "audio/engine/capture_device.h"

#include <SDL2/SDL.h>

#include "audio/engine/decoder.h"

namespace engine {

std::unique_ptr<CaptureDevice> CaptureDevice::open(int index, Sink sink) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return nullptr;
    std::unique_ptr<CaptureDevice> device(new CaptureDevice(std::move(sink)));
    const char* name = SDL_GetAudioDeviceName(index, 1);
    SDL_AudioSpec wanted{};
    wanted.freq = kSampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = kChannels;
    wanted.samples = 1024;
    wanted.callback = &CaptureDevice::callback;
    wanted.userdata = device.get();
    device->m_device = name ? SDL_OpenAudioDevice(name, 1, &wanted, nullptr, 0) : 0;
    if (!device->m_device)
        return nullptr;  // the destructor lets go of the subsystem
    // Unpausing starts capture, so the sink may be called before open() returns.
    SDL_PauseAudioDevice(device->m_device, 0);
    return device;
}

CaptureDevice::~CaptureDevice() {
    if (m_device)
        SDL_CloseAudioDevice(m_device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void CaptureDevice::callback(void* self, uint8_t* stream, int bytes) {
    auto* device = static_cast<CaptureDevice*>(self);
    // With two channels a frame is 4 bytes, so 4096 bytes give 1024 frames.
    const int frames = bytes / static_cast<int>(sizeof(int16_t) * kChannels);
    device->m_sink(reinterpret_cast<const int16_t*>(stream), frames);
}

}  // namespace engine
