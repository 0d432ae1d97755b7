/*
 * Keeps the play history's SQLite file for the game. Nothing is opened until add, which opens or
 * creates the file, switches it to WAL and migrates it step by step up to kSchemaVersion. It then
 * writes one game, its letter and wrong-key rows and the running totals in one transaction. The
 * connection stays open between games and is closed after a failed write, so the next add starts
 * afresh. A corrupt file, or one that is not a database, is renamed aside and a new one made;
 * every problem goes through problem, which drops a line equal to the last one said.
 */
#include "history/store.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <thread>

#include "history/schema.h"

namespace vl::history {

namespace {

// Step k brings a database of user_version k to k + 1.
const char* migration(int from) {
    // Only step 0 exists, and it makes the whole schema, since kSchemaVersion is 1; the migration
    // loop asks only for versions below it.
    switch (from) {
    case 0: return schemaSql();
    default: return nullptr;
    }
}

bool damaged(int code) {
    // Extended result codes keep the primary code in their low byte, so the mask lets an extended
    // corrupt code count as damage.
    code &= 0xff;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

std::string why(int code) {
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return "another program holds it";
    case SQLITE_READONLY: return "it cannot be written";
    case SQLITE_FULL: return "the disk is full";
    case SQLITE_CANTOPEN: return "it cannot be opened";
    case SQLITE_IOERR: return "the disk failed";
    case SQLITE_PERM: return "permission denied";
    default: return sqlite3_errstr(code);
    }
}

bool exists(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0;
}

class Statement {
public:
    // A failed prepare is kept in rc; run then returns it without stepping, so a chain of binds
    // ending in run reports the failure at run.
    Statement(sqlite3* db, const char* sql) { rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
    ~Statement() { sqlite3_finalize(s); }
    Statement& text(int i, const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite copy the text, so the bound string may be a temporary.
        sqlite3_bind_text(s, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& num(int i, std::int64_t v) {
        sqlite3_bind_int64(s, i, v);
        return *this;
    }
    Statement& real(int i, double v) {
        sqlite3_bind_double(s, i, v);
        return *this;
    }
    // Runs it once and makes it ready for the next values.
    int run() {
        if (rc != SQLITE_OK) return rc;
        const int r = sqlite3_step(s);
        // Reset keeps the bindings, and each loop in write rebinds every parameter before the next
        // run.
        sqlite3_reset(s);
        return r == SQLITE_DONE || r == SQLITE_ROW ? SQLITE_OK : r;
    }
    sqlite3_stmt* s = nullptr;
    int rc;
};

}  // namespace

Store::Store(std::string path, Say say, int busyMs) : path_(std::move(path)), say_(std::move(say)), busyMs_(busyMs) {}

Store::~Store() { close(); }

void Store::close() {
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

void Store::problem(const std::string& line) {
    if (line == lastSaid_) return;  // once, not once a game
    lastSaid_ = line;
    if (say_) say_(line);
}

bool Store::open() {
    // Once open, the connection is reused for every later game.
    if (db_) return true;
    std::error_code ec;
    // Makes the score folder if needed; a failure here is left to the open below, which then
    // reports it.
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ec);
    // Two copies opening a new file at once: the one that is not first to switch it to WAL
    // is told "busy" at once, with no wait for the other (SQLite's busy handler is not called
    // there). Tried again, within the same time as any wait for the other copy.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(busyMs_);
    int rc = openOnce();
    // The mask also catches the extended busy codes. The half-open handle is closed before each
    // new try because openOnce opens db_ afresh.
    while ((rc & 0xff) == SQLITE_BUSY && std::chrono::steady_clock::now() < until) {
        close();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        rc = openOnce();
    }
    if (rc == SQLITE_OK) return true;
    if (rc == kNewer) return false;
    close();
    // A damaged file is set aside and opening starts again on a new file; a file that cannot be
    // renamed ends it here, and setAside says why.
    if (damaged(rc)) return setAside() && open();
    problem("the history " + path_ + " cannot be used (" + why(rc) + "); games are not recorded");
    return false;
}

int Store::openOnce() {
    int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc == SQLITE_OK) sqlite3_busy_timeout(db_, busyMs_);
    int version = 0;
    if (rc == SQLITE_OK) {
        Statement v(db_, "PRAGMA user_version");
        rc = v.rc;
        if (rc == SQLITE_OK) {
            const int r = sqlite3_step(v.s);
            if (r == SQLITE_ROW) version = sqlite3_column_int(v.s, 0);
            else rc = r;
        }
    }
    // A newer file is closed without being written, so its data stays as it is.
    if (rc == SQLITE_OK && version > kSchemaVersion) {
        problem("the history " + path_ + " is from a newer vorlane2; games are not recorded in it");
        close();
        return kNewer;
    }
    // WAL: a game killed while writing leaves the file whole, and readers never wait.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    while (rc == SQLITE_OK && version < kSchemaVersion) {
        // IMMEDIATE takes the write lock at once, so two copies cannot both run the same step.
        rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) break;
        // Another copy may have moved it on meanwhile: look again inside the lock.
        {
            Statement v(db_, "PRAGMA user_version");
            if (v.rc == SQLITE_OK && sqlite3_step(v.s) == SQLITE_ROW) version = sqlite3_column_int(v.s, 0);
        }
        if (version < kSchemaVersion) {
            rc = sqlite3_exec(db_, migration(version), nullptr, nullptr, nullptr);
            const std::string mark = "PRAGMA user_version = " + std::to_string(version + 1);
            if (rc == SQLITE_OK) rc = sqlite3_exec(db_, mark.c_str(), nullptr, nullptr, nullptr);
        }
        if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        // Worked case: a new file reads 0, runs schemaSql, is marked 1 and committed; version
        // becomes 1 and the loop ends. A failed step leaves rc set, so the loop stops.
        ++version;
    }
    return rc;
}

bool Store::setAside() {
    char stamp[32];
    const std::time_t t = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&t, &utc);
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    std::string aside = path_ + ".damaged-" + stamp;
    // The stamp is UTC to the second; a second set-aside within that second gets -2, then -3, and
    // so on.
    for (int n = 2; exists(aside); ++n) aside = path_ + ".damaged-" + stamp + "-" + std::to_string(n);
    if (std::rename(path_.c_str(), aside.c_str()) != 0) {
        problem("the history " + path_ + " is damaged and cannot be set aside; games are not recorded");
        return false;
    }
    // Its journal belongs to it, not to the new file.
    for (const char* s : {"-wal", "-shm"})
        if (exists(path_ + s)) std::rename((path_ + s).c_str(), (aside + s).c_str());
    problem("the history " + path_ + " was damaged: set aside as " + aside + ", a new one started");
    return true;
}

bool Store::add(const Game& game) {
    if (path_.empty()) return false;
    // A second attempt happens only when the first failed on damage and the file was set aside, so
    // a new file gets the game.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!open()) return false;
        int code = SQLITE_OK;
        if (write(game, code)) return true;
        // Closed so the next add opens again rather than reusing a connection that just failed.
        close();
        if (damaged(code) && attempt == 0 && setAside()) continue;
        problem("a game was not recorded in the history " + path_ + ": " + why(code));
        return false;
    }
    return false;
}

bool Store::write(const Game& g, int& code) {
    // The write lock is taken before any insert, so any wait for another copy happens here under
    // the busy timeout, not part way through.
    code = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) return false;
    auto fail = [&](int rc) {
        code = rc;
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    };
    Statement game(db_,
                   "INSERT INTO games (started, mode, seconds, score, strokes, misses, level, outcome)"
                   " VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    game.num(1, g.started).text(2, g.mode).real(3, g.seconds).num(4, g.score).num(5, g.strokes)
        .num(6, g.misses).num(7, g.level).text(8, g.outcome);
    if (int rc = game.run(); rc != SQLITE_OK) return fail(rc);
    // The new games row's id ties this game's letters and confusions to it.
    const std::int64_t id = sqlite3_last_insert_rowid(db_);
    Statement letter(db_, "INSERT INTO letters VALUES (?, ?, ?, ?, ?, ?)");
    // An upsert: the first game with a letter inserts its figures, and later ones add this game's
    // figures to the stored totals, reusing the numbered parameters.
    Statement letterTotal(db_,
                          "INSERT INTO letter_totals VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT (letter) DO UPDATE SET"
                          " shown = shown + ?2, struck = struck + ?3, timed = timed + ?4, total_ms = total_ms + ?5");
    Statement confusion(db_, "INSERT INTO confusions VALUES (?, ?, ?, ?)");
    Statement confusionTotal(db_,
                             "INSERT INTO confusion_totals VALUES (?1, ?2, ?3) ON CONFLICT (letter, pressed)"
                             " DO UPDATE SET count = count + ?3");
    for (const auto& [ch, f] : g.letters) {
        const std::string l(1, ch);
        if (int rc = letter.num(1, id).text(2, l).num(3, f.shown).num(4, f.struck).num(5, f.timed).num(6, f.totalMs).run();
            rc != SQLITE_OK)
            return fail(rc);
        if (int rc = letterTotal.text(1, l).num(2, f.shown).num(3, f.struck).num(4, f.timed).num(5, f.totalMs).run();
            rc != SQLITE_OK)
            return fail(rc);
        for (const auto& [p, n] : f.pressed) {
            const std::string k(1, p);
            if (int rc = confusion.num(1, id).text(2, l).text(3, k).num(4, n).run(); rc != SQLITE_OK) return fail(rc);
            if (int rc = confusionTotal.text(1, l).text(2, k).num(3, n).run(); rc != SQLITE_OK) return fail(rc);
        }
    }
    code = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    // A failed commit is rolled back too, leaving neither the game nor its totals.
    if (code != SQLITE_OK) return fail(code);
    lastSaid_.clear();  // a later problem is news again
    return true;
}

}  // namespace vl::history
