// The lanes game: three rows of the keyboard, one letter sliding left in each.
#include <array>
#include <string_view>

#include "modes/game_log.h"
#include "modes/letters.h"
#include "runtime/desktop.h"
#include "scores/score_file.h"
#include "shell/registry.h"

namespace vl {

namespace {

// Rows back to front. The separators lie under the letters they touch, the
// bottom one over the bottom letter; Line1 crosses the lanes over typ1 but
// under typ2 and typ3, and over the separators it crosses.
Design lanesDesign() {
    using namespace fonts;
    // The three move timers start at 400, 350 and 450 ms, the level 1 row of kLevels; Timer5 to
    // Timer8 poll every 10 ms, and Timer11 starts disabled and fires 3000 ms after a clear.
    return {
        {"vlns", 2550, 2250, 6915, 5115, kFace},
        {
            titleStrip("ber", -360),
            label("Label1", "VORLANE").at(120, 0, 6495, 255).face(tempus, 12).clear(),
            closeBox("Label5", 6600, 120),
            image("neo", "lane_green").at(0, 480, 6900, 135),
            image("Image1", "lane_copper").at(0, 1560, 6900, 135),
            image("Image3", "lane_blue").at(0, 2640, 6900, 135),
            label("typ1", "Q").at(6000, 600, 735, 855).face(lucida, 48).foreColor(kWhite).centred().clear(),
            line("Line1").from(1200, 600, 1200, 3720).color(kBlack).width_(3),
            label("typ2", "A").at(6000, 1680, 735, 855).face(lucida, 48).foreColor(kWhite).centred().clear(),
            label("typ3", "Z").at(6000, 2760, 735, 975).face(lucida, 48).foreColor(kWhite).centred().clear(),
            image("Image2", "lane_olive").at(-120, 3720, 6900, 135),
            label("clear", "CLEAR!!").at(1560, 1320, 4455, 1335).face(westminster, 72, 800).centred().clear().hidden(),
            line("Line4").from(120, 4080, 3960, 4080).color(kBlack),
            line("Line5").from(120, 4560, 3960, 4560).color(kWhite),
            line("Line7").from(120, 4080, 120, 4560).color(kBlack),
            label("Label3", "SCORE").at(240, 4080, 1215, 495).face(courier, 20.25).clear(),
            label("scr", "0").at(1800, 4080, 2055, 495).face(courier, 20.25).foreColor(kWhite).right().clear(),
            line("Line2").from(3960, 4080, 4440, 4560).color(kWhite),
            line("Line3").from(3960, 4560, 4440, 4080).color(kBlack),
            line("Line6").from(4440, 4080, 6840, 4080).color(kWhite),
            line("Line8").from(4440, 4560, 6840, 4560).color(kBlack),
            line("Line9").from(6840, 4080, 6840, 4560).color(kBlack),
            label("Label6", "LEVEL").at(4560, 4080, 1215, 495).face(courier, 20.25).clear(),
            label("level", "1").at(6000, 4080, 735, 1095).face(courier, 20.25).foreColor(kWhite).centred().clear(),
            line("Line10").from(0, 4680, 6840, 4680).color(kBlack),
            label("Label4", "MISS").at(2040, 4800, 1335, 255).face(courier, 15.75).centred().clear(),
            label("miss", "4").at(3480, 4800, 1455, 255).face(courier, 14.25).right().clear(),
            timer("Timer2", 400, true),
            timer("Timer3", 350, true),
            timer("Timer4", 450, true),
            timer("Timer5", 10, true),
            timer("Timer6", 10, true),
            timer("Timer7", 10, true),
            timer("Timer8", 10, true),
            timer("Timer11", 3000, false),
        },
    };
}

constexpr int kStart = 6000;  // every letter starts and restarts here
constexpr int kStep = 200;    // one move tick
constexpr int kEnd = 480;     // at or left of this the letter is missed
// Points added per struck letter; at kClear the game is cleared, which takes 300 strikes.
constexpr int kStrike = 100;
constexpr int kClear = 30000;

// Score a level starts at and its three move intervals; level 1 is the design.
struct Level {
    // Score at or above which this level applies.
    int score;
    // Move timer intervals in ms for the top, home and bottom lane, in that order.
    std::array<int, 3> interval;
};
// Thresholds ascend, so the last one reached wins in levelAndClear; e.g. 12500 passes 12000 but
// not 15000 and gives level 5.
constexpr std::array<Level, 9> kLevels{{
    {0, {400, 350, 450}},
    {3000, {370, 330, 300}},
    {6000, {320, 300, 350}},
    {8500, {280, 280, 250}},
    {12000, {200, 250, 280}},
    {15000, {170, 130, 140}},
    {18000, {140, 110, 160}},
    {21000, {110, 80, 130}},
    {25000, {20, 30, 40}},
}};

// Each lane pairs a letter label with a move timer. Move timers slide letters left, the 10 ms
// check timers catch missed letters and refresh captions from the picks, key presses strike
// matching letters, and Timer8 raises the level or ends the game at kClear.
class Lanes : public Screen {
public:
    explicit Lanes(Desktop& d) : Screen(d, lanesDesign()) {
        // Rows never move, so look them up once; the controls behind them change each opening.
        const std::array<std::string_view, 3> letter{"typ1", "typ2", "typ3"}, mover{"Timer2", "Timer3", "Timer4"};
        // A lane's index in lanes_ is also its log slot and matches its check timer, Timer5 to
        // Timer7.
        for (std::size_t k = 0; k < 3; ++k) lanes_[k].letter = idOf(letter[k]), lanes_[k].move = idOf(mover[k]);
        scr_ = idOf("scr"), miss_ = idOf("miss"), level_ = idOf("level"), clear_ = idOf("clear");

        onLoad([this] {
            setPicture(desktop().sharedPicture);
            desktop().randomize();  // the picks stay as the last game left them
            // Every opening starts a fresh log with three slots, one per lane.
            log_.begin(*this, "lanes", 3);
        });
        onTimer("Timer2", [this] { move(lanes_[0]); });
        onTimer("Timer3", [this] { move(lanes_[1]); });
        onTimer("Timer4", [this] { move(lanes_[2]); });
        onTimer("Timer5", [this] { check(lanes_[0]); });
        onTimer("Timer6", [this] { check(lanes_[1]); });
        onTimer("Timer7", [this] {
            // The miss count starts at 4 in the design and drops in check, so after the fourth
            // miss this test, run before the bottom lane's check, ends the game and stores the
            // score first.
            if (labelValue(control(miss_)) <= 0) {
                scores::store(desktop().host(), scores::lanesFile, labelValue(control(scr_)));
                endGame("over");
                close();
                open("gameover");
                return;
            }
            check(lanes_[2]);
        });
        onTimer("Timer8", [this] { levelAndClear(); });
        onTimer("Timer11", [this] {
            close();
            open("ending");
        });
        onKeyDown([this](int code, bool) {
            if (control(clear_).visible()) return;  // after the clear keys do nothing
            bool hit = false;
            // The row tables share no letter, so a key can strike at most one lane; each strike is
            // logged before strike() draws a new pick.
            for (std::size_t k = 0; k < 3; ++k) {
                Lane& l = lanes_[k];
                if (!letters::strikes(control(l.letter), l.table, code)) continue;
                log_.struck(static_cast<int>(k), static_cast<char>(code));
                strike(l);
                hit = true;
            }
            if (!hit) log_.wrongKey(code);
        });
        // onEnd and the close box both call endGame; GameLog keeps only the first.
        onEnd([this] { endGame("closed"); });

        onClick("Label5", [this] {
            endGame("closed");
            close();
            open("main");
        });
        dragWindowBy("Label1");
    }

private:
    // table is the row the lane draws from, pick points at the screen variable holding its 1-based
    // pick, and letter and move hold control ids looked up in the constructor.
    struct Lane {
        std::string_view table;
        int Lanes::*pick;
        int letter = -1, move = -1;  // design rows
    };

    // From kStart 6000, 27 ticks leave the letter at 600 and the 28th at 400, the first at or left
    // of kEnd.
    void move(const Lane& l) {
        Control& t = control(l.letter);
        t.setLeft(t.left() - kStep);
    }

    // Runs every 10 ms, so a missed letter is caught soon after the move tick that carried it past
    // kEnd.
    void check(const Lane& l) {
        Control& t = control(l.letter);
        if (t.left() <= kEnd) {
            Control& m = control(miss_);
            showNumber(m, labelValue(m) - 1);
            announce(spoken({"Label4", "miss"}), Politeness::Polite);
            t.setLeft(kStart);  // the same letter comes back
            // The lane's position in lanes_ is its log slot; again makes the returning letter
            // count as a new appearance.
            log_.again(static_cast<int>(&l - lanes_.data()));
        }
        // The caption follows the pick here, so a letter drawn in strike() first shows on this
        // refresh.
        letters::refresh(t, l.table, this->*l.pick);
        log_.showing(static_cast<int>(&l - lanes_.data()), t);
    }

    void strike(Lane& l) {
        // Only the pick changes; the label keeps the struck letter until the next check refreshes
        // it.
        this->*l.pick = letters::draw(desktop(), static_cast<int>(l.table.size()));
        Control& s = control(scr_);
        showNumber(s, labelValue(s) + kStrike);
        control(l.letter).setLeft(kStart);
    }

    void levelAndClear() {
        const auto score = labelValue(control(scr_));
        int lv = 1;
        for (int i = 0; i < static_cast<int>(kLevels.size()); ++i)
            if (score >= kLevels[static_cast<std::size_t>(i)].score) lv = i + 1;
        Control& shown = control(level_);
        // Only on a change: setting an interval restarts the timer's period.
        if (lv != labelValue(shown)) {
            showNumber(shown, lv);
            for (std::size_t k = 0; k < 3; ++k)
                control(lanes_[k].move).setInterval(kLevels[static_cast<std::size_t>(lv - 1)].interval[k]);
            announce(spoken({"Label6", "level"}), Politeness::Polite);
        }
        if (score >= kClear && !control(clear_).visible()) {  // once: then everything stands
            // Stopping the move timers freezes the letters; the check and level timers keep
            // running.
            for (const Lane& l : lanes_) control(l.move).setEnabled(false);
            control(clear_).setVisible(true);
            (*this)["Timer11"].setEnabled(true);
            announce(spoken({"clear", "Label3", "scr"}), Politeness::Assertive);
            // Recorded as cleared now, so the closed end from onEnd after Timer11 closes the
            // screen is ignored.
            endGame("cleared");
        }
    }

    void endGame(const char* outcome) {
        // The level label is read back as the level the log records.
        log_.end(outcome, labelValue(control(scr_)), static_cast<int>(labelValue(control(level_))));
    }

    // Screen variables: they outlive the screen, so a later game shows the last game's letters.
    int pick1 = 0, pick2 = 0, pick3 = 0;

    // Each lane reaches its pick through a pointer to member, so move, check and strike serve any
    // lane.
    std::array<Lane, 3> lanes_{{
        {letters::topRow, &Lanes::pick1},
        {letters::homeRow, &Lanes::pick2},
        {letters::bottomRow, &Lanes::pick3},
    }};
    int scr_ = -1, miss_ = -1, level_ = -1, clear_ = -1;
    GameLog log_;
};

}  // namespace

void addLanes(Desktop& desk) { desk.add<Lanes>(); }

}  // namespace vl
