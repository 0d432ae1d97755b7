// Title menu `main`: the hub every road comes back to. Its Load reads the
// shared background picture the other screens show.
#include <string>

#include "runtime/desktop.h"
#include "shell/registry.h"

namespace vl {

namespace {

Design titleMenuDesign() {
    auto entry = [](std::string name, std::string text, int l, int t, int w, int h) {
        return label(std::move(name), std::move(text)).at(l, t, w, h).face(fonts::westminster, 14.25, 800)
            .foreColor(kWhite).clear();
    };
    FormSpec form{"main", 3060, 2745, 5910, 3750, kFace};
    form.icon = true;
    return {
        form,
        {
            titleStrip("ber", -120),
            label("title", "- VORLANE 2 -").at(0, 480, 5895, 735).face(fonts::westminster, 36, 800)
                .foreColor(kWhite).centred().clear(),
            entry("Label3", "< START GAME >", 600, 1680, 2295, 375).tooltip("ゲームモード選択画面に行く"),
            entry("Label2", "< TRANING >", 1680, 2040, 1815, 255).tooltip("タイプトレーニング"),
            entry("Label4", "< INFOMATION >", 2400, 2400, 2295, 255).tooltip("ソフト情報"),
            entry("Label6", "< YOUR SCORE >", 3120, 2760, 2295, 375),
            // The credits link: the next step of the entries' staircase, clear of "< YOUR SCORE >" and the line.
            entry("Label5", "< CREDITS >", 3840, 3150, 1815, 255).tooltip("クレジット"),
            line("Line1").from(0, 3480, 5880, 3480).color(kBlack),
            closeBox("Label1", 5640, 120),
        },
    };
}

class TitleMenu : public Screen {
public:
    explicit TitleMenu(Desktop& d) : Screen(d, titleMenuDesign()) {
        // Without a readable "fback.jpg" the shared picture stays empty and every
        // screen that shows it shows its face colour instead.
        onLoad([this] {
            Host& host = desktop().host();
            const std::string path = host.programDir() + "/fback.jpg";
            desktop().sharedPicture = host.loadPicture(path) ? path : "";
            setPicture(desktop().sharedPicture);
        });

        onClick("Label3", [this] {
            close();
            open("gemenu");
        });
        onClick("Label2", [this] {
            close();
            open("trng");
        });
        onClick("Label4", [this] {
            close();
            open("info");
        });
        onClick("Label6", [this] {
            close();
            open("yscore");
        });
        // The credits open over the menu, which stays on screen without input until the end.
        onClick("Label5", [this] { open("ending"); });
        onClick("Label1", [this] { desktop().end(); });

        dragWindowBy("ber");
    }
};

}  // namespace

void addTitleMenu(Desktop& desk) { desk.add<TitleMenu>(); }

}  // namespace vl
