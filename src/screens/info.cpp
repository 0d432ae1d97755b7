// Screen `info`: who made the game, and on "OK!" a web view with the maker's home page,
// an address box and a status line polled every 500 ms while a page loads.
#include "runtime/desktop.h"
#include "runtime/texts.h"
#include "shell/about.h"
#include "shell/registry.h"

namespace vl {

namespace {

constexpr int kWebHeight = 7890;  // tall enough to bring the web part into view
constexpr int kPollMs = 500;
constexpr int kEnter = 13;
const char* const kAccessing = "サーバーにアクセスしています。";

Design infoDesign() {
    using namespace fonts;
    return {
        {"info", 2295, 1245, 7500, 3225, kFace},
        {
            titleStrip("Image1", -360),
            label("Label2", "INFOMATION").at(120, 0, 7095, 255).face(tempus, 12).clear(),
            closeBox("Label1", 7200, 120),
            label("Label3", "CREATED BY").at(3000, 480, 1575, 255).face(courier, 12).clear(),
            label("Label4", "OXBE-SOFTWARE").at(1080, 840, 5775, 855).face(courier, 36).foreColor(kWhite).clear(),
            label("Label5", about::author).at(3000, 1680, 2175, 255).face(tempus, 12).foreColor(kWhite).clear(),
            label("Label11", "このソフトは800*600で起動してください。").at(960, 2040, 6015, 255).centred().clear(),
            label("Label6", "OXBE-SOFTWAREホームページに接続する？").at(960, 2280, 5055, 255).face(pGothic, 12).clear(),
            // The frame round the answers; its top edge breaks where the question crosses it.
            line("Line1").from(480, 2400, 720, 2400),
            line("Line4").from(5880, 2400, 6240, 2400),
            line("Line2").from(480, 2400, 480, 3120),
            line("Line5").from(6240, 2400, 6240, 3120),
            label("Label7", "OK!").at(2400, 2640, 615, 375).face(tempus, 12).framed().clear(),
            label("Label8", "NO!").at(3600, 2640, 615, 375).face(tempus, 12).framed().clear(),
            line("Line3").from(480, 3120, 6240, 3120),
            // From here down everything lies below the short window until "OK!" grows it.
            label("Label9", "終了時は右上のコンピューターの絵のアイコンを右クリックして切断を選んでください。")
                .at(120, 3240, 7455, 255).face(pGothic, 9.75).clear(),
            webBrowser("WebBrowser1").at(240, 3600, 7095, 3495),
            textBox("Text1").at(240, 7200, 7095, 270),
            label("Label10").at(240, 7560, 7095, 255).face(pMincho, 9.75).framed().clear(),
            timer("Timer1", 0, false),
        },
    };
}

class Info : public Screen {
public:
    explicit Info(Desktop& d) : Screen(d, infoDesign()) {
        onLoad([this] { setPicture(desktop().sharedPicture); });
        dragWindowBy("Label2");
        onClick("Label1", [this] { backToTitle(); });
        onClick("Label8", [this] { backToTitle(); });
        onClick("Label7", [this] { openWebPart(); });
        onKeyPress("Text1", [this](int& ch) { addressKey(ch); });
        onTimer("Timer1", [this] { poll(); });
    }

private:
    void backToTitle() {
        close();
        open("main");
    }

    void openWebPart() {
        setHeight(kWebHeight);
        (*this)["Timer1"].setInterval(kPollMs);
        (*this)["Text1"].setText(text(about::homePage));  // each language has its page
        const std::string address = (*this)["Text1"].text();
        (*this)["WebBrowser1"].web().navigate(address);
        (*this)["Timer1"].setEnabled(true);
    }

    // The one handler of the game that ignores errors: a refused or failed
    // navigation is dropped and the poll starts all the same.
    void addressKey(int& ch) {
        if (ch != kEnter) return;
        ch = 0;
        try {
            const std::string address = (*this)["Text1"].text();
            (*this)["WebBrowser1"].web().navigate(address);
        } catch (...) {
        }
        (*this)["Timer1"].setEnabled(true);
    }

    void poll() {
        WebView& web = (*this)["WebBrowser1"].web();
        if (web.busy()) {
            (*this)["Label10"].setCaption(text(kAccessing));
            return;
        }
        (*this)["Timer1"].setEnabled(false);
        (*this)["Label10"].setCaption(web.locationName());
        (*this)["Text1"].setText(web.locationUrl());
    }
};

}  // namespace

void addInfo(Desktop& desk) { desk.add<Info>(); }

}  // namespace vl
