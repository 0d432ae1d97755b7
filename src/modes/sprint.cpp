// Sprint `zevoruvi`: 60 seconds of single letters. Each strike scores 50 and counts
// a stroke; at 0 a result box ranks the strokes and the score is stored.
#include <string>

#include "modes/game_log.h"
#include "modes/letters.h"
#include "runtime/desktop.h"
#include "runtime/texts.h"
#include "scores/score_file.h"
#include "shell/registry.h"

namespace vl {

namespace {

Design sprintDesign() {
    const Color white = kWhite, black = kBlack;
    // Each stats row shares height, font and colour; only name, text, position and width vary.
    auto row = [&](std::string name, std::string text, int l, int t, int w) {
        return label(std::move(name), std::move(text)).at(l, t, w, 255).face(fonts::courier, 14.25)
            .foreColor(white).clear();
    };
    return {
        {"zevoruvi", 4845, 2745, 3300, 4065},
        {
            titleStrip("Image1", -240),
            label("Label1", "ZEVORUVI MODE").at(120, 0, 2895, 255).face(fonts::tempus, 12).foreColor(black).clear(),
            closeBox("close", 3000, 120),
            // The prompt is drawn over the top of the big letter.
            label("typ", "A").at(840, 480, 1575, 1575).face(fonts::courier, 72).foreColor(black).centred().clear(),
            label("Label2", "これをタイプせよ!!!").at(840, 480, 1575, 255).face(fonts::pMincho, 9)
                .foreColor(black).clear(),
            line("Line1").from(120, 1920, 3120, 1920).color(black),
            row("Label3", "SCORE", 240, 2160, 855),
            row("scr", "0", 1200, 2160, 1815).right(),
            row("Label5", "TIME", 240, 2640, 855),
            row("tim", "60", 1680, 2640, 1335).right(),
            row("Label6", "DASUU", 240, 3120, 855),
            row("dsu", "0", 1560, 3120, 1455).right(),
            line("Line2").from(120, 3600, 3120, 3600).color(black),
            label("Label4").at(120, 3720, 3015, 255).face(fonts::tempus, 12).foreColor(black).centred().clear(),
            // The result box: over the lower big letter, the score row and the top of the time row.
            pictureBox("Picture1").at(360, 1200, 2655, 1575).backColor(black).hidden(),
            label("Label7", "あなたの成績").in("Picture1").at(240, 120, 1335, 255).face(fonts::pGothic, 9.75)
                .foreColor(white).clear(),
            label("Label8", "0回").in("Picture1").at(840, 600, 1335, 255).face(fonts::pMincho, 9.75)
                .foreColor(white).right().clear(),
            label("Label9").in("Picture1").at(600, 960, 1335, 375).face(fonts::courier, 21.75)
                .foreColor(white).clear(),
            timer("Timer1", 1000, true),   // countdown and clock
            timer("Timer2", 10, true),     // refresh
            timer("Timer3", 10, true),     // end check
            timer("Timer4", 3000, false),  // return to the title menu
        },
    };
}

// Later tests overwrite earlier ones, so the highest threshold reached wins: 30 strokes is POOR,
// 31 and 89 GOOD, 90 GREAT, 150 WONDERFUL.
const char* rankOf(std::int64_t strokes) {
    const char* rank = "POOR";
    if (strokes >= 31) rank = "GOOD";
    if (strokes >= 90) rank = "GREAT";
    if (strokes >= 150) rank = "WONDERFUL";
    return rank;
}

// One letter from the whole alphabet: Timer1 counts tim down each second, Timer2 shows the letter
// for pick_, keys strike it, and Timer3 ends the run once tim reads 0.
class Sprint : public Screen {
public:
    explicit Sprint(Desktop& d) : Screen(d, sprintDesign()) {
        onLoad([this] {
            setPicture(desktop().sharedPicture);
            desktop().randomize();
            // A first pick, so the first refresh replaces the design's letter.
            pick_ = letters::draw(desktop(), 26);
            log_.begin(*this, "sprint");
        });

        onTimer("Timer1", [this] {
            (*this)["Label4"].setCaption(desktop().host().timeOfDay());
            Control& tim = (*this)["tim"];
            // From 60 in the design, the 60th tick shows 0.
            showNumber(tim, labelValue(tim) - 1);
        });

        onTimer("Timer2", [this] {
            letters::refresh((*this)["typ"], letters::alphabet, pick_);
            // Sprint has one letter on show, so it uses slot 0 and begin's default of one slot.
            log_.showing(0, (*this)["typ"]);
        });

        onKeyDown([this](int code, bool) {
            // Once the clock reads 0 no key counts, not even as a wrong key.
            if (labelValue((*this)["tim"]) == 0) return;  // the run is over
            if (!letters::strikes((*this)["typ"], letters::alphabet, code)) return log_.wrongKey(code);
            log_.struck(0, static_cast<char>(code));
            pick_ = letters::draw(desktop(), 26);
            Control& scr = (*this)["scr"];
            // Each strike adds 50 to the score and 1 to dsu, so the score stays 50 times the
            // strokes.
            showNumber(scr, labelValue(scr) + 50);
            Control& dsu = (*this)["dsu"];
            showNumber(dsu, labelValue(dsu) + 1);
        });

        onTimer("Timer3", [this] {
            if (labelValue((*this)["tim"]) == 0) endRun();
        });

        onTimer("Timer4", [this] {
            close();
            open("main");
        });

        // Level 0: sprint has no levels.
        onEnd([this] { log_.end("closed", labelValue((*this)["scr"]), 0); });

        onClick("close", [this] {
            log_.end("closed", labelValue((*this)["scr"]), 0);
            close();
            open("main");
        });

        dragWindowBy("Label1");
    }

private:
    // Shows the result box, stops the clock and both polls, arms Timer4, ranks the strokes, stores
    // the score and records the game as over; a WONDERFUL rank goes straight to the ending instead
    // of waiting for Timer4.
    void endRun() {
        (*this)["Picture1"].setVisible(true);
        (*this)["Timer1"].setEnabled(false);
        (*this)["Timer2"].setEnabled(false);
        (*this)["Timer3"].setEnabled(false);  // the run ends once
        (*this)["Timer4"].setEnabled(true);
        const Control& dsu = (*this)["dsu"];
        (*this)["Label8"].setCaption(" " + text("\"%1\"回", dsu.caption()) + " ");
        // Copied into a std::string so the comparison below is by text, not by pointer.
        const std::string rank = rankOf(labelValue(dsu));
        (*this)["Label9"].setCaption(rank);
        announce(spoken({"Label7", "Label8", "Label9"}), Politeness::Assertive);
        scores::store(desktop().host(), scores::sprintFile, labelValue((*this)["scr"]));
        // Ending the log here means the closed end from onEnd after either close is ignored.
        log_.end("over", labelValue((*this)["scr"]), 0);
        if (rank == "WONDERFUL") {
            close();
            open("ending");
        }
    }

    // 1-based index into the alphabet, set by onLoad's draw and again after each strike.
    int pick_ = 0;
    GameLog log_;
};

}  // namespace

void addSprint(Desktop& desk) { desk.add<Sprint>(); }

}  // namespace vl
