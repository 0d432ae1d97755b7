// The statistics: what is read back from the play history, and the screen that shows it,
// on small databases made from the game's own schema.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "history/schema.h"
#include "history/stats.h"
#include "runtime/key_codes.h"
#include "runtime/texts.h"
#include "support/harness.h"

namespace vl::test {
namespace {

using Strings = std::vector<std::string>;
using history::Score;

// A history database as the game makes it, filled row by row.
class HistoryDb {
public:
    explicit HistoryDb(const std::string& path) {
        sqlite3_open(path.c_str(), &db_);
        exec("PRAGMA synchronous = OFF");  // a fixture need not survive a power cut
        exec(history::schemaSql());
        exec("PRAGMA user_version = " + std::to_string(history::kSchemaVersion));
    }
    ~HistoryDb() { sqlite3_close(db_); }
    HistoryDb(const HistoryDb&) = delete;
    HistoryDb& operator=(const HistoryDb&) = delete;

    void exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << (error ? error : "?");
            sqlite3_free(error);
        }
    }
    void game(const std::string& mode, std::int64_t started, std::int64_t score) {
        exec("INSERT INTO games (started, mode, seconds, score, strokes, misses, level, outcome) VALUES (" +
             std::to_string(started) + ", '" + mode + "', 60, " + std::to_string(score) + ", 10, 1, 1, 'over')");
    }
    void letter(const std::string& l, int shown, int struck, int timed, int totalMs) {
        exec("INSERT INTO letter_totals VALUES ('" + l + "', " + std::to_string(shown) + ", " + std::to_string(struck) +
             ", " + std::to_string(timed) + ", " + std::to_string(totalMs) + ")");
    }
    void confusion(const std::string& letter, const std::string& pressed, int count) {
        exec("INSERT INTO confusion_totals VALUES ('" + letter + "', '" + pressed + "', " + std::to_string(count) + ")");
    }

private:
    sqlite3* db_ = nullptr;
};

// The process's time zone for one test, and the old one again afterwards.
class Zone {
public:
    explicit Zone(const char* tz) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~Zone() {
        if (old_) ::setenv("TZ", old_->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> old_;
};

std::int64_t utc(int month, int day, int hour, int minute) {  // 2026
    std::tm tm{};
    tm.tm_year = 126, tm.tm_mon = month - 1, tm.tm_mday = day, tm.tm_hour = hour, tm.tm_min = minute;
    return ::timegm(&tm);
}
std::int64_t utc(int day, int hour) { return utc(12, day, hour, 0); }

const history::ModeScores& mode(const history::Stats& s, const std::string& name) {
    for (const auto& m : s.modes)
        if (m.mode == name) return m;
    throw std::out_of_range(name);
}

std::string dbPath(const TempDir& dir) { return dir.file(history::kFileName); }

TEST(HistoryStats, EachModesGamesComeOldestFirstWithTheBestOfEachLocalDay) {
    // A local day is the player's: the same games fall on other days in Tokyo than in London.
    const struct {
        const char* tz;
        std::vector<Score> dayBest;
    } cases[] = {
        {"UTC0", {{utc(10, 20), 900}, {utc(11, 2), 700}}},  // of equals the first
        {"JST-9", {{utc(10, 10), 500}, {utc(10, 20), 900}}},
        {"PST8", {{utc(10, 20), 900}}},  // all four on the 10th
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tz);
        Zone zone(c.tz);
        TempDir dir;
        {
            HistoryDb db(dbPath(dir));
            db.game("sprint", utc(11, 3), 700);  // recorded out of order: two copies of the game at once
            db.game("sprint", utc(10, 10), 500);
            db.game("sprint", utc(10, 20), 900);
            db.game("sprint", utc(11, 2), 700);
            db.game("lanes", utc(12, 9), 30000);
        }
        const history::Stats s = history::readStats(dbPath(dir));
        EXPECT_EQ(s.error, "");
        Strings order;
        for (const auto& m : s.modes) order.push_back(m.mode);
        EXPECT_EQ(order, (Strings{"lanes", "sprint", "battle", "training"}));
        EXPECT_EQ(mode(s, "sprint").games,
                  (std::vector<Score>{{utc(10, 10), 500}, {utc(10, 20), 900}, {utc(11, 2), 700}, {utc(11, 3), 700}}));
        EXPECT_EQ(mode(s, "sprint").dayBest, c.dayBest);
        EXPECT_EQ(mode(s, "lanes").dayBest, (std::vector<Score>{{utc(12, 9), 30000}}));
        EXPECT_TRUE(mode(s, "battle").games.empty());
        EXPECT_TRUE(mode(s, "battle").dayBest.empty());
    }
}

TEST(HistoryStats, ADayWhenTheClocksChangeIsTwentyThreeOrTwentyFiveHoursLong) {
    // Berlin: 29 March 2026 runs from 23:00 to 22:00 UTC, 25 October from 22:00 to 23:00.
    const std::int64_t morning = utc(3, 28, 10, 0), a = utc(3, 28, 22, 30), b = utc(3, 29, 21, 30),
                       c = utc(3, 29, 22, 30), d = utc(10, 24, 22, 30), e = utc(10, 25, 22, 30);
    const struct {
        const char* tz;
        std::vector<Score> dayBest;
    } cases[] = {
        {"CET-1CEST,M3.5.0,M10.5.0/3", {{morning, 9}, {b, 2}, {c, 3}, {e, 5}}},
        {"UTC0", {{morning, 9}, {c, 3}, {d, 4}, {e, 5}}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.tz);
        Zone zone(k.tz);
        TempDir dir;
        {
            HistoryDb db(dbPath(dir));
            for (auto [t, score] : {std::pair{morning, 9}, {a, 1}, {b, 2}, {c, 3}, {d, 4}, {e, 5}}) db.game("battle", t, score);
        }
        EXPECT_EQ(mode(history::readStats(dbPath(dir)), "battle").dayBest, k.dayBest);
    }
}

TEST(HistoryStats, LettersAndTheMostConfusedPairsComeFromTheTotals) {
    TempDir dir;
    {
        HistoryDb db(dbPath(dir));
        db.letter("Q", 4, 0, 0, 0);
        db.letter("A", 10, 9, 8, 4000);  // a strike without both times is struck but not timed
        for (auto [letter, pressed, count] : {std::tuple{"T", "R", 12}, {"E", "W", 3}, {"A", "S", 12}, {"M", "N", 5},
                                              {"I", "O", 1}, {"B", "V", 3}, {"P", "O", 2}})
            db.confusion(letter, pressed, count);
    }
    const history::Stats s = history::readStats(dbPath(dir));
    ASSERT_EQ(s.letters.size(), 2u);
    EXPECT_EQ(s.letters[0].letter, "A");
    EXPECT_DOUBLE_EQ(s.letters[0].meanMs(), 500);
    EXPECT_DOUBLE_EQ(s.letters[0].accuracy(), 0.9);
    EXPECT_EQ(s.letters[1].letter, "Q");
    EXPECT_EQ(s.letters[1].meanMs(), -1);
    EXPECT_EQ(s.letters[1].accuracy(), 0);
    Strings pairs;
    for (const auto& c : s.confusions) pairs.push_back(c.pressed + " for " + c.letter + " " + std::to_string(c.count));
    EXPECT_EQ(pairs, (Strings{"S for A 12", "R for T 12", "N for M 5", "V for B 3", "W for E 3"}));
}

TEST(HistoryStats, AFileThatIsNoHistoryReadsAsAnEmptyOneWithTheReason) {
    // Nothing recorded yet is no fault; anything else says why, and the screen still opens.
    const struct {
        const char* name;
        const char* bytes;  // nullptr: no file
        bool error;
    } cases[] = {
        {"missing", nullptr, false},
        {"garbage", "this is not a database, only some text that is long enough to be read", true},
        {"empty file", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (c.bytes) dir.write(history::kFileName, c.bytes);
        const history::Stats s = history::readStats(dbPath(dir));
        EXPECT_EQ(!s.error.empty(), c.error) << s.error;
        EXPECT_EQ(s.modes.size(), 4u);
        for (const auto& m : s.modes) EXPECT_TRUE(m.games.empty());
        EXPECT_TRUE(s.letters.empty());
        if (c.bytes) {
            EXPECT_EQ(dir.read(history::kFileName), c.bytes) << "a read never writes";
        }
    }
}

TEST(HistoryStats, AReadSeesWhatWasCommittedWhileAnotherCopyOfTheGameWrites) {
    // The recording game keeps its database in WAL mode: a read neither waits for nor sees
    // a game still being written.
    TempDir dir;
    HistoryDb db(dbPath(dir));
    db.exec("PRAGMA journal_mode = WAL");
    db.game("training", utc(1, 8), 40);
    db.exec("BEGIN IMMEDIATE");
    db.game("training", utc(1, 9), 50);
    const history::Stats s = history::readStats(dbPath(dir));
    EXPECT_EQ(s.error, "");
    EXPECT_EQ(mode(s, "training").games, (std::vector<Score>{{utc(1, 8), 40}}));
    db.exec("COMMIT");
    EXPECT_EQ(mode(history::readStats(dbPath(dir)), "training").games.size(), 2u);
}

// The screen.

std::string marked(Harness& h, std::string_view screen) {
    const Screen& s = h.screen(screen);
    return s.mark() < 0 ? "" : s.control(s.mark()).name();
}

TEST(StatisticsScreen, OpensFromTheScoreScreenByKeyboardAndEscapeGoesBack) {
    // "STATISTICS" is the score screen's one entry; the statistics close back to the scores.
    Harness h;
    h.start("yscore");
    h.key(key::tab);
    EXPECT_EQ(marked(h, "yscore"), "Label6");
    EXPECT_EQ(h.caption("yscore", "Label6"), "STATISTICS");
    h.key(key::enter);
    EXPECT_EQ(h.openNames(), Strings{"stats"});
    h.drag("stats", "Label5");
    EXPECT_EQ(h.host.logged("move "), Strings{"move stats"});
    h.key(key::escape);
    EXPECT_EQ(h.openNames(), Strings{"yscore"});
    h.click("yscore", "Label6");
    h.click("stats", "close");
    EXPECT_EQ(h.openNames(), Strings{"yscore"});
}

const char* const kSums[] = {"sum1", "sum2", "sum3", "sum4"};

Strings sums(Harness& h) {
    Strings out;
    for (const char* s : kSums) out.push_back(h.caption("stats", s));
    return out;
}

TEST(StatisticsScreen, ShowsTheLastFiguresAtOnceAndTheNewOnesWhenTheReadAnswers) {
    Zone zone("UTC0");
    Harness h;
    h.host.holdReads = true;
    auto db = std::make_unique<HistoryDb>(dbPath(h.dir));
    db->game("sprint", utc(10, 10), 500);
    db->game("sprint", utc(10, 20), 900);
    db->game("sprint", utc(11, 2), 700);
    const std::string reading = "読み込み中…", none = "まだゲームがありません";

    h.start("stats");
    EXPECT_EQ(sums(h), Strings(4, reading));
    EXPECT_TRUE(h.c("stats", "chart2").chart().series.empty());
    h.host.answerReads();
    EXPECT_EQ(sums(h), (Strings{none, "ゲーム数 3  最高 900  最後 700", none, none}));
    const ChartData& chart = h.c("stats", "chart2").chart();
    ASSERT_EQ(chart.series.size(), 2u);
    EXPECT_FALSE(chart.series[0].joined);  // every game a dot
    EXPECT_EQ(chart.series[0].points.size(), 3u);
    EXPECT_TRUE(chart.series[1].joined);  // the days' bests a line
    ASSERT_EQ(chart.series[1].points.size(), 2u);
    EXPECT_EQ(chart.series[1].points[0].x, double(utc(10, 20)));
    EXPECT_EQ(chart.series[1].points[0].y, 900);
    // What a screen reader reads for the chart.
    EXPECT_EQ(h.caption("stats", "chart2"),
              "ZEVORUVI TYPE: ゲーム数 3  最高 900  最後 700。日ごとの最高: 2026-12-10 900, 2026-12-11 700");
    EXPECT_EQ(h.caption("stats", "chart1"), "VRLN'S1 SYSTEM: " + none);

    // The next opening shows what the last read gave until its own read answers.
    h.key(key::escape);
    db->game("sprint", utc(12, 1), 1000);
    h.click("yscore", "Label6");
    EXPECT_EQ(h.caption("stats", "sum2"), "ゲーム数 3  最高 900  最後 700");
    h.host.answerReads();  // the score screen's reads and this one's
    EXPECT_EQ(h.caption("stats", "sum2"), "ゲーム数 4  最高 1000  最後 1000");

    // An answer that comes after its screen closed is kept for the next opening.
    h.key(key::escape);
    db->game("sprint", utc(12, 2), 100);
    h.click("yscore", "Label6");
    h.key(key::escape);
    h.host.answerReads();
    EXPECT_EQ(h.openNames(), Strings{"yscore"});
    db.reset();
    h.click("yscore", "Label6");
    EXPECT_EQ(h.caption("stats", "sum2"), "ゲーム数 5  最高 1000  最後 100");
}

TEST(StatisticsScreen, AnEmptyHistoryShowsNoGamesAGreyKeyboardAndNoConfusions) {
    Harness h;
    h.start("stats");
    EXPECT_EQ(sums(h), Strings(4, "まだゲームがありません"));
    for (const char* c : {"chart1", "chart2", "chart3", "chart4"})
        for (const ChartSeries& s : h.c("stats", c).chart().series) EXPECT_TRUE(s.points.empty());
    const ChartData& keys = h.c("stats", "keys").chart();
    EXPECT_EQ(keys.cells.size(), 2u * 26);
    for (const ChartCell& cell : keys.cells) EXPECT_EQ(cell.back, 0xC0C0C0u) << cell.text;
    EXPECT_EQ(h.caption("stats", "keys"), "キーの速さと正確さ: まだありません");
    EXPECT_EQ(h.caption("stats", "conf"), "まだありません");
}

TEST(StatisticsScreen, TheKeyboardColoursEachLetterBySpeedAndAccuracyAndSaysSo) {
    // The key's face: green for the player's fastest letter, red for the slowest. The bar
    // at its foot: green when every one was struck, red at four in five or fewer.
    Harness h;
    {
        HistoryDb db(dbPath(h.dir));
        db.letter("A", 10, 10, 10, 3000);
        db.letter("D", 10, 9, 9, 5400);
        db.letter("S", 10, 8, 8, 7200);
        db.letter("P", 5, 0, 0, 0);  // shown, never struck
        db.confusion("T", "R", 12);
        db.confusion("A", "S", 2);
    }
    h.start("stats");
    const ChartData& keys = h.c("stats", "keys").chart();
    auto face = [&](const std::string& k) {
        for (std::size_t i = 0; i < keys.cells.size(); i += 2)
            if (keys.cells[i].text == k) return std::pair{keys.cells[i].back, keys.cells[i + 1].back};
        ADD_FAILURE() << "no key " << k;
        return std::pair{Color{}, Color{}};
    };
    const Color green = 0x30B040, yellow = 0xE8D020, red = 0xE03020, grey = 0xC0C0C0;
    EXPECT_EQ(face("A"), std::pair(green, green));
    EXPECT_EQ(face("D"), std::pair(yellow, yellow));
    EXPECT_EQ(face("S"), std::pair(red, red));
    EXPECT_EQ(face("P"), std::pair(grey, red));
    EXPECT_EQ(face("Z"), std::pair(grey, grey));
    // Q W E R T Y U I O P over A S D ..., each row to the right of the one above.
    EXPECT_LT(keys.cells[0].at.left, keys.cells[20].at.left);
    EXPECT_LT(keys.cells[0].at.top, keys.cells[20].at.top);
    EXPECT_EQ(keys.cells[0].text, "Q");
    EXPECT_EQ(keys.cells[20].text, "A");

    EXPECT_EQ(h.caption("stats", "keys"),
              "キーの速さと正確さ: A 300 ミリ秒 100%, D 600 ミリ秒 90%, P - ミリ秒 0%, S 900 ミリ秒 80%");
    EXPECT_EQ(h.caption("stats", "conf"), "T のかわりに R (12 回)\nA のかわりに S (2 回)");
}

// English texts come from the catalogue the build puts beside the program.
bool hasJapanese(const std::string& s) {
    for (unsigned char b : s)
        if (b >= 0xE3 && b <= 0xE9) return true;  // lead bytes of kana and kanji
    return false;
}

TEST(StatisticsScreen, InEnglishEverythingItShowsAndSaysIsEnglish) {
    Zone zone("UTC0");
    useTexts(textsFor({"en_US.UTF-8"}, catalogueFolders(VL_PROGRAM_DIR)));
    Harness h;
    {
        HistoryDb db(dbPath(h.dir));
        db.game("lanes", utc(3, 12), 30000);
        db.letter("R", 3, 3, 3, 900);
        db.confusion("T", "R", 12);
    }
    h.start("stats");
    EXPECT_EQ(h.caption("stats", "sum1"), "Games 1  best 30000  last 30000");
    EXPECT_EQ(h.caption("stats", "chart1"), "VRLN'S1 SYSTEM: Games 1  best 30000  last 30000. Best of each day: 2026-12-03 30000");
    EXPECT_EQ(h.caption("stats", "conf"), "R pressed for T (12 times)");
    EXPECT_EQ(h.caption("stats", "keys"), "Speed and accuracy of each key: R 300 ms 100%");
    for (const Control& c : h.screen("stats").controls()) EXPECT_FALSE(hasJapanese(c.caption())) << c.name();
    useTexts({});
}

}  // namespace
}  // namespace vl::test
