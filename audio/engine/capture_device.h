#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace engine {

// A sound capture device through SDL2, delivering 16-bit stereo 44100 Hz frames to `sink` on the device's own
// thread as they arrive; the sink must not block. Closing waits for a delivery under way to end.
class CaptureDevice {
public:
    using Sink = std::function<void(const int16_t* frames, int count)>;

    // Device `index` of listSoundDevices(true); empty when it cannot be opened.
    static std::unique_ptr<CaptureDevice> open(int index, Sink sink);
    ~CaptureDevice();
    CaptureDevice(const CaptureDevice&) = delete;
    CaptureDevice& operator=(const CaptureDevice&) = delete;

private:
    explicit CaptureDevice(Sink sink) : m_sink(std::move(sink)) {}
    static void callback(void* self, uint8_t* stream, int bytes);

    Sink m_sink;
    uint32_t m_device = 0;
};

}  // namespace engine
