// Games into the history off the GUI thread: one writer, in order. A database that hangs
// holds only this thread, and the program ends without waiting for it.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "history/record.h"

namespace vl::qt {

class HistoryWriter {
public:
    // The folders are looked at on the writer's thread, by the score files' rule.
    HistoryWriter(std::string programDir, std::string dataDir);
    // Waits up to exitWait (or until the time endBy set) for the games still queued, then
    // leaves them to the thread.
    ~HistoryWriter();
    HistoryWriter(const HistoryWriter&) = delete;
    HistoryWriter& operator=(const HistoryWriter&) = delete;

    static constexpr std::chrono::seconds exitWait{3};

    // Queues the game and returns at once.
    void record(const history::Game& game);
    // Waits until every queued game is done, or the limit passes; true when all are done.
    bool finish(std::chrono::milliseconds limit);
    // The end's wait counted from an earlier moment: the program's end waits for the scores
    // and the history side by side, not one bound after the other.
    void endBy(std::chrono::steady_clock::time_point deadline) { deadline_ = deadline; }

    struct State;

private:
    std::shared_ptr<State> state_;  // the thread may outlive us at exit
    std::thread thread_;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
};

}  // namespace vl::qt
