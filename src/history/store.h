// The history database: opened or made on first use, brought up to the schema's version,
// one transaction per game. Problems never throw: each is said once, in one line.
#pragma once

#include <functional>
#include <string>

#include "history/record.h"
#include "history/schema.h"
#include "scores/score_folder.h"

struct sqlite3;

namespace vl::history {

// The database beside the score files, by their folder rule; empty when there is nowhere.
inline std::string pathFor(const std::string& programDir, const std::string& dataDir) {
    const std::string folder = scores::folderFor(programDir, dataDir);
    return folder.empty() ? std::string() : folder + "/" + kFileName;
}

class Store {
public:
    using Say = std::function<void(const std::string& line)>;
    // How long a writer waits for another copy of the game that holds the database.
    static constexpr int kBusyMs = 5000;

    // Nothing is opened until the first game.
    Store(std::string path, Say say, int busyMs = kBusyMs);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // The game and the running totals in one transaction; false when it was not kept.
    bool add(const Game& game);
    const std::string& path() const { return path_; }

private:
    bool open();
    // One try: SQLite's code, or kNewer for a file from a newer game (said, and closed).
    int openOnce();
    static constexpr int kNewer = -1;
    void close();
    bool setAside();  // a damaged file, renamed beside itself
    bool write(const Game& game, int& code);
    void problem(const std::string& line);

    std::string path_;
    Say say_;
    int busyMs_;
    sqlite3* db_ = nullptr;
    std::string lastSaid_;
};

}  // namespace vl::history
