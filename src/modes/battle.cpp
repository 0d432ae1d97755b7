// Battle `rpgtyp`: strikes on the big letter wear the enemy down while the
// player's hit points and their bar drain every second.
#include <algorithm>
#include <string>

#include "modes/game_log.h"
#include "modes/letters.h"
#include "runtime/desktop.h"
#include "runtime/key_codes.h"
#include "shell/registry.h"

namespace vl {

namespace {

struct Level {
    const char* caption;
    int enemyHp, attack, hpDrain, barDrain;
    const char* enemyImage;  // hidden image whose picture the enemy takes, or null for its own
};

constexpr Level kLevels[] = {
    {"LEVEL1", 50, 5, 5, 50, nullptr},
    {"LEVEL2", 80, 5, 10, 100, "robo2"},
    {"LEVEL3", 150, 5, 10, 100, "robo3"},
    {"LEVEL4", 100, 5, 20, 200, "chou"},
    {"BOSS?", 350, 10, 20, 200, "moku"},
};

constexpr int kBarFull = 2240;  // X2 of the bar at 200 hit points, 10 twips a point

Design battleDesign() {
    const Color white = kWhite, black = kBlack;
    auto rule = [&](std::string name, int x1, int y1, int x2, int y2) {
        return line(std::move(name)).from(x1, y1, x2, y2).color(black);
    };
    return {
        {"rpgtyp", 2550, 1995, 6600, 4695},
        {
            titleStrip("Image1", -600),
            label("Label3", "VOV EVEVEV ").at(120, 0, 6135, 255).face(fonts::tempus, 12).foreColor(black).clear(),
            closeBox("Label2", 6360, 120),
            rule("Line8", 2160, 480, 2160, 2400).width_(3),
            image("enemy", "enemy").at(2400, 480, 1950, 1950),
            rule("Line9", 4560, 480, 4560, 2400).width_(3),
            label("Label4", "LEVEL1").at(720, 1200, 975, 255).face(fonts::lucida, 11.25)
                .foreColor(black).backColor(white).framed(),
            label("Label5", "ENEMY HP").at(4800, 1080, 1575, 375).face(fonts::verdana, 14.25, 400)
                .foreColor(black).clear(),
            label("ehp", "50").at(5040, 1680, 1095, 255).face(fonts::courier, 15.75).foreColor(black)
                .centred().clear(),
            rule("Line1", 120, 2760, 2400, 2760),
            rule("Line2", 120, 2760, 120, 4560),
            rule("Line3", 120, 4560, 2400, 4560),
            label("l1", "HP").at(240, 2880, 2055, 375).face(fonts::verdana, 14.25, 400).foreColor(black)
                .centred().clear(),
            label("hp", "200").at(480, 3480, 495, 255).face(fonts::courier, 12).foreColor(black).clear(),
            rule("Line7", 1080, 3720, 1320, 3480),
            label("shp", "200").at(1560, 3480, 495, 255).face(fonts::courier, 12).foreColor(black).clear(),
            rule("hpline", 240, 4080, kBarFull, 4080).width_(5),                  // the track, behind
            rule("Line10", 240, 4080, kBarFull, 4080).color(white).width_(5),    // the bar, in front
            rule("Line11", 2400, 2760, 2400, 4560),
            rule("Line12", 4440, 2760, 4440, 4560),
            label("typ", "A").at(2520, 2760, 1815, 1815).face(fonts::courier, 72).foreColor(black)
                .centred().clear(),
            rule("Line4", 4440, 2760, 6480, 2760),
            rule("Line5", 4440, 4560, 6480, 4560),
            rule("Line6", 6480, 2760, 6480, 4560),
            label("Label1", "MAGIC").at(4440, 2880, 1935, 375).face(fonts::verdana, 14.25, 400)
                .foreColor(black).centred().clear(),
            label("hpup", "HP UP").at(4800, 3720, 1455, 255).face(fonts::lucida, 12).foreColor(black)
                .centred().clear(),
            // The enemies of levels 2 to 5 wait below the window's lower edge, never seen.
            image("robo2", "robo2").at(120, 4800, 1950, 1950),
            image("robo3", "robo3").at(2160, 4800, 1950, 1950),
            image("chou", "chou").at(4200, 4800, 1950, 1950),
            image("moku", "moku").at(6240, 4800, 1950, 1950),
            timer("Timer1", 1000, true),  // drain
            timer("Timer2", 10, true),    // win and loss
            timer("Timer3", 10, true),    // letter refresh
        },
    };
}

class Battle : public Screen {
public:
    explicit Battle(Desktop& d) : Screen(d, battleDesign()) {
        onLoad([this] {
            setPicture(desktop().sharedPicture);
            desktop().randomize();
            pick = letters::draw(desktop(), 26);
            // The map only ever sets 1 to 5; anything else plays as level 1, the design's own.
            const Level& lv = kLevels[std::clamp(desktop().stage, 1, 5) - 1];
            (*this)["Label4"].setCaption(lv.caption);
            showNumber((*this)["ehp"], lv.enemyHp);
            attack = lv.attack;
            hpdrain = lv.hpDrain;
            bardrain = lv.barDrain;
            if (lv.enemyImage) (*this)["enemy"].setPicture((*this)[lv.enemyImage].picture());
            enemyHp_ = lv.enemyHp;
            log_.begin(*this, "battle");
        });

        // Hit points and bar drain together, 10 twips a point.
        onTimer("Timer1", [this] {
            Control& bar = (*this)["Line10"];
            bar.setX2(bar.x2() - bardrain);
            Control& hp = (*this)["hp"];
            showNumber(hp, labelValue(hp) - hpdrain);
        });

        // A win is tested first: both falling together counts as won.
        onTimer("Timer2", [this] {
            if (labelValue((*this)["ehp"]) <= 0) {
                // A loss needs no word here: the game-over notice says it.
                announce(spoken({"Label4"}) + " CLEAR!!", Politeness::Assertive);
                endGame("won");
                close();
                desktop().cleared = desktop().stage;
                open("rpmap");
                return;
            }
            if (labelValue((*this)["hp"]) <= 0) {
                endGame("lost");
                close();
                open("gameover");
            }
        });

        onTimer("Timer3", [this] {
            letters::refresh((*this)["typ"], letters::alphabet, pick);
            log_.showing(0, (*this)["typ"]);
        });

        onKeyDown([this](int code, bool) {
            // Space, a key no letter uses, casts the spell as a click on it would.
            if (code == key::space) {
                if ((*this)["hpup"].enabled()) castSpell();
                return;
            }
            if (!letters::strikes((*this)["typ"], letters::alphabet, code)) return log_.wrongKey(code);
            log_.struck(0, static_cast<char>(code));
            pick = letters::draw(desktop(), 26);
            hitEnemy();
        });

        // Clicking the letter hits like a strike but keeps the same letter.
        onClick("typ", [this] { hitEnemy(); });

        onClick("hpup", [this] { castSpell(); });

        onEnd([this] { endGame("closed"); });

        onClick("Label2", [this] {
            endGame("closed");
            close();
            open("rpmap");
        });
    }

private:
    // A battle's score is the damage dealt; its level the map's.
    void endGame(const char* outcome) {
        const auto left = std::max<std::int64_t>(labelValue((*this)["ehp"]), 0);
        log_.end(outcome, enemyHp_ - left, std::clamp(desktop().stage, 1, 5));
    }

    // The spell, once a battle. Its cap holds once the hit points reach the
    // maximum, so it adds 50 and never takes them past 200.
    void castSpell() {
        Control& hp = (*this)["hp"];
        Control& bar = (*this)["Line10"];
        showNumber(hp, labelValue(hp) + 50);
        bar.setX2(bar.x2() + 500);
        const Control& shp = (*this)["shp"];
        if (labelValue(hp) >= labelValue(shp)) {
            hp.setCaption(shp.caption());
            bar.setX2(kBarFull);
        }
        (*this)["hpup"].setEnabled(false);
    }

    void hitEnemy() {
        Control& ehp = (*this)["ehp"];
        showNumber(ehp, labelValue(ehp) - attack);
    }

    // Kept for the whole run like every screen variable; Load sets them all.
    int pick = 0;
    int attack = 0, hpdrain = 0, bardrain = 0;
    int enemyHp_ = 0;
    GameLog log_;
};

}  // namespace

void addBattle(Desktop& desk) { desk.add<Battle>(); }

}  // namespace vl
