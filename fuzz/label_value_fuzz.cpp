// Label values on any caption: no crash, the documented reading, and a shown number reads back.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "headless/headless_host.h"
#include "runtime/desktop.h"

namespace {

[[noreturn]] void fail(const char* what, std::string_view caption, std::int64_t got, std::int64_t want) {
    std::fprintf(stderr, "label value: %s: got %lld, want %lld, on %zu bytes\n", what, static_cast<long long>(got),
                 static_cast<long long>(want), caption.size());
    std::abort();
}

// Blanks, an optional sign, then digits up to the first other character; beyond 64 bits the
// value stops at the end of the range rather than wrapping.
std::int64_t expected(std::string_view c) {
    std::size_t i = 0;
    while (i < c.size() && (c[i] == ' ' || c[i] == '\t')) ++i;
    bool negative = false;
    if (i < c.size() && (c[i] == '-' || c[i] == '+')) negative = c[i++] == '-';
    unsigned __int128 n = 0;
    const auto top = static_cast<unsigned __int128>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
    for (; i < c.size() && c[i] >= '0' && c[i] <= '9'; ++i) {
        n = n * 10 + static_cast<unsigned>(c[i] - '0');
        if (n > top) n = top;
    }
    const __int128 v = static_cast<__int128>(n);
    return static_cast<std::int64_t>(negative ? -v : v);
}

// One open screen with one label, to show numbers in.
struct Board : vl::Screen {
    explicit Board(vl::Desktop& d) : Screen(d, vl::Design{{"board", 0, 0, 1500, 1500}, {vl::label("scr", "0").at(0, 0, 1500, 375)}}) {}
};

vl::Control& scoreLabel() {
    static vl::HeadlessHost host("/nonexistent");
    static vl::Desktop desk(host, 0);
    static vl::Screen& board = [] () -> vl::Screen& {
        vl::Screen& s = desk.add<Board>();
        desk.start("board");
        return s;
    }();
    return board["scr"];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view caption(reinterpret_cast<const char*>(data), size);
    const std::int64_t got = vl::labelValue(caption);
    const std::int64_t want = expected(caption);
    if (got != want) fail("reading", caption, got, want);

    // What showNumber writes (plain decimal) reads back as the same number; the first eight
    // bytes make the number.
    if (size >= 8) {
        std::int64_t n = 0;
        for (int k = 0; k < 8; ++k) n = static_cast<std::int64_t>((static_cast<std::uint64_t>(n) << 8) | data[k]);
        {
            vl::Control& scr = scoreLabel();
            vl::showNumber(scr, n);
            if (vl::labelValue(scr) != n) fail("shown number", caption, vl::labelValue(scr), n);
            const std::string shown = scr.caption();
            // A caption that goes on after the number ("50 pts") reads the same.
            if (vl::labelValue(shown + std::string(caption.substr(8))) != n &&
                (size == 8 || data[8] < '0' || data[8] > '9'))
                fail("number then text", caption, vl::labelValue(shown + std::string(caption.substr(8))), n);
        }
    }
    return 0;
}
