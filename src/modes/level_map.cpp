// Level map `rpmap`: the hub of the battle game. Five level pictures on a city
// picture; a click starts that level's battle, a won battle comes back here.
#include <string>

#include "runtime/desktop.h"
#include "shell/registry.h"

namespace vl {

namespace {

Design levelMapDesign() {
    const Color white = kWhite, black = kBlack;
    auto caption = [&](std::string name, std::string text, int l, int t) {
        return label(std::move(name), std::move(text)).at(l, t, 1095, 255).face(fonts::courier, 12)
            .foreColor(white).backColor(black);
    };
    return {
        {"rpmap", 2805, 1995, 6345, 4755, black},
        {
            titleStrip("Image1", 0),
            label("Label2", "VOV EVEVEV -SELECT LEVEL-").at(120, 0, 5775, 255).face(fonts::tempus, 12)
                .foreColor(black).clear(),
            closeBox("Label1", 6000, 120),
            label("Label3", "- SELECT LEVEL -").at(120, 480, 6135, 255).face(fonts::courier, 15.75)
                .foreColor(white).centred().clear(),
            image("lev1", "level1").at(840, 1440, 405, 405),
            caption("Label4", "LEVEL 1", 600, 1920),
            image("lev2", "level2").at(1920, 3360, 405, 405),
            caption("Label5", "LEVEL 2", 1680, 3840),
            image("lev3", "level3").at(3360, 1440, 405, 405),
            caption("Label6", "LEVEL 3", 3000, 1920),
            image("lev4", "level4").at(4080, 2880, 405, 405),
            caption("Label7", "LEVEL 4", 3720, 3360),
            image("lev5", "level5").at(5400, 2040, 405, 405),
            caption("Label8", "LEVEL 5", 5160, 2520),
            label("Label9", "clear").at(4560, 4320, 855, 255).face(fonts::lucida, 12)
                .foreColor(white).backColor(black),
            label("clss", "0").at(5520, 4320, 615, 255).face(fonts::lucida, 12)
                .foreColor(white).backColor(black).right(),
            timer("Timer2", 10, true),     // progress display
            timer("Timer1", 1000, false),  // exit to the credits
        },
    };
}

class LevelMap : public Screen {
public:
    explicit LevelMap(Desktop& d) : Screen(d, levelMapDesign()) {
        // The city picture is this screen's own; without it the black back colour shows.
        onLoad([this] {
            const std::string path = desktop().host().programDir() + "/spcity.jpg";
            if (desktop().host().loadPicture(path)) setPicture(path);
        });

        // Levels up to the one won last are hidden; after level 5 all show again
        // for the one second before the credits.
        onTimer("Timer2", [this] {
            const int cleared = desktop().cleared;
            showNumber((*this)["clss"], cleared);
            for (int n = 1; n <= 5; ++n)
                (*this)["lev" + std::to_string(n)].setVisible(!(cleared >= 1 && cleared <= 4 && n <= cleared));
            if (cleared == 5) (*this)["Timer1"].setEnabled(true);  // enabling again does not restart it
        });

        onTimer("Timer1", [this] {
            close();
            open("ending");
        });

        for (int n = 1; n <= 5; ++n)
            onClick("lev" + std::to_string(n), [this, n] {
                close();
                desktop().stage = n;
                open("rpgtyp");
            });

        onClick("Label1", [this] {
            close();
            open("main");
        });

        dragWindowBy("Label2");
    }
};

}  // namespace

void addLevelMap(Desktop& desk) { desk.add<LevelMap>(); }

}  // namespace vl
