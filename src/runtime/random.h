// A small seeded generator both hosts use for the game's random draws.
#pragma once

#include <cstdint>

namespace vl {

class SeededRandom {
public:
    explicit SeededRandom(std::uint64_t seed = 0) { reseed(seed); }
    void reseed(std::uint64_t seed) { state_ = seed; }
    // splitmix64: tiny, fast and evenly spread; 53 bits make a double in [0, 1).
    double next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        z ^= z >> 31;
        return static_cast<double>(z >> 11) * 0x1.0p-53;
    }

private:
    std::uint64_t state_ = 0;
};

}  // namespace vl
