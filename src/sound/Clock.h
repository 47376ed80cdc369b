#pragma once

#include <chrono>
#include <functional>

namespace zarnu::sound {

using Clock = std::chrono::steady_clock;

// The time that drives the silent output and the heard positions: the steady
// clock, or a test's clock. Read without a lock, also in the output's callback.
Clock::time_point Now();
// Only while no output callback runs: the function replaced is freed at once.
void SetNowFunction(std::function<Clock::time_point()> now);

} // namespace zarnu::sound
