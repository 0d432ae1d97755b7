/*
 * Tests the game-history store against a real SQLite file in a temporary folder. Each test builds
 * a Store with a callback that collects its lines, adds games made by sprint, then reads the file
 * back through a separate connection. Failure cases check three things: what add returns, how many
 * lines were said, and that the file on disk stays whole. Cases needing their own user or
 * file-size limit run in a forked child whose exit code carries the verdict.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "history/store.h"
#include "support/harness.h"

using vl::history::Game;
using vl::history::Store;
using vl::test::TempDir;

namespace {

// Stroke count is score/50, so sprint(500) gives 10. After two such games the totals read A 4,4,4
// with 1400 ms, and T 2,2,0 with one R confusion per game.
Game sprint(std::int64_t score) {
    Game g;
    g.started = 1'800'000'000;
    g.mode = "sprint";
    g.seconds = 60;
    g.score = score;
    g.strokes = static_cast<int>(score / 50);
    g.misses = 1;
    g.outcome = "over";
    g.letters['A'] = {2, 2, 2, 700, {}};
    g.letters['T'] = {1, 1, 0, 0, {{'R', 1}}};
    return g;
}

// A connection of the test's own, as another program would have.
struct Db {
    // The test's own handle lets reads and locks come from outside the Store. The open's result is
    // unchecked, so a failure shows up later as "error:" text from query.
    explicit Db(const std::string& path) { sqlite3_open(path.c_str(), &db); }
    ~Db() { sqlite3_close(db); }
    // ASSERT_EQ here leaves only exec, not the calling test, though the failure is still recorded.
    void exec(const std::string& sql) { ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql; }
    // The first column of each row, joined by ",".
    std::string query(const std::string& sql) {
        sqlite3_stmt* s = nullptr;
        // A prepare failure comes back as text, so a test can compare a missing table to an
        // expected "error: ..." string.
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) return "error: " + std::string(sqlite3_errmsg(db));
        std::string out;
        while (sqlite3_step(s) == SQLITE_ROW) {
            if (!out.empty()) out += ",";
            const auto* t = sqlite3_column_text(s, 0);
            // SQL NULL becomes the word NULL, so it can't be mistaken for an empty result.
            out += t ? reinterpret_cast<const char*>(t) : "NULL";
        }
        sqlite3_finalize(s);
        return out;
    }
    sqlite3* db = nullptr;
};

struct Said {
    std::vector<std::string> lines;
    // The callback holds a pointer to this Said, so the Said must outlive any Store given it.
    Store::Say say() {
        return [this](const std::string& l) { lines.push_back(l); };
    }
};

// Runs f in a child process (its limits and user are its own); its result is the exit status.
int inChild(const std::function<int()>& f) {
    const pid_t pid = fork();
    // _exit skips the child's copy of the test framework's exit handling, so only f's result
    // leaves the child.
    if (pid == 0) _exit(f());
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal maps to 100 plus the signal number, which keeps it apart from the
    // small codes the lambdas return.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

}  // namespace

TEST(HistoryStore, AGameGoesInWithItsLettersWrongKeysAndTheRunningTotals) {
    TempDir dir;
    const std::string path = dir.file("sub/history.sqlite");  // its folder is made on first use
    Said said;
    {
        Store store(path, said.say());
        EXPECT_FALSE(dir.exists("sub"));  // nothing before the first game
        ASSERT_TRUE(store.add(sprint(500)));
        ASSERT_TRUE(store.add(sprint(1000)));
    }
    EXPECT_TRUE(said.lines.empty());
    Db db(path);
    EXPECT_EQ(db.query("PRAGMA user_version"), "1");
    EXPECT_EQ(db.query("PRAGMA journal_mode"), "wal");
    // seconds reads back as 60.0, so the column holds a real number.
    EXPECT_EQ(db.query("SELECT group_concat(score || ' ' || mode || ' ' || outcome || ' ' || seconds, ';') FROM games"),
              "500 sprint over 60.0;1000 sprint over 60.0");
    // Two games with two letters each give four rows.
    EXPECT_EQ(db.query("SELECT count(*) FROM letters"), "4");
    EXPECT_EQ(db.query("SELECT letter || shown || struck || timed || '/' || total_ms FROM letter_totals ORDER BY letter"),
              "A444/1400,T220/0");
    EXPECT_EQ(db.query("SELECT letter || pressed || count FROM confusion_totals"), "TR2");
    EXPECT_EQ(db.query("SELECT count(*) FROM confusions WHERE game = 2"), "1");
}

TEST(HistoryStore, ADatabaseOfVersionZeroIsBroughtUpAndKeepsWhatItHeld) {
    TempDir dir;
    const std::string path = dir.file("history.sqlite");
    {
        Db old(path);
        old.exec("CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('mine'); PRAGMA user_version = 0");
    }
    Said said;
    Store store(path, said.say());
    ASSERT_TRUE(store.add(sprint(50)));
    Db db(path);
    EXPECT_EQ(db.query("PRAGMA user_version"), "1");
    EXPECT_EQ(db.query("SELECT text FROM notes"), "mine");
    EXPECT_EQ(db.query("SELECT score FROM games"), "50");
    EXPECT_TRUE(said.lines.empty());
}

TEST(HistoryStore, ADatabaseFromANewerGameIsLeftAloneWithOneLine) {
    TempDir dir;
    const std::string path = dir.file("history.sqlite");
    { Db(path).exec("PRAGMA user_version = 7"); }
    Said said;
    Store store(path, said.say());
    // Both adds fail, yet exactly one line is expected below, so the warning is said once per
    // Store.
    EXPECT_FALSE(store.add(sprint(50)));
    EXPECT_FALSE(store.add(sprint(100)));
    ASSERT_EQ(said.lines.size(), 1u);
    EXPECT_NE(said.lines[0].find("newer"), std::string::npos) << said.lines[0];
    // An empty sqlite_master shows the store created nothing in the newer file.
    EXPECT_EQ(Db(path).query("SELECT count(*) FROM sqlite_master"), "0");
}

TEST(HistoryStore, ADamagedFileIsSetAsideUnchangedAndANewOneStarted) {
    TempDir dir;
    const std::string garbage(5000, '\x5a');
    dir.write("history.sqlite", garbage);
    Said said;
    Store store(dir.file("history.sqlite"), said.say());
    ASSERT_TRUE(store.add(sprint(50)));
    ASSERT_EQ(said.lines.size(), 1u);
    const std::string& line = said.lines[0];
    EXPECT_NE(line.find("damaged"), std::string::npos) << line;
    // The aside name starts with the original path plus ".damaged-"; the rest of the name is not
    // checked.
    const auto at = line.find(dir.file("history.sqlite.damaged-"));
    ASSERT_NE(at, std::string::npos) << line;
    // The path runs up to the next comma. With no comma, find gives npos and substr takes the rest
    // of the line.
    const std::string aside = line.substr(at, line.find(',', at) - at);
    // read wants a name relative to the folder, so the folder path and its separator are cut off.
    EXPECT_EQ(dir.read(aside.substr(dir.path().size() + 1)), garbage);
    EXPECT_EQ(Db(dir.file("history.sqlite")).query("SELECT score FROM games"), "50");
}

TEST(HistoryStore, ALockedDatabaseLosesThatGameWithOneLineAndTheNextGameGoesIn) {
    TempDir dir;
    const std::string path = dir.file("history.sqlite");
    Said said;
    Store store(path, said.say(), 50);
    ASSERT_TRUE(store.add(sprint(50)));
    {
        Db other(path);
        other.exec("BEGIN EXCLUSIVE");
        // Two adds fail while the exclusive lock is held, but only one line is said.
        EXPECT_FALSE(store.add(sprint(100)));
        EXPECT_FALSE(store.add(sprint(150)));
        other.exec("COMMIT");
    }
    ASSERT_EQ(said.lines.size(), 1u);
    EXPECT_NE(said.lines[0].find("another program holds it"), std::string::npos) << said.lines[0];
    ASSERT_TRUE(store.add(sprint(200)));
    EXPECT_EQ(Db(path).query("SELECT score FROM games"), "50,200");
    // 4 struck A's means two games of 2 each (scores 50 and 200), so nothing of the lost games got
    // in.
    EXPECT_EQ(Db(path).query("SELECT struck FROM letter_totals WHERE letter = 'A'"), "4");
}

TEST(HistoryStore, AReadOnlyDatabaseOrFolderRecordsNothingAndSaysSo) {
    // As a player without the rights to write there: root writes anywhere, so the child
    // gives its rights up first.
    for (const bool folder : {false, true}) {
        SCOPED_TRACE(folder);
        TempDir dir;
        const std::string path = dir.file(folder ? "ro/history.sqlite" : "history.sqlite");
        if (folder) {
            ASSERT_EQ(mkdir(dir.file("ro").c_str(), 0555), 0);
        } else {
            // In the file case the database is first made with the game of 50 and no callback,
            // then made read-only.
            Store(path, nullptr).add(sprint(50));
            chmod(path.c_str(), 0444);
        }
        // The child, once unprivileged, must still be able to enter the folder.
        chmod(dir.path().c_str(), 0755);
        const int status = inChild([&] {
            // A failed drop to id 65534 gives exit code 10.
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 10;
            Said said;
            Store store(path, said.say(), 50);
            const bool added = store.add(sprint(100));
            // 1 means the game went in; 0 means exactly one line naming the path; 2 means anything
            // else.
            return added ? 1 : said.lines.size() == 1 && said.lines[0].find(path) != std::string::npos ? 0 : 2;
        });
        EXPECT_EQ(status, 0);
        // The folder case never got tables; the file case still holds only the game of 50.
        EXPECT_EQ(Db(path).query("SELECT group_concat(score) FROM games"), folder ? "error: no such table: games" : "50");
    }
}

TEST(HistoryStore, AFullDiskLosesThatGameAndLeavesTheDatabaseWhole) {
    TempDir dir;
    const std::string path = dir.file("history.sqlite");
    {
        Store store(path, nullptr);
        ASSERT_TRUE(store.add(sprint(50)));
    }
    const int status = inChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);  // as the game does: a write past the limit just fails
        const rlimit limit{4096, 4096};  // less than the file already holds
        setrlimit(RLIMIT_FSIZE, &limit);
        Said said;
        Store store(path, said.say(), 50);
        Game big = sprint(100);
        // 26 by 26 presses add 676 confusion entries, needing far more room than the limit leaves.
        for (char c = 'A'; c <= 'Z'; ++c)
            for (char p = 'A'; p <= 'Z'; ++p) big.letters[c].pressed[p] = 1;
        const bool added = store.add(big);
        return added ? 1 : said.lines.size() == 1 ? 0 : 2;
    });
    EXPECT_EQ(status, 0);
    Db db(path);
    EXPECT_EQ(db.query("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(db.query("SELECT group_concat(score) FROM games"), "50");
    // Only the first game's T-to-R total remains; none of the big game's confusions were kept.
    EXPECT_EQ(db.query("SELECT count(*) FROM confusion_totals"), "1");
}

TEST(HistoryStore, TwoCopiesWritingAtOnceBothRecordEveryGame) {
    TempDir dir;
    const std::string path = dir.file("history.sqlite");
    // Both first open the new file at the same moment: the second to switch it to WAL was
    // told "busy" at once (a game lost about one time in ten).
    std::latch start(2);
    auto play = [&](std::int64_t base) {
        Store store(path, nullptr);
        // Holding both threads here makes their first adds collide on the fresh file.
        start.arrive_and_wait();
        // Bases 0 and 1000 give scores 0..39 and 1000..1039, so the distinct count below can reach
        // 80.
        for (int i = 0; i < 40; ++i) EXPECT_TRUE(store.add(sprint(base + i))) << "game " << i;
    };
    std::thread a(play, 0), b(play, 1000);
    a.join();
    b.join();
    Db db(path);
    EXPECT_EQ(db.query("SELECT count(*) FROM games"), "80");
    EXPECT_EQ(db.query("SELECT count(DISTINCT score) FROM games"), "80");
    // 80 games times 2 struck A's gives 160; one T-R confusion per game gives 80.
    EXPECT_EQ(db.query("SELECT struck FROM letter_totals WHERE letter = 'A'"), "160");
    EXPECT_EQ(db.query("SELECT count FROM confusion_totals"), "80");
}
