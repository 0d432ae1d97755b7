// The two one-line score files: the last score of the lanes game and of the sprint.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "runtime/host.h"
#include "scores/score_folder.h"

namespace vl::scores {

inline constexpr std::string_view lanesFile = "vlnscore.vrln";
inline constexpr std::string_view sprintFile = "hitscore.vrln";

// Replaces the file's record with the score, through the host (which may write it later,
// and then finds the folder there too). Never throws; false when it could not be stored or
// queued, and then one line on standard error says which file and why; the old score stays.
// A score outside the signed 32-bit range is stored as the nearest end of that range.
bool store(Host& host, std::string_view file, std::int64_t score);
// The first number of the file, or of a store still on its way to it; 0 when it is
// missing, not a regular file, unreadable or holds no score.
std::int64_t read(Host& host, std::string_view file);
// The same without waiting for the disk: `answer` gets the score later on the game's thread,
// through the host's file read (at once for a store still on its way).
void readLater(Host& host, std::string_view file, std::function<void(std::int64_t)> answer);

// The pieces behind those two, for the hosts and the tests.

// A write past the process's file-size limit fails like one on a full disk instead of
// ending the program. Every store makes sure of it; the program calls it first thing.
void surviveFileSizeLimit();
// Replaces the file with bytes through a temporary file and a rename, so the file always
// holds one whole record, old or new. False, with no temporary file left, when it could not.
// `progress`, when given, follows it: writing, the rename handed to the disk, done.
bool writeRecord(const std::string& path, const std::string& bytes, Host::StoreProgress* progress = nullptr);

// Clears the file's temporary files left by stores that ended before their rename: those of
// a process of this boot and PID namespace that is gone, and any older than staleAge (whose
// writer this process cannot see, e.g. a copy in a container).
inline constexpr std::chrono::minutes staleAge{10};
void sweepTemporaries(const std::string& folder, std::string_view file);
// The same for both score files in every folder the rule may keep them in: at start-up,
// so a leftover never waits for the next store. May wait for the disk.
void sweepLeftovers(const std::string& programDir, const std::string& dataDir);

// Text as it can go on a terminal: control characters, backslashes and bytes that are no
// UTF-8 as escapes (\x1b, \\).
std::string printable(std::string_view text);

// The record's bytes: decimal, CR LF, nothing else.
std::string record(std::int64_t score);
// The first number of a file's bytes: leading blanks skipped, then an optional minus and
// digits up to the next space, comma or line end. Anything else, or a number outside the
// signed 32-bit range, is no score: 0.
std::int64_t parse(std::string_view bytes);

namespace detail {
// Called after the new record is safely in its temporary file and before it replaces the
// old one; returning false stops there, as a crash would. Null in the game.
extern bool (*beforeRename)(const std::string& tempPath);
}  // namespace detail

}  // namespace vl::scores
