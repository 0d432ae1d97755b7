// Game-over notice `gameover`: "GAME OVER" on black for two seconds, then the title menu.
#include "runtime/desktop.h"
#include "shell/registry.h"

namespace vl {

namespace {

Design gameOverDesign() {
    return {
        {"gameover", 3315, 2745, 5415, 3225, kBlack},
        {
            label("Label1", "GAME OVER").at(120, 1080, 5175, 855).face(fonts::courier, 48).foreColor(kWhite).clear(),
            timer("Timer1", 2000, true),  // return
        },
    };
}

class GameOver : public Screen {
public:
    explicit GameOver(Desktop& d) : Screen(d, gameOverDesign()) {
        onLoad([this] { announce(spoken({"Label1"}), Politeness::Assertive); });
        onTimer("Timer1", [this] {
            close();
            open("main");
        });
    }
};

}  // namespace

void addGameOver(Desktop& desk) { desk.add<GameOver>(); }

}  // namespace vl
