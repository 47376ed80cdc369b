#pragma once

#include <cstdint>

namespace zarnu {

// Source of uniformly distributed numbers in [0, 1) with at least 32 bits of
// resolution. Tests substitute their own to make draws predictable.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual double Next() = 0;
};

// The program-wide generator, seeded once at start-up.
RandomSource& ProgramRandom();
void SeedProgramRandom(std::uint64_t seed);

} // namespace zarnu
