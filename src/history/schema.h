// The play history's tables: one row per game, one per game and letter, one per game, letter
// and wrong key, and running totals per letter so the statistics never scan every game.
#pragma once

namespace vl::history {

// PRAGMA user_version of a database made by this schema; older ones are migrated up to it.
inline constexpr int kSchemaVersion = 1;

// The database's name, in the score files' folder.
inline constexpr const char* kFileName = "history.sqlite";

// Statements that make an empty database of kSchemaVersion.
const char* schemaSql();

}  // namespace vl::history
