// The host's history writer: games reach the database beside the program in order, off the
// caller's thread, and the program's end waits for a database that does not answer only a
// bounded time, never for the thread stuck on it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QTemporaryDir>
#include <chrono>
#include <string>

#include "history/store.h"
#include "qt/history_writer.h"

using vl::qt::HistoryWriter;

namespace {

vl::history::Game game(int score) {
    vl::history::Game g;
    g.started = 1'800'000'000 + score;
    g.mode = "lanes";
    g.score = score;
    g.outcome = "over";
    g.letters['Q'] = {1, 1, 1, 300, {{'W', 1}}};
    return g;
}

// Start time and score both follow the score, so each game built here is distinct and the order
// read back can be checked by score alone.
std::string scores(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* s = nullptr;
    std::string out;
    // Scores come back in row-id order, joined by commas, e.g. "100,200,300"; if the statement
    // cannot be prepared (no games table yet) the result is the empty string.
    if (sqlite3_prepare_v2(db, "SELECT score FROM games ORDER BY id", -1, &s, nullptr) == SQLITE_OK)
        while (sqlite3_step(s) == SQLITE_ROW) out += (out.empty() ? "" : ",") + std::to_string(sqlite3_column_int(s, 0));
    sqlite3_finalize(s);
    sqlite3_close(db);
    return out;
}

}  // namespace

TEST(HistoryWriter, GamesGoInOrderIntoTheHistoryBesideTheProgram) {
    QTemporaryDir dir;
    const std::string program = dir.path().toStdString();
    {
        HistoryWriter writer(program, program + "/data");
        for (int score : {100, 200, 300}) writer.record(game(score));
        // finish must report every queued game written within ten seconds; the block then ends the
        // writer before the file is read.
        ASSERT_TRUE(writer.finish(std::chrono::seconds(10)));
    }
    EXPECT_EQ(scores(program + "/history.sqlite"), "100,200,300");
}

TEST(HistoryWriter, TheEndWaitsForADatabaseThatDoesNotAnswerOnlyABoundedTime) {
    QTemporaryDir dir;
    const std::string program = dir.path().toStdString(), path = program + "/history.sqlite";
    // Game 1 is written first so the history file and its tables already exist before the lock is
    // taken.
    vl::history::Store(path, nullptr).add(game(1));
    sqlite3* other = nullptr;
    sqlite3_open(path.c_str(), &other);
    // An exclusive transaction on a second connection keeps the writer's connection from writing
    // until COMMIT.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    testing::internal::CaptureStderr();
    const auto t0 = std::chrono::steady_clock::now();
    {
        HistoryWriter writer(program, "");
        writer.record(game(2));
    }
    const auto took = std::chrono::steady_clock::now() - t0;
    const std::string said = testing::internal::GetCapturedStderr();
    // The end may come up to 100 ms early and at most one second late against exitWait.
    EXPECT_GE(took, HistoryWriter::exitWait - std::chrono::milliseconds(100));
    EXPECT_LT(took, HistoryWriter::exitWait + std::chrono::seconds(1));
    EXPECT_EQ(said, "vorlane2: 1 game(s) not recorded in the history: the disk did not answer\n");
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
}
