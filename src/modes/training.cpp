// Training `trng`: a letter drifts along a track above a picture of the keyboard.
// Strikes score 50; nothing is lost; at 10000 the player is sent on to the games.
#include <string>
#include <vector>

#include "modes/game_log.h"
#include "modes/letters.h"
#include "runtime/desktop.h"
#include "shell/registry.h"

namespace vl {

namespace {

Design trainingDesign() {
    const Color white = kWhite, black = kBlack;
    auto key = [&](std::string name, std::string text, int l, int t) {
        return label(std::move(name), std::move(text)).at(l, t, 375, 375).face(fonts::lucida, 15.75)
            .foreColor(black).centred().framed().clear();
    };
    std::vector<ControlSpec> rows{
        titleStrip("Image1", -240),
        label("title", "TRANING MODE").at(0, 0, 6855, 255).face(fonts::tempus, 12).foreColor(black).clear(),
        closeBox("Label1", 3840, 120),
        // The letter passes over both track edges; the score is drawn over the letter.
        line("Line3").from(-1200, 480, 3120, 480).color(white),
        line("Line4").from(1080, 1560, 5160, 1560).color(white),
        label("typ", "A").at(-480, 480, 1215, 1095).face(fonts::lucida, 48).foreColor(black).centred().clear(),
        label("scr", "0").at(0, 1440, 1095, 255).face(fonts::lucida, 12).foreColor(white).right().clear(),
        line("Line1").idx(0).from(0, 1920, 4080, 1920).color(white),
    };
    const char* top = "QWERTYUIOP";
    for (int i = 0; i < 10; ++i)
        rows.push_back(key(std::string(1, static_cast<char>(top[i] + ('a' - 'A'))), std::string(1, top[i]),
                           360 + 360 * i, 2040));
    rows.push_back(key("a", "A", 480, 2400));
    rows.push_back(key("s", "S", 840, 2400));
    const char* home = "DFGHJKL";
    for (int i = 0; i < 7; ++i) {
        ControlSpec k = key("Label2", std::string(1, home[i]), 1200 + 360 * i, 2400).idx(i);
        if (home[i] == 'F' || home[i] == 'J') k.foreColor(white).underlined();  // the home keys
        rows.push_back(k);
    }
    // In index order; N and B were numbered the other way round, but sit in keyboard order.
    const struct {
        const char* text;
        int left;
    } bottom[] = {{"Z", 600}, {"X", 960}, {"C", 1320}, {"V", 1680}, {"N", 2400}, {"B", 2040}, {"M", 2760}};
    for (int i = 0; i < 7; ++i) rows.push_back(key("Label2", bottom[i].text, bottom[i].left, 2760).idx(7 + i));
    rows.push_back(line("Line1").idx(1).from(0, 3240, 4080, 3240).color(white));
    rows.push_back(pictureBox("Picture1").at(480, 1560, 3135, 375).backColor(black).hidden());
    rows.push_back(label("Label3", "LET'S GO TO GAME").in("Picture1").at(360, 0, 2415, 255).face(fonts::tempus, 12)
                       .foreColor(white).clear());
    rows.push_back(timer("Timer1", 200, true));    // drift
    rows.push_back(timer("Timer2", 10, true));     // refresh and goal
    rows.push_back(timer("Timer3", 1500, false));  // exit to the mode select
    return {{"trng", 3825, 3000, 4065, 3345}, std::move(rows)};
}

class Training : public Screen {
public:
    explicit Training(Desktop& d) : Screen(d, trainingDesign()) {
        onLoad([this] {
            setPicture(desktop().sharedPicture);
            desktop().randomize();
            pick_ = letters::draw(desktop(), 26);
            log_.begin(*this, "training");
        });

        onTimer("Timer1", [this] {
            Control& typ = (*this)["typ"];
            typ.setLeft(typ.left() + 100);
            if (typ.left() >= 3400) typ.setLeft(-200);
        });

        onTimer("Timer2", [this] {
            letters::refresh((*this)["typ"], letters::alphabet, pick_);
            log_.showing(0, (*this)["typ"]);
            if (labelValue((*this)["scr"]) >= 10000) {
                (*this)["Picture1"].setVisible(true);
                (*this)["Timer3"].setEnabled(true);  // already running after the first time: no restart
            }
        });

        onKeyDown([this](int code, bool) {
            if (!letters::strikes((*this)["typ"], letters::alphabet, code)) return log_.wrongKey(code);
            log_.struck(0, static_cast<char>(code));
            pick_ = letters::draw(desktop(), 26);
            Control& scr = (*this)["scr"];
            showNumber(scr, labelValue(scr) + 50);
        });

        onTimer("Timer3", [this] {
            endGame();
            close();
            open("gemenu");
        });

        onEnd([this] { endGame(); });

        onClick("Label1", [this] {
            endGame();
            close();
            open("main");
        });

        dragWindowBy("title");
    }

private:
    // Strikes still count in the moment between the goal and the mode select.
    void endGame() {
        log_.end((*this)["Picture1"].visible() ? "cleared" : "closed", labelValue((*this)["scr"]), 0);
    }

    int pick_ = 0;
    GameLog log_;
};

}  // namespace

void addTraining(Desktop& desk) { desk.add<Training>(); }

}  // namespace vl
