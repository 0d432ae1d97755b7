// The two one-line score files: the last score of the lanes game and of the sprint.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vl {

class Host;

namespace scores {

inline constexpr std::string_view lanesFile = "vlnscore.vrln";
inline constexpr std::string_view sprintFile = "hitscore.vrln";

// Replaces the file's record with the score. Never throws; false when it could not be stored.
bool store(Host& host, std::string_view file, std::int64_t score);
// The first number of the file; 0 when it is missing, unreadable or holds no score.
std::int64_t read(Host& host, std::string_view file);

}  // namespace scores
}  // namespace vl
