// The score-file reader against a plain re-statement of its rule, on any bytes at all:
// the parser, the whole read from a real file, and the record written back.
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

#include "headless/headless_host.h"
#include "scores/score_file.h"

namespace {

namespace scores = vl::scores;

[[noreturn]] void fail(const char* what, std::string_view bytes, std::int64_t got, std::int64_t want) {
    std::fprintf(stderr, "score file: %s: got %lld, want %lld, on %zu bytes\n", what, static_cast<long long>(got),
                 static_cast<long long>(want), bytes.size());
    std::abort();
}

// The reading rule written out again, independently: blanks, an optional minus, digits, then
// the end, a space, a comma or a line end; a 32-bit number or nothing (0).
std::int64_t expected(std::string_view b) {
    std::size_t i = b.find_first_not_of(" \t");
    if (i == std::string_view::npos) return 0;
    const std::size_t start = i;
    if (b[i] == '-') ++i;
    const std::size_t digits = b.find_first_not_of("0123456789", i);
    const std::size_t end = digits == std::string_view::npos ? b.size() : digits;
    if (end == i) return 0;
    if (end < b.size() && std::string_view(" ,\r\n").find(b[end]) == std::string_view::npos) return 0;
    std::int32_t n = 0;
    const auto r = std::from_chars(b.data() + start, b.data() + end, n);
    return r.ec == std::errc() ? n : 0;
}

std::string& folder() {
    static std::string dir = [] {
        // In memory when it can be: every store syncs, which a disk makes slow.
        std::string tmpl = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm/vl-fuzz-score-XXXXXX" : "/tmp/vl-fuzz-score-XXXXXX";
        if (!::mkdtemp(tmpl.data())) std::abort();
        static char made[64];  // outlives the string, for the clean-up at exit
        std::snprintf(made, sizeof made, "%s", tmpl.c_str());
        std::atexit([] { std::error_code ec; std::filesystem::remove_all(made, ec); });
        return tmpl;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const std::int64_t got = scores::parse(bytes);
    const std::int64_t want = expected(bytes);
    if (got != want) fail("parse", bytes, got, want);

    // The same bytes as a file in the program's folder: read() takes what parse() takes
    // (the inputs stay far below the part of a file that read() looks at).
    vl::HeadlessHost host(folder());
    const std::string path = folder() + "/" + std::string(scores::sprintFile);
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        std::abort();
    }
    const std::int64_t fromFile = scores::read(host, scores::sprintFile);
    if (fromFile != want) fail("read", bytes, fromFile, want);

    // A score that was read stores as exactly its record and reads back the same.
    if (!scores::store(host, scores::sprintFile, fromFile)) fail("store", bytes, 0, fromFile);
    const std::int64_t again = scores::read(host, scores::sprintFile);
    if (again != fromFile) fail("read after store", bytes, again, fromFile);
    if (scores::record(fromFile) != std::to_string(fromFile) + "\r\n") fail("record", bytes, 0, fromFile);

    // Any 64-bit number the first eight bytes make stores as its nearest 32-bit value.
    if (size >= 8) {
        std::int64_t n = 0;
        for (int k = 0; k < 8; ++k) n = static_cast<std::int64_t>((static_cast<std::uint64_t>(n) << 8) | data[k]);
        constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min(), hi = std::numeric_limits<std::int32_t>::max();
        const std::int64_t clamped = n < lo ? lo : n > hi ? hi : n;
        if (scores::parse(scores::record(n)) != clamped) fail("record round trip", bytes, scores::parse(scores::record(n)), clamped);
    }
    return 0;
}
