/*
 * Runs a single background thread that writes queued games to the history store in the order they
 * were recorded. record pushes a copy onto the shared deque under the mutex and wakes the thread.
 * The thread copies the front game, drops the lock while it writes, then pops it and signals idle
 * once the queue is empty; finish waits for that signal. The destructor waits a bounded time, sets
 * stop, and then joins or detaches the thread. State is shared through a shared_ptr so a detached
 * thread still owns it.
 */
#include "qt/history_writer.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>

#include "history/store.h"
#include "scores/score_file.h"

namespace vl::qt {

struct HistoryWriter::State {
    std::string programDir, dataDir;
    std::mutex m;
    std::condition_variable wake, idle;
    std::deque<history::Game> games;  // the front one stays until it is written
    bool stop = false;
};

namespace {

// Paths in the line come from the environment: shown as a terminal can take them.
void say(const std::string& line) {
    std::fprintf(stderr, "vorlane2: %s\n", scores::printable(line).c_str());
    std::fflush(stderr);
}

void run(const std::shared_ptr<HistoryWriter::State>& s) {
    std::unique_ptr<history::Store> store;
    std::unique_lock lock(s->m);
    for (;;) {
        s->wake.wait(lock, [&] { return s->stop || !s->games.empty(); });
        // Only stop with an empty queue ends the loop; games queued before stop are still written.
        if (s->games.empty()) return;
        // Copied so the lock is free during the slow write; the game stays queued, so finish
        // cannot see an empty queue mid-write.
        const history::Game game = s->games.front();
        lock.unlock();
        // Opened lazily, on this thread, so a slow folder lookup never blocks the GUI.
        if (!store) {
            const std::string path = history::pathFor(s->programDir, s->dataDir);
            if (path.empty()) say("no folder to keep the history in (neither XDG_DATA_HOME nor HOME is set)");
            store = std::make_unique<history::Store>(path, say);
        }
        store->add(game);
        lock.lock();
        s->games.pop_front();
        if (s->games.empty()) s->idle.notify_all();
    }
}

}  // namespace

HistoryWriter::HistoryWriter(std::string programDir, std::string dataDir) : state_(std::make_shared<State>()) {
    state_->programDir = std::move(programDir);
    state_->dataDir = std::move(dataDir);
    thread_ = std::thread([s = state_] { run(s); });
}

HistoryWriter::~HistoryWriter() {
    using namespace std::chrono;
    // A deadline 1 s after endBy, reached 400 ms later, leaves 600 ms; a passed deadline goes
    // negative and is clamped to 0.
    const auto left = deadline_ ? duration_cast<milliseconds>(*deadline_ - steady_clock::now()) : milliseconds(exitWait);
    const bool done = finish(std::max(left, milliseconds(0)));
    {
        std::lock_guard lock(state_->m);
        state_->stop = true;
        if (!done) say(std::to_string(state_->games.size()) + " game(s) not recorded in the history: the disk did not answer");
    }
    state_->wake.notify_all();
    if (done)
        thread_.join();
    else
        thread_.detach();  // stuck in the file system: never wait for it
}

void HistoryWriter::record(const history::Game& game) {
    {
        std::lock_guard lock(state_->m);
        state_->games.push_back(game);
    }
    state_->wake.notify_one();
}

bool HistoryWriter::finish(std::chrono::milliseconds limit) {
    std::unique_lock lock(state_->m);
    return state_->idle.wait_for(lock, limit, [&] { return state_->games.empty(); });
}

}  // namespace vl::qt
