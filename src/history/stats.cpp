#include "history/stats.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <memory>

namespace vl::history {

namespace {

struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
    void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};
using Db = std::unique_ptr<sqlite3, Closer>;
using Statement = std::unique_ptr<sqlite3_stmt, Closer>;

Statement prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return nullptr;
    }
    return Statement(st);
}

std::string column(sqlite3_stmt* st, int i) {
    const auto* t = sqlite3_column_text(st, i);
    return t ? reinterpret_cast<const char*>(t) : "";
}

// The start of the local day holding t, in UTC seconds. Only localtime_r: mktime reads the
// zone file again on every call where TZ is unset, which costs more than the whole query.
std::int64_t dayStart(std::int64_t t) {
    auto local = [](std::int64_t at) {
        const std::time_t a = static_cast<std::time_t>(at);
        std::tm tm{};
        localtime_r(&a, &tm);
        return tm;
    };
    const std::tm day = local(t);
    std::int64_t s = t - (day.tm_hour * 3600 + day.tm_min * 60 + day.tm_sec);
    // A clock change earlier that day puts the guess an hour off midnight: step to it.
    for (int i = 0; i < 3; ++i) {
        const std::tm at = local(s);
        const int since = at.tm_hour * 3600 + at.tm_min * 60 + at.tm_sec;
        if (at.tm_mday != day.tm_mday) s += 86400 - since;
        else if (since != 0) s -= since;
        else break;
    }
    return s;
}

// The local day around a moment, as UTC seconds [start, end); worked out only when a game
// falls outside the last one, so ten years of games cost a few thousand time-zone lookups.
struct Day {
    std::int64_t start = 1, end = 0;
    bool holds(std::int64_t t) const { return t >= start && t < end; }
    static Day around(std::int64_t t) {
        const std::int64_t start = dayStart(t);
        Day d{start, dayStart(start + 26 * 3600)};  // days last 23 to 25 hours
        if (!d.holds(t)) d = {t, t + 1};  // a clock the zone cannot place: a day of its own
        return d;
    }
};

void addDayBests(ModeScores& m) {
    Day day;
    for (const Score& g : m.games) {
        if (!day.holds(g.started)) {
            day = Day::around(g.started);
            m.dayBest.push_back(g);
        } else if (g.score > m.dayBest.back().score) {
            m.dayBest.back() = g;
        }
    }
}

std::string readAll(sqlite3* db, Stats& out) {
    // One pass over the table in the order it was written, which is nearly the order of
    // time: faster than a look-up per game through the index by mode.
    auto games = prepare(db, "SELECT mode, started, score, id FROM games");
    auto letters = prepare(db, "SELECT letter, shown, struck, timed, total_ms FROM letter_totals ORDER BY letter");
    auto confused = prepare(db, "SELECT letter, pressed, count FROM confusion_totals ORDER BY count DESC, letter, pressed LIMIT ?");
    if (!games || !letters || !confused) return sqlite3_errmsg(db);
    struct Row {
        Score score;
        std::int64_t id;
    };
    std::vector<std::vector<Row>> rows(out.modes.size());
    int rc;
    while ((rc = sqlite3_step(games.get())) == SQLITE_ROW) {
        const auto* mode = reinterpret_cast<const char*>(sqlite3_column_text(games.get(), 0));
        for (std::size_t m = 0; mode && m < out.modes.size(); ++m)
            if (out.modes[m].mode == mode) {
                rows[m].push_back({{sqlite3_column_int64(games.get(), 1), sqlite3_column_int64(games.get(), 2)},
                                   sqlite3_column_int64(games.get(), 3)});
                break;
            }
    }
    if (rc != SQLITE_DONE) return sqlite3_errmsg(db);
    for (std::size_t m = 0; m < out.modes.size(); ++m) {
        auto& r = rows[m];
        auto earlier = [](const Row& a, const Row& b) {
            return a.score.started != b.score.started ? a.score.started < b.score.started : a.id < b.id;
        };
        if (!std::is_sorted(r.begin(), r.end(), earlier)) std::sort(r.begin(), r.end(), earlier);
        out.modes[m].games.reserve(r.size());
        for (const Row& g : r) out.modes[m].games.push_back(g.score);
        addDayBests(out.modes[m]);
    }
    while ((rc = sqlite3_step(letters.get())) == SQLITE_ROW)
        out.letters.push_back({column(letters.get(), 0), sqlite3_column_int64(letters.get(), 1),
                               sqlite3_column_int64(letters.get(), 2), sqlite3_column_int64(letters.get(), 3),
                               sqlite3_column_int64(letters.get(), 4)});
    if (rc != SQLITE_DONE) return sqlite3_errmsg(db);
    sqlite3_bind_int(confused.get(), 1, mostConfused);
    while ((rc = sqlite3_step(confused.get())) == SQLITE_ROW)
        out.confusions.push_back({column(confused.get(), 0), column(confused.get(), 1),
                                  sqlite3_column_int64(confused.get(), 2)});
    if (rc != SQLITE_DONE) return sqlite3_errmsg(db);
    return {};
}

Stats empty() {
    Stats s;
    for (std::string_view m : modes) s.modes.push_back({std::string(m), {}, {}});
    return s;
}

}  // namespace

Stats readStats(const std::string& path) {
    Stats out = empty();
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return out;  // no game recorded yet
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    Db db(raw);
    if (rc != SQLITE_OK) {
        out.error = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
        return out;
    }
    sqlite3_busy_timeout(db.get(), 2000);
    // One read transaction, so the games and the totals agree with each other.
    sqlite3_exec(db.get(), "BEGIN", nullptr, nullptr, nullptr);
    std::string error = readAll(db.get(), out);
    sqlite3_exec(db.get(), "COMMIT", nullptr, nullptr, nullptr);
    if (!error.empty()) {
        out = empty();
        out.error = std::move(error);
    }
    return out;
}

}  // namespace vl::history
