// The game's own texts that more than one screen shows.
#pragma once

namespace vl::about {

// The home page compiled into the web module as a Qt resource, so it loads the same
// wherever the game is installed, with or without a network. The engine serves qrc:
// itself; a scheme of our own would have to be registered before the application
// object exists, long before the module is loaded.
inline constexpr const char* homePage = "qrc:/vorlane2/home.html";
// The home page as a person writes it down, for the credits.
inline constexpr const char* website = "https://vorlane2.example/";
// The project's version, given by the build.
inline constexpr const char* version = VL_VERSION;
inline constexpr const char* author = "The vorlane2 team";
inline constexpr const char* email = "team@vorlane2.example";

}  // namespace vl::about
