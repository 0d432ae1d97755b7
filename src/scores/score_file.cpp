// PLACEHOLDER: plain write and read; the safe store and the fallback folder come with the score files work.
#include "scores/score_file.h"

#include <fstream>

#include "runtime/host.h"

namespace vl::scores {

bool store(Host& host, std::string_view file, std::int64_t score) {
    std::ofstream out(host.programDir() + "/" + std::string(file), std::ios::binary | std::ios::trunc);
    out << score << "\r\n";
    return static_cast<bool>(out);
}

std::int64_t read(Host& host, std::string_view file) {
    std::ifstream in(host.programDir() + "/" + std::string(file), std::ios::binary);
    std::int64_t n = 0;
    in >> n;
    return in ? n : 0;
}

}  // namespace vl::scores
