// The history as CSV for the player to take away: every game, oldest first, or every
// game's letters. Only reads: a missing database is an empty history.
#pragma once

#include <cstdio>
#include <string>

namespace vl::history {

// Writes the CSV to `out`; false, with the reason in `problem`, when the database
// cannot be read.
bool exportCsv(const std::string& path, bool letters, std::FILE* out, std::string& problem);

}  // namespace vl::history
