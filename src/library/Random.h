#pragma once

#include <cstdint>
#include <random>

namespace zarnu {

// Source of uniformly distributed numbers in [0, 1) with at least 32 bits of
// resolution. Tests substitute their own to make draws predictable.
class RandomSource {
  public:
    virtual ~RandomSource() = default;
    virtual double Next() = 0;
};

// A seedable generator with 53 bits of resolution per number.
class SeededRandom : public RandomSource {
  public:
    explicit SeededRandom(std::uint64_t seed) : engine_(seed) {}
    double Next() override;
    void Seed(std::uint64_t seed) { engine_.seed(seed); }

  private:
    std::mt19937_64 engine_;
};

// The program-wide generator, seeded once at start-up (until then it starts
// from a seed of the operating system's).
RandomSource& ProgramRandom();
void SeedProgramRandom(std::uint64_t seed);

} // namespace zarnu
