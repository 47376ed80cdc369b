#pragma once

#include <cstddef>

namespace zarnu::ebur128 {

// Integrated loudness and true peak of interleaved float stereo, after
// EBU R128, over libebur128's state.
class LoudnessMeter {
  public:
    // Throws std::bad_alloc when libebur128 cannot set up its state.
    explicit LoudnessMeter(unsigned long rate);
    ~LoudnessMeter();
    LoudnessMeter(const LoudnessMeter&) = delete;
    LoudnessMeter& operator=(const LoudnessMeter&) = delete;

    void Add(const float* frames, std::size_t count);
    // LUFS; minus infinity when everything was below the gate (silence).
    double IntegratedLufs() const;
    // dBTP over both channels; minus infinity for silence.
    double TruePeakDb() const;

  private:
    struct State;
    State* state_;
};

} // namespace zarnu::ebur128
