// Mode select `gemenu`: the three timed games, each with a line about it.
#include <string>

#include "runtime/desktop.h"
#include "shell/registry.h"

namespace vl {

namespace {

// Each game is a white 15.75-point Courier label 375 high, and its description is a black 9-point
// label 255 high placed under it. The two lambdas fix these values, so each entry gives only its
// name, text, left, top and width.
Design modeSelectDesign() {
    auto game = [](std::string name, std::string text, int l, int t, int w) {
        return label(std::move(name), std::move(text)).at(l, t, w, 375).face(fonts::courier, 15.75)
            .foreColor(kWhite).clear();
    };
    auto about = [](std::string name, std::string text, int l, int t, int w, const std::string& family) {
        return label(std::move(name), std::move(text)).at(l, t, w, 255).face(family, 9).foreColor(kBlack).clear();
    };
    return {
        {"gemenu", 3060, 2505, 5745, 2940, kFace},
        {
            titleStrip("Image1", -120),
            label("Label2", "SELECT MENU ").at(120, 0, 5175, 255).face(fonts::tempus, 12).foreColor(kBlack).clear(),
            game("Label5", "< VOV EVEVEV Lite >", 1200, 600, 3735).centred(),
            about("Label7", "RPGっぽいタイピング。白熱のリアルタイムバトル", 1080, 960, 3975, fonts::pMincho),
            game("Label1", "< vorlane 1 system >", 480, 1320, 4935),
            about("Label8", "前作VORLANEのシステムのタイプモード", 1080, 1680, 3855, fonts::pMincho),
            game("Label6", "< ZEVORUVI TYPE >", 1320, 2160, 3375),
            about("Label3", "６０秒間でどれだけタイプできるかを計ります。", 960, 2520, 4215, fonts::mincho),
            closeBox("Label4", 5400, 120),
        },
    };
}

class ModeSelect : public Screen {
public:
    explicit ModeSelect(Desktop& d) : Screen(d, modeSelectDesign()) {
        // Shows the background the title menu loaded into the desktop. When that loading failed
        // the path is empty, and the face colour shows instead.
        onLoad([this] { setPicture(desktop().sharedPicture); });

        // Each choice closes this window before opening the screen it names, so only one menu
        // stays open at a time.
        onClick("Label1", [this] {
            close();
            open("vlns");
        });
        // The battle game always starts afresh: no level chosen, none cleared.
        onClick("Label5", [this] {
            close();
            // Both are set before rpmap is opened, so the map starts with no stage chosen and none
            // cleared.
            desktop().stage = 0;
            desktop().cleared = 0;
            open("rpmap");
        });
        onClick("Label6", [this] {
            close();
            open("zevoruvi");
        });
        // The close box goes back to the title menu rather than ending the program.
        onClick("Label4", [this] {
            close();
            open("main");
        });

        // The title label doubles as the handle for moving the window.
        dragWindowBy("Label2");
    }
};

}  // namespace

// Called from addAllScreens, so the desktop can find this screen under the name gemenu.
void addModeSelect(Desktop& desk) { desk.add<ModeSelect>(); }

}  // namespace vl
