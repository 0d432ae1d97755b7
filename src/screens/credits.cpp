// Credits `ending`: a wide black window that opens as a thin strip and grows
// 50 twips every 100 ms until the whole roll shows; "END" ends the program.
#include <string>

#include "runtime/desktop.h"
#include "shell/about.h"
#include "shell/registry.h"

namespace vl {

namespace {

constexpr int kFullHeight = 8700;

Design creditsDesign() {
    auto text = [](std::string name, std::string caption, int l, int t, int w, int h, const std::string& family,
                   double size) {
        return label(std::move(name), std::move(caption)).at(l, t, w, h).face(family, size).foreColor(kWhite).clear();
    };
    auto stroke = [](std::string name, int x1, int y1, int x2, int y2) {
        return line(std::move(name)).from(x1, y1, x2, y2).color(kWhite);
    };
    return {
        {"ending", 1020, 255, 10290, 900, kBlack},
        {
            text("Label1", "THANK YOU PLAYING THIS SOFT ", 0, 120, 10575, 615, fonts::lucida, 21.75).centred(),
            stroke("Line1", 360, 720, 9960, 720),
            text("Label4", "- THANKS -", 4080, 960, 2415, 375, fonts::lucida, 18),
            // Three projects the game stands on.
            text("Label5", "Qt (https://www.qt.io)", 1800, 1800, 7215, 375, fonts::tempus, 15.75),
            text("Label6", "IPA fonts (https://moji.or.jp/ipafont/)", 1920, 2400, 6735, 375, fonts::tempus, 15.75),
            text("Label7", "Debian (https://www.debian.org)", 1800, 2880, 7335, 375, fonts::tempus, 15.75),
            text("Label2", "- THIS SOFT CREATED BY - ", 2760, 4200, 5295, 330, fonts::lucida, 15.75).centred(),
            text("Label3", "OXBE-software", 2160, 5160, 6015, 855, fonts::tempus, 36).centred(),
            // A small figure left of the maker name...
            stroke("Line2", 2640, 5400, 2640, 5880),
            stroke("Line3", 2640, 5400, 1800, 5520),
            stroke("Line4", 1800, 5520, 2640, 5880),
            stroke("Line8", 2400, 5520, 2520, 5520).width_(2),
            // ...and one right of it.
            stroke("Line5", 7680, 5400, 8040, 5160),
            stroke("Line6", 8040, 5160, 8040, 6240),
            stroke("Line7", 7680, 5880, 8040, 6240),
            stroke("Line9", 7680, 5520, 7920, 5520).idx(0),
            stroke("Line9", 7680, 5760, 7920, 5760).idx(1),
            text("Label10", about::author, 4200, 6120, 2175, 255, fonts::tempus, 12),
            text("Label12", std::string("e-mail(") + about::email + ")", 3120, 6480, 4335, 375, fonts::tempus, 15.75),
            text("Label13", std::string("HP(") + about::website + ")", 2040, 6960, 6855, 375, fonts::tempus, 15.75),
            text("Label11", "END", 5040, 7800, 1095, 495, fonts::tempus, 24).closer(),
            timer("Timer1", 100, true),  // the roll
        },
    };
}

class Credits : public Screen {
public:
    explicit Credits(Desktop& d) : Screen(d, creditsDesign()) {
        // In exact twips: 900 + 50 n, so the 156th tick (15.6 s) reaches 8700 and stops the roll.
        onTimer("Timer1", [this] {
            setHeight(height() + 50);
            if (height() >= kFullHeight) (*this)["Timer1"].setEnabled(false);
        });

        onClick("Label11", [this] { desktop().end(); });
    }
};

}  // namespace

void addCredits(Desktop& desk) { desk.add<Credits>(); }

}  // namespace vl
