// What one game leaves in the history: filled by the game when it ends, kept by the host.
// Plain data, so the game's screens fill it without knowing where it goes.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace vl::history {

// One letter's figures in one game.
struct LetterFigures {
    int shown = 0;   // times it appeared
    int struck = 0;  // times it was typed while on show
    int timed = 0;   // strikes whose paint and key times were both known
    std::int64_t totalMs = 0;       // their paint-to-key times, summed
    std::map<char, int> pressed;    // wrong letter keys pressed while it was on show
    bool operator==(const LetterFigures&) const = default;
};

struct Game {
    std::int64_t started = 0;  // UTC seconds since 1970; the host sets it
    std::string mode;          // lanes, sprint, battle or training
    double seconds = 0;        // how long it ran
    std::int64_t score = 0;
    int strokes = 0;  // letters struck
    int misses = 0;   // wrong letter keys
    int level = 0;    // reached; 0 where the mode has none
    std::string outcome;  // cleared, over, won, lost or closed
    std::map<char, LetterFigures> letters;
};

}  // namespace vl::history
