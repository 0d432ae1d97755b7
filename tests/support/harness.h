// A whole game on the headless host: virtual time, injected input, and
// lookups by screen and control name, so a test reads like a player's story.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "headless/headless_host.h"
#include "runtime/desktop.h"

namespace vl::test {

// A fresh program folder under the system's temporary folder, removed afterwards.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }
    void write(std::string_view name, std::string_view bytes) const;
    std::string read(std::string_view name) const;  // "" when missing
    bool exists(std::string_view name) const;

private:
    std::string path_;
};

class Harness {
public:
    Harness();  // every screen of the game registered, time 0, nothing open
    struct NoScreens {};
    explicit Harness(NoScreens);  // a bare desktop for a test's own screens

    TempDir dir;
    HeadlessHost host;
    Desktop desk;

    // Opens a screen as the program opens its first one.
    void start(std::string_view first = "oxbes") { desk.start(first); }
    // Virtual time: runs every tick that falls due, in order, then stands at now + ms.
    void advance(Millis ms);

    // Screens and controls by name.
    Screen& screen(std::string_view name) { return desk.screen(name); }
    Control& c(std::string_view screen, std::string_view control) { return desk.screen(screen)[control]; }
    std::string caption(std::string_view screen, std::string_view control) { return c(screen, control).caption(); }
    std::vector<std::string> openNames() const;  // bottom to top
    bool isOpen(std::string_view name) { return desk.screen(name).isOpen(); }

    // Input as a player gives it, to whichever screen is asked (modality decides).
    void key(int code, bool shift = false) { desk.keyDown(code, shift); }
    void keys(std::string_view letters);  // one KeyDown per letter, by its capital's key code
    void click(std::string_view screen, std::string_view control);  // at the control's centre
    void clickAt(std::string_view screen, int x, int y);
    void drag(std::string_view screen, std::string_view control);  // press and move with the left button
    void hover(std::string_view screen, std::string_view control, int buttons = 0);  // a mouse move over its centre
    void type(std::string_view screen, std::string_view box, std::string_view text);  // into a text box, Enter as '\r'
};

}  // namespace vl::test
