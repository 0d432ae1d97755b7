/*
 * Writes the play history as CSV to an open stream: a header, then one line per game, or one per
 * game and letter, read from the SQLite file opened read-only. A missing file, or one whose
 * user_version is still 0, gives the header alone. Any other SQLite failure sets `problem` and
 * returns false, and rows already written stay in the stream.
 */
#include "history/export.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <ctime>

#include "history/store.h"

namespace vl::history {

namespace {

constexpr const char* kGamesHeader = "started,mode,seconds,score,strokes,misses,level,outcome\n";
constexpr const char* kLettersHeader = "started,mode,letter,shown,struck,timed,total_ms,pressed\n";

// Formats UTC seconds as ISO 8601 in UTC, so 0 becomes 1970-01-01T00:00:00Z whatever the local
// zone.
std::string iso(std::int64_t utc) {
    const std::time_t t = static_cast<std::time_t>(utc);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char b[32];
    std::strftime(b, sizeof b, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return b;
}

// Milliseconds are all a game's length holds: at most three decimals, none when whole.
std::string seconds(double s) {
    // %.3f always writes a point, so the trimming stops at it: 12.500 becomes 12.5 and 30.000
    // becomes 30.
    char b[48];
    std::snprintf(b, sizeof b, "%.3f", s);
    std::string r = b;
    while (r.back() == '0') r.pop_back();
    if (r.back() == '.') r.pop_back();
    return r;
}

// A NULL column reads as an empty field; in the letters query, the pressed column is NULL for a
// letter with no wrong keys.
std::string col(sqlite3_stmt* s, int i) {
    const auto* t = sqlite3_column_text(s, i);
    return t ? reinterpret_cast<const char*>(t) : "";
}

}  // namespace

bool exportCsv(const std::string& path, bool letters, std::FILE* out, std::string& problem) {
    // The header goes out before any check, so even an empty history yields it.
    std::fputs(letters ? kLettersHeader : kGamesHeader, out);
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return true;  // nothing recorded yet

    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_busy_timeout(db, Store::kBusyMs);
    sqlite3_stmt* s = nullptr;
    int version = 0;
    if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &s, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(s);
        if (rc == SQLITE_ROW) version = sqlite3_column_int(s, 0), rc = SQLITE_OK;
    }
    sqlite3_finalize(s);
    s = nullptr;
    if (rc == SQLITE_OK && version == 0) {  // made, never written to
        sqlite3_close(db);
        return true;
    }
    // For letters, the last column joins that letter's wrong keys, in key order, as pressed=count
    // pairs split by ';': b struck twice and d once give b=2;d=1.
    const char* sql = letters
        ? "SELECT g.started, g.mode, l.letter, l.shown, l.struck, l.timed, l.total_ms,"
          " (SELECT group_concat(pressed || '=' || count, ';') FROM"
          "  (SELECT pressed, count FROM confusions c WHERE c.game = l.game AND c.letter = l.letter ORDER BY pressed))"
          " FROM games g JOIN letters l ON l.game = g.id ORDER BY g.started, g.id, l.letter"
        : "SELECT started, mode, seconds, score, strokes, misses, level, outcome FROM games ORDER BY started, id";
    if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    while (rc == SQLITE_OK && (rc = sqlite3_step(s)) == SQLITE_ROW) {
        const std::string row = letters
            ? iso(sqlite3_column_int64(s, 0)) + "," + col(s, 1) + "," + col(s, 2) + "," + col(s, 3) + "," + col(s, 4) +
                  "," + col(s, 5) + "," + col(s, 6) + "," + col(s, 7)
            : iso(sqlite3_column_int64(s, 0)) + "," + col(s, 1) + "," + seconds(sqlite3_column_double(s, 2)) + "," +
                  col(s, 3) + "," + col(s, 4) + "," + col(s, 5) + "," + col(s, 6) + "," + col(s, 7);
        std::fputs((row + "\n").c_str(), out);
        // Reset to OK so the loop condition steps again; the loop ends on SQLITE_DONE, which is
        // turned into success below, or on an error.
        rc = SQLITE_OK;
    }
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
    if (rc != SQLITE_OK) problem = "the history " + path + " cannot be read: " + sqlite3_errmsg(db);
    sqlite3_finalize(s);
    sqlite3_close(db);
    return rc == SQLITE_OK;
}

}  // namespace vl::history
