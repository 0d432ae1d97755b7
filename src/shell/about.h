// The game's own texts that more than one screen shows.
#pragma once

namespace vl::about {

// The home page compiled into the program, served under the game's own scheme
// so it loads the same wherever the game is installed, with or without a network.
inline constexpr const char* homePage = "vorlane2:/home.html";
inline constexpr const char* author = "The vorlane2 team";
inline constexpr const char* email = "team@vorlane2.example";

}  // namespace vl::about
