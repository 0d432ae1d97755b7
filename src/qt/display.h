// Whether the window system can be reached, asked before Qt starts: without a display Qt
// aborts with a page of advice; the player gets one line and exit status 1 instead.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "shell/options.h"

struct xcb_connection_t;

namespace vl::qt {

// Holds the connection it tried until release(): an X server that resets when its last
// client leaves (Xvfb, a bare startx) would otherwise reset in the gap before Qt connects
// and drop Qt's connection with it.
class DisplayCheck {
public:
    explicit DisplayCheck(const options::Options& opts);
    ~DisplayCheck();
    DisplayCheck(const DisplayCheck&) = delete;
    DisplayCheck& operator=(const DisplayCheck&) = delete;

    // Empty when the game can open its windows; else what is wrong, in one line.
    const std::string& problem() const { return problem_; }
    // Once Qt has its own connection.
    void release();
    // When the player launched the game, in the X server's clock: a launcher's startup
    // notification says (read here, before Qt takes it from the environment); else the
    // server's time as the game started. Unknown off X.
    std::optional<std::uint32_t> launchTime() const { return launchTime_; }

private:
    xcb_connection_t* connection_ = nullptr;
    std::string problem_;
    std::optional<std::uint32_t> launchTime_;
};

// The time a startup notification id carries ("..._TIME<server time>"), if it carries one.
std::optional<std::uint32_t> startupIdTime(const std::string& id);

}  // namespace vl::qt
