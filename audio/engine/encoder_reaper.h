#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "audio/engine/encoder_process.h"

namespace engine {

// Ends encoders on a thread of its own: an encoder may take up to a second to go, and its owner (the GUI thread)
// must not wait for it. An encoder handed over is quieted at once, so nothing it still writes reaches a stream.
// Ending the reaper waits for the encoders still going.
class EncoderReaper {
public:
    EncoderReaper();
    ~EncoderReaper();
    EncoderReaper(const EncoderReaper&) = delete;
    EncoderReaper& operator=(const EncoderReaper&) = delete;

    void retire(std::unique_ptr<EncoderProcess> encoder);

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::unique_ptr<EncoderProcess>> m_retired;
    bool m_ending = false;
    std::thread m_thread;
};

}  // namespace engine
