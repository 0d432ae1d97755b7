// Opening logo `oxbes`: the maker word spelled out step by step on black, then
// the title menu. A chain of one-shot timers: each tick changes what shows,
// enables the next timer and stops its own, so exactly one timer runs at a time.
#include <string>
#include <vector>

#include "runtime/desktop.h"
#include "shell/registry.h"

namespace vl {

namespace {

Design logoDesign() {
    // The letter labels keep the design widths; the host may widen a letter its substitute face draws wider.
    auto letter = [](std::string name, std::string text, int l, int t, int w, int h) {
        return label(std::move(name), std::move(text)).at(l, t, w, h).face(fonts::tempus, 27.75)
            .foreColor(kWhite).clear();
    };
    return {
        {"oxbes", 3570, 3495, 5940, 1755, kBlack},
        {
            letter("o", "O", 1320, 480, 255, 615),
            line("Line1").from(1680, 600, 1800, 480).color(kWhite).hidden(),
            line("Line2").from(1680, 720, 1920, 600).color(kWhite).hidden(),
            line("Line3").from(1680, 840, 1920, 840).color(kWhite).hidden(),
            letter("x", "X", 1920, 480, 375, 735).hidden(),
            letter("b", "B", 2640, 480, 375, 615).hidden(),
            letter("e", "E", 3360, 480, 255, 615).hidden(),
            label("soft", "-software").at(3840, 720, 1455, 375).face(fonts::tempus, 14.25)
                .foreColor(kWhite).clear().hidden(),
            line("Line4").from(5160, 600, 5280, 360).color(kWhite).width_(2).hidden(),
            line("Line5").from(5280, 600, 5400, 480).color(0xE0E0E0).width_(2).hidden(),
            line("Line6").from(5280, 720, 5520, 720).color(0xC0C0C0).width_(3).hidden(),
            timer("Timer1", 200, true),
            timer("Timer2", 300, false),
            timer("Timer3", 200, false),
            timer("Timer4", 200, false),
            timer("Timer5", 200, false),
            timer("Timer6", 200, false),
            timer("Timer7", 200, false),
            timer("Timer8", 200, false),
            timer("Timer9", 200, false),
            timer("Timer10", 300, false),
        },
    };
}

// One link of the chain: what its tick shows or hides, and the timer it hands over to.
struct Step {
    const char* timer;
    std::vector<const char*> controls;
    bool show;
    const char* next;
};

const Step kSteps[] = {
    {"Timer1", {"Line1", "Line2", "Line3"}, true, "Timer2"},   // 200 ms: three strokes
    {"Timer2", {"Line1", "Line2", "Line3"}, false, "Timer3"},  // 500 ms: "O" alone again
    {"Timer3", {"x"}, true, "Timer4"},                         // 700
    {"Timer4", {"b"}, true, "Timer5"},                         // 900
    {"Timer5", {"e"}, true, "Timer6"},                         // 1100
    {"Timer6", {"soft"}, true, "Timer7"},                      // 1300
    {"Timer7", {"Line4"}, true, "Timer8"},                     // 1500
    {"Timer8", {"Line5"}, true, "Timer9"},                     // 1700
    {"Timer9", {"Line6"}, true, "Timer10"},                    // 1900: the complete logo
};

class Logo : public Screen {
public:
    explicit Logo(Desktop& d) : Screen(d, logoDesign()) {
        for (const Step& step : kSteps)
            onTimer(step.timer, [this, &step] {
                for (const char* c : step.controls) (*this)[c].setVisible(step.show);
                (*this)[step.next].setEnabled(true);
                (*this)[step.timer].setEnabled(false);
            });

        // 2200 ms: the title menu.
        onTimer("Timer10", [this] {
            close();
            open("main");
        });
    }
};

}  // namespace

void addLogo(Desktop& desk) { desk.add<Logo>(); }

}  // namespace vl
