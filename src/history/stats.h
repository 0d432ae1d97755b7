// What the statistics screen reads back from the play history: every game's score per mode
// and each local day's best, speed and accuracy per letter, and the keys most often pressed
// for another. The types are plain so the screens can hold them without the database.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "history/schema.h"

namespace vl::history {

struct Score {
    std::int64_t started = 0;  // UTC seconds since 1970
    std::int64_t score = 0;
    bool operator==(const Score&) const = default;
};

struct ModeScores {
    std::string mode;            // lanes, sprint, battle or training
    std::vector<Score> games;    // oldest first
    std::vector<Score> dayBest;  // one per local day that has games: its best game (the first of equals)
};

struct LetterTotals {
    std::string letter;
    std::int64_t shown = 0, struck = 0, timed = 0, totalMs = 0;
    // Mean time from the letter's paint to its strike; -1 when no strike was timed.
    double meanMs() const { return timed > 0 ? double(totalMs) / double(timed) : -1; }
    // Struck of shown; -1 when it was never shown.
    double accuracy() const { return shown > 0 ? double(struck) / double(shown) : -1; }
};

struct Confusion {
    std::string letter;   // on show
    std::string pressed;  // the key struck instead
    std::int64_t count = 0;
};

struct Stats {
    std::vector<ModeScores> modes;       // the four modes in menu order, also when empty
    std::vector<LetterTotals> letters;  // by letter
    std::vector<Confusion> confusions;   // most often first, at most `mostConfused`
    std::string error;                   // why nothing could be read; empty when fine or no history yet
};

inline constexpr int mostConfused = 5;
inline constexpr std::string_view modes[] = {"lanes", "sprint", "battle", "training"};

// Reads the history at path, opened read-only: a missing file is an empty history, a
// locked, damaged or foreign one an empty history with the reason in `error`. Local days are
// this process's time zone's.
Stats readStats(const std::string& path);

}  // namespace vl::history
