#pragma once

#include <chrono>
#include <functional>

namespace zarnu::sound {

using Clock = std::chrono::steady_clock;

// The time that drives the silent output: the steady clock, or a test's clock.
Clock::time_point Now();
void SetNowFunction(std::function<Clock::time_point()> now);

} // namespace zarnu::sound
