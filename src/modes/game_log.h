// Follows one game for the play history: when each letter appeared, which were struck and
// how fast, which wrong keys were pressed while they were on show. The record goes to the
// host once, when the game ends or is closed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "history/record.h"
#include "runtime/types.h"

namespace vl {

class Control;
class Screen;

class GameLog {
public:
    // A new game on `screen` with `slots` letters on show at once (the lanes game has three).
    void begin(Screen& screen, std::string mode, int slots = 1);
    // After a refresh: the slot's label shows its caption. A new appearance when the letter
    // changed, or when the slot was struck or sent back since it last appeared; the label
    // counts it.
    void showing(int slot, Control& label);
    // The same letter starts over (a missed lane letter comes back).
    void again(int slot);
    // The key struck the slot's letter.
    void struck(int slot, char letter);
    // A key that struck nothing: a letter key counts as a wrong key for every letter on show.
    void wrongKey(int code);
    // Hands the game to the host; only the first end of a game counts.
    void end(const std::string& outcome, std::int64_t score, int level);
    bool running() const { return screen_ != nullptr; }

private:
    struct Slot {
        char letter = 0;  // none yet
        Millis at = 0;    // when it appeared
        bool fresh = false;
    };
    void appear(Slot& s, char letter, Millis at);

    Screen* screen_ = nullptr;
    Millis start_ = 0;
    std::vector<Slot> slots_;
    history::Game game_;
};

}  // namespace vl
