// A play history as ten years of heavy daily play leave it, written in one transaction:
// `games` games spread evenly over ten years up to `end`, each with its 26 letters and three
// confused pairs, and the running totals the game keeps beside them.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <random>
#include <string>

#include "history/schema.h"

namespace vl::bench {

// Builds the whole history inside one BEGIN…COMMIT so the many inserts share one write. `ok`
// threads through every step, so the first failure stops the loops and skips COMMIT, while the
// statements are still finalized and the database closed.
inline bool makeHistory(const std::string& path, int games, std::int64_t end) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return false;
    auto exec = [&](const std::string& sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK; };
    bool ok = exec("PRAGMA journal_mode = WAL") && exec(history::schemaSql()) &&
              exec("PRAGMA user_version = " + std::to_string(history::kSchemaVersion)) && exec("BEGIN");
    sqlite3_stmt *game = nullptr, *letter = nullptr, *confusion = nullptr;
    // Each statement is prepared once and reused for every row, with a reset after each step.
    sqlite3_prepare_v2(db, "INSERT INTO games (started, mode, seconds, score, strokes, misses, level, outcome) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?)", -1, &game, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO letters VALUES (?, ?, ?, ?, ?, ?)", -1, &letter, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO confusions VALUES (?, ?, ?, ?)", -1, &confusion, nullptr);
    // A fixed seed, so every run writes the same history.
    std::mt19937 rng(2026);
    // "sprint" is listed twice, so about two games in five are sprints.
    const char* modes[] = {"lanes", "sprint", "sprint", "battle", "training"};
    const std::int64_t span = 3650LL * 86400, start = end - span;
    std::int64_t shown[26] = {}, struck[26] = {}, totalMs[26] = {};
    for (int g = 0; ok && g < games; ++g) {
        // Multiplying before dividing keeps the spacing even. For example, 1000 games put game 500
        // at end minus 157,680,000 s, and the last game falls just before `end`.
        const std::int64_t started = start + span * g / games;
        const char* mode = modes[rng() % 5];
        const int strokes = 60 + int(rng() % 120), misses = int(rng() % 8);
        sqlite3_bind_int64(game, 1, started);
        sqlite3_bind_text(game, 2, mode, -1, SQLITE_STATIC);
        sqlite3_bind_double(game, 3, 60);
        // The score rises by one for every hundred games.
        sqlite3_bind_int64(game, 4, strokes * 50 + g / 100);  // better with the years
        sqlite3_bind_int(game, 5, strokes);
        sqlite3_bind_int(game, 6, misses);
        sqlite3_bind_int(game, 7, 1 + int(rng() % 9));
        sqlite3_bind_text(game, 8, "over", -1, SQLITE_STATIC);
        ok = sqlite3_step(game) == SQLITE_DONE;
        sqlite3_reset(game);
        const std::int64_t id = sqlite3_last_insert_rowid(db);
        for (int l = 0; ok && l < 26; ++l) {
            const std::string name(1, char('A' + l));
            // `s` is 2 to 9 and `k` is `s` or one less. The time per stroke grows 10 ms per
            // letter: `s`=5, `k`=4 and a draw of 100 give 4·(350+100)=1800 for A.
            const int s = 2 + int(rng() % 8), k = s - int(rng() % 2), ms = k * (350 + int(rng() % 400) + l * 10);
            // These running sums become letter_totals, so the totals match the rows.
            shown[l] += s, struck[l] += k, totalMs[l] += ms;
            sqlite3_bind_int64(letter, 1, id);
            // The string is copied (TRANSIENT) because `name` dies each iteration, whereas the
            // mode literals can stay STATIC.
            sqlite3_bind_text(letter, 2, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(letter, 3, s);
            sqlite3_bind_int(letter, 4, k);
            sqlite3_bind_int(letter, 5, k);
            sqlite3_bind_int(letter, 6, ms);
            ok = sqlite3_step(letter) == SQLITE_DONE;
            sqlite3_reset(letter);
        }
        for (int c = 0; ok && c < 3; ++c) {
            // `pressed` is `on` shifted by 1+c, so it never equals `on`; for example, Z with c=0
            // gives A.
            const std::string on(1, char('A' + rng() % 26)), pressed(1, char('A' + (on[0] - 'A' + 1 + c) % 26));
            sqlite3_bind_int64(confusion, 1, id);
            sqlite3_bind_text(confusion, 2, on.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(confusion, 3, pressed.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(confusion, 4, 1);
            ok = sqlite3_step(confusion) == SQLITE_DONE;
            sqlite3_reset(confusion);
        }
    }
    sqlite3_finalize(game);
    sqlite3_finalize(letter);
    sqlite3_finalize(confusion);
    for (int l = 0; ok && l < 26; ++l)
        ok = exec("INSERT INTO letter_totals VALUES ('" + std::string(1, char('A' + l)) + "', " + std::to_string(shown[l]) +
                  ", " + std::to_string(struck[l]) + ", " + std::to_string(struck[l]) + ", " + std::to_string(totalMs[l]) + ")");
    // Derived from the rows just inserted, inside the same transaction.
    ok = ok && exec("INSERT INTO confusion_totals SELECT letter, pressed, sum(count) FROM confusions GROUP BY letter, pressed");
    // The TRUNCATE checkpoint moves everything into the main database file before the function
    // returns.
    ok = ok && exec("COMMIT") && exec("PRAGMA wal_checkpoint(TRUNCATE)");
    sqlite3_close(db);
    return ok;
}

}  // namespace vl::bench
