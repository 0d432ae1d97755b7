/*
 * Keeps the running record of one game for the play history. begin fixes the screen, start time
 * and one Slot per letter position. showing and struck open appearances; struck and wrongKey add
 * counts. end sends the figures to the host once, after which every call returns at running()
 * because screen_ is null.
 */
#include "modes/game_log.h"

#include "runtime/desktop.h"

namespace vl {

void GameLog::begin(Screen& screen, std::string mode, int slots) {
    screen_ = &screen;
    start_ = screen.desktop().now();
    slots_.assign(static_cast<std::size_t>(slots), Slot{});
    game_ = history::Game{};
    game_.mode = std::move(mode);
}

void GameLog::appear(Slot& s, char letter, Millis at) {
    s.letter = letter;
    s.at = at;
    s.fresh = false;
    ++game_.letters[letter].shown;
}

void GameLog::showing(int slot, Control& label) {
    const std::string& caption = label.caption();
    if (!running() || caption.size() != 1) return;
    Slot& s = slots_[static_cast<std::size_t>(slot)];
    // The same letter on a slot not marked fresh is still the same appearance, so repeated
    // refreshes count it only once.
    if (!s.fresh && s.letter == caption[0]) return;
    appear(s, caption[0], screen_->desktop().now());
    label.appeared();
}

void GameLog::again(int slot) {
    if (running()) slots_[static_cast<std::size_t>(slot)].fresh = true;
}

void GameLog::struck(int slot, char letter) {
    if (!running()) return;
    Slot& s = slots_[static_cast<std::size_t>(slot)];
    const Millis now = screen_->desktop().now();
    // Struck before its first refresh, or again before the next one: the letter has been
    // on show since then.
    if (s.letter != letter) appear(s, letter, now);
    else if (s.fresh) appear(s, letter, s.at);
    history::LetterFigures& f = game_.letters[letter];
    ++f.struck;
    ++game_.strokes;
    // The host turns the appearance time and now into a letter time; only a present, non-negative
    // result is added, so struck can exceed timed.
    if (const auto ms = screen_->desktop().host().letterTime(*screen_, s.at, now); ms && *ms >= 0) {
        ++f.timed;
        f.totalMs += *ms;
    }
    // Marks the slot so the next showing of this letter counts as a new appearance, timed from
    // now.
    s.fresh = true;
    s.at = now;
}

void GameLog::wrongKey(int code) {
    if (!running() || code < 'A' || code > 'Z') return;
    ++game_.misses;
    // Each letter on show gets the wrong key counted against it; empty slots, whose letter is 0,
    // are skipped.
    for (const Slot& s : slots_)
        if (s.letter) ++game_.letters[s.letter].pressed[static_cast<char>(code)];
}

void GameLog::end(const std::string& outcome, std::int64_t score, int level) {
    if (!running()) return;
    Screen& screen = *screen_;
    // Cleared before recording, so a second end, such as onEnd after the close box's own end,
    // returns early.
    screen_ = nullptr;
    game_.outcome = outcome;
    game_.score = score;
    game_.level = level;
    // Millis difference turned into seconds, e.g. 61500 ms gives 61.5.
    game_.seconds = static_cast<double>(screen.desktop().now() - start_) / 1000.0;
    screen.desktop().host().recordGame(game_);
}

}  // namespace vl
