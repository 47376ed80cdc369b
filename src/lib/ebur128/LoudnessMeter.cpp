/*
 * Measures stereo audio with one libebur128 state that lives as long as the object. Add feeds it,
 * and both result methods report on everything added so far.
 */
#include "lib/ebur128/LoudnessMeter.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace zarnu::ebur128 {

struct LoudnessMeter::State {
    ebur128_state* handle;
};

LoudnessMeter::LoudnessMeter(unsigned long rate)
    : state_(new State{ebur128_init(2, rate, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK)}) {
    // The destructor does not run for an object whose constructor throws, so state_ has to be
    // freed here.
    if (state_->handle == nullptr) {
        delete state_;
        throw std::bad_alloc();
    }
}

LoudnessMeter::~LoudnessMeter() {
    ebur128_destroy(&state_->handle);
    delete state_;
}

void LoudnessMeter::Add(const float* frames, std::size_t count) {
    // count is in frames, so the library reads 2 * count floats.
    if (count > 0 && ebur128_add_frames_float(state_->handle, frames, count) != EBUR128_SUCCESS)
        throw std::bad_alloc(); // its only failure: no memory for its blocks
}

double LoudnessMeter::IntegratedLufs() const {
    double lufs = 0;
    if (ebur128_loudness_global(state_->handle, &lufs) != EBUR128_SUCCESS || std::isnan(lufs))
        return -std::numeric_limits<double>::infinity();
    return lufs;
}

double LoudnessMeter::TruePeakDb() const {
    double peak = 0;
    for (unsigned channel = 0; channel < 2; ++channel) {
        double value = 0;
        if (ebur128_true_peak(state_->handle, channel, &value) == EBUR128_SUCCESS)
            peak = std::max(peak, value);
    }
    // The peak is linear: 1.0 gives 0 dB and 0.5 about -6.02 dB.
    return peak > 0 ? 20 * std::log10(peak) : -std::numeric_limits<double>::infinity();
}

} // namespace zarnu::ebur128
