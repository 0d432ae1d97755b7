// Which folder holds the score files. One rule for storing and reading, so what was
// stored is what the score screen shows.
#pragma once

#include <string>

namespace vl::scores {

// True when the program runs from the install layout's program folder (lib/games/vorlane2
// under whatever prefix): a packaged or `make install`ed copy, whose folder is not the
// player's to write in even when it could be (as root).
bool installed(const std::string& programDir);

// Where scores are stored: an installed copy keeps them in the player's data folder; a copy
// run from its own folder (the build, an unpacked archive) keeps them beside the program,
// or in the data folder when its own cannot be written. Empty: nowhere to keep them.
std::string folderFor(const std::string& programDir, const std::string& dataDir);

// Where a score is read from: the store's folder when the file is there, else the other
// folder's file (a read-only copy that came with its scores).
std::string readPath(const std::string& programDir, const std::string& dataDir, const std::string& file);

// The player's data folder for the game: $XDG_DATA_HOME/vorlane2, else
// $HOME/.local/share/vorlane2; relative or unset values do not count. Empty without either.
std::string dataFolder(const char* xdgDataHome, const char* home);

}  // namespace vl::scores
