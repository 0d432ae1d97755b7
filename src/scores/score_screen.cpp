// Score screen `yscore`: the last stored score of the lanes game and of the sprint,
// read once when the screen opens. The screen never waits for the disk: it shows the last
// value it knows until the read answers, and the first time "..." (no number, so a score
// still on its way is never taken for one read). "STATISTICS" leads on to the play history.
#include <cstdint>
#include <optional>
#include <string>

#include "runtime/desktop.h"
#include "scores/score_file.h"
#include "shell/registry.h"

namespace vl {

namespace {

constexpr const char* kUnknown = "...";

Design scoreScreenDesign() {
    const Color white = kWhite, black = kBlack;
    auto big = [&](std::string name, std::string text, int l, int t, int w, Color c) {
        return label(std::move(name), std::move(text)).at(l, t, w, 375).face(fonts::courier, 18).foreColor(c).clear();
    };
    return {
        {"yscore", 3060, 3255, 5415, 2535},
        {
            titleStrip("Image1", -120),
            label("Label5", "MODE YOUR SCORE").at(120, 0, 5055, 255).face(fonts::courier, 12).foreColor(black).clear(),
            // The way to the history: in the title strip, clear of the title and the close box.
            label("Label6", "STATISTICS").at(3480, 0, 1500, 255).face(fonts::courier, 12).foreColor(black).right().clear(),
            closeBox("close", 5160, 120),
            line("Line1").from(120, 360, 120, 2400).color(black),
            label("Label1", "VRLN'S1 SYSTEM").at(240, 480, 2415, 255).face(fonts::courier, 14.25).foreColor(white)
                .clear(),
            line("Line3").from(240, 840, 2640, 840).color(black),
            big("Label2", "your score ", 360, 960, 2295, black).idx(0),
            big("vlnscr", "0", 600, 1920, 1935, white).right(),
            line("Line4").from(2760, 360, 2760, 2400).color(black),
            label("Label3", "ZEVORUVI TYPE").at(2880, 480, 2295, 255).face(fonts::courier, 14.25).foreColor(white)
                .clear(),
            line("Line5").from(2880, 840, 5160, 840).color(black),
            big("Label2", "your score ", 3000, 960, 2175, black).idx(1),
            big("hitscr", "0", 3120, 1920, 2055, white).right(),
            line("Line2").from(5280, 360, 5280, 2400).color(black),
        },
    };
}

class ScoreScreen : public Screen {
public:
    explicit ScoreScreen(Desktop& d) : Screen(d, scoreScreenDesign()) {
        onLoad([this] {
            setPicture(desktop().sharedPicture);
            ++opening_;
            answered_ = 0;
            for (Shown& s : shown_) {
                if (s.known)
                    showNumber((*this)[s.label], *s.known);
                else
                    (*this)[s.label].setCaption(kUnknown);
                scores::readLater(desktop().host(), s.file, [this, &s, opening = opening_](std::int64_t score) {
                    s.known = score;
                    if (!isOpen() || opening != opening_) return;
                    showNumber((*this)[s.label], score);
                    // Both "your score " labels say the same; the first stands for either.
                    if (++answered_ == 2)
                        announce(spoken({"Label1", "Label2", "vlnscr"}) + ", " + spoken({"Label3", "Label2", "hitscr"}),
                                 Politeness::Polite);
                });
            }
        });

        onClick("close", [this] {
            close();
            open("main");
        });

        onClick("Label6", [this] {
            close();
            open("stats");
        });

        dragWindowBy("Label5");
    }

private:
    struct Shown {
        const char* label;
        std::string_view file;
        std::optional<std::int64_t> known;
    };
    Shown shown_[2] = {{"vlnscr", scores::lanesFile, {}}, {"hitscr", scores::sprintFile, {}}};
    int opening_ = 0;  // an answer to an earlier opening only updates what is known
    int answered_ = 0;  // this opening's answers: the scores are spoken once both are shown
};

}  // namespace

void addScoreScreen(Desktop& desk) { desk.add<ScoreScreen>(); }

}  // namespace vl
