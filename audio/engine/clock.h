#pragma once

#include <chrono>
#include <memory>

namespace engine {

// What paces the output. The real clock sleeps until each block is due; the fast clock never sleeps, so tests
// play a track in milliseconds, and the output then waits for decoded sound instead of playing silence.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::chrono::nanoseconds now() = 0;
    virtual void sleepUntil(std::chrono::nanoseconds due) = 0;
    virtual bool realTime() const = 0;
};

std::unique_ptr<Clock> makeRealClock();
std::unique_ptr<Clock> makeFastClock();

}  // namespace engine
