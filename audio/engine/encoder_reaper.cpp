/*
 * retire() quiets each encoder at once and queues it under the mutex. The reaper's thread then
 * destroys the encoders one at a time with the lock released, so a slow ending never holds up
 * retire().
 */
#include "audio/engine/encoder_reaper.h"

namespace engine {

EncoderReaper::EncoderReaper() : m_thread([this] { run(); }) {}

EncoderReaper::~EncoderReaper() {
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void EncoderReaper::retire(std::unique_ptr<EncoderProcess> encoder) {
    if (!encoder)
        return;
    encoder->quiet();
    {
        std::lock_guard lock(m_mutex);
        m_retired.push_back(std::move(encoder));
    }
    m_wake.notify_one();
}

void EncoderReaper::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_ending || !m_retired.empty(); });
        // Only an empty queue lets the thread return, so ending the reaper still destroys every
        // encoder queued before it.
        if (m_retired.empty())
            return;
        std::unique_ptr<EncoderProcess> encoder = std::move(m_retired.front());
        m_retired.pop_front();
        lock.unlock();
        encoder.reset();
        lock.lock();
    }
}

}  // namespace engine
