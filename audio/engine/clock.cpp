/*
 * Two clocks behind the Clock interface: the real one reads the steady clock and sleeps until a
 * due time, while the fast one keeps its own counter and jumps it forward instead of sleeping.
 */
#include "audio/engine/clock.h"

#include <thread>

namespace engine {

namespace {

class RealClock : public Clock {
public:
    std::chrono::nanoseconds now() override { return std::chrono::steady_clock::now().time_since_epoch(); }
    void sleepUntil(std::chrono::nanoseconds due) override {
        std::this_thread::sleep_until(std::chrono::steady_clock::time_point(due));
    }
    bool realTime() const override { return true; }
};

class FastClock : public Clock {
public:
    std::chrono::nanoseconds now() override { return m_now; }
    void sleepUntil(std::chrono::nanoseconds due) override {
        // The counter only moves forward, so a due time already past leaves it alone and now()
        // never goes back.
        if (due > m_now)
            m_now = due;
    }
    bool realTime() const override { return false; }

private:
    std::chrono::nanoseconds m_now{0};
};

}  // namespace

std::unique_ptr<Clock> makeRealClock() {
    return std::make_unique<RealClock>();
}

std::unique_ptr<Clock> makeFastClock() {
    return std::make_unique<FastClock>();
}

}  // namespace engine
