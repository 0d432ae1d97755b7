// Whether the window system can be reached, asked before Qt starts: without a display Qt
// aborts with a page of advice; the player gets one line and exit status 1 instead.
#pragma once

#include <string>

#include "shell/options.h"

namespace vl::qt {

// Empty when the game can open its windows; else what is wrong, in one line.
std::string displayProblem(const options::Options& opts);

}  // namespace vl::qt
