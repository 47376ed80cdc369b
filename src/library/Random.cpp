#include "library/Random.h"

namespace zarnu {

double SeededRandom::Next() {
    // The top 53 bits fill a double's mantissa exactly, so the result is < 1.
    return static_cast<double>(engine_() >> 11) * 0x1.0p-53;
}

namespace {

SeededRandom& Program() {
    static SeededRandom random{std::random_device{}()};
    return random;
}

} // namespace

RandomSource& ProgramRandom() {
    return Program();
}

void SeedProgramRandom(std::uint64_t seed) {
    Program().Seed(seed);
}

} // namespace zarnu
