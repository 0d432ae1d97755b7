#include "qt/store_writer.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <vector>

#include "qt/session_end.h"
#include "scores/score_file.h"

namespace vl::qt {

struct StoreWriter::State {
    struct Job {
        std::string file, bytes;
        Host::FileWriter write;
        std::shared_ptr<Host::StoreProgress> progress = std::make_shared<Host::StoreProgress>();
    };
    mutable std::mutex m;
    std::condition_variable wake, idle;
    std::deque<Job> jobs;  // the front one stays until it is written: it is still pending
    bool stop = false;
};

namespace {

void run(const std::shared_ptr<StoreWriter::State>& s) {
    keepSessionSignalsAway();
    std::unique_lock lock(s->m);
    for (;;) {
        s->wake.wait(lock, [&] { return s->stop || !s->jobs.empty(); });
        if (s->jobs.empty()) return;
        // A later store to the same file replaces this one: only the last need reach the disk.
        const auto& front = s->jobs.front();
        bool superseded = false;
        for (std::size_t i = 1; i < s->jobs.size() && !superseded; ++i) superseded = s->jobs[i].file == front.file;
        if (!superseded) {
            const auto job = front;
            lock.unlock();
            job.write(job.bytes, *job.progress);
            lock.lock();
        }
        s->jobs.pop_front();
        if (s->jobs.empty()) s->idle.notify_all();
    }
}

}  // namespace

namespace {
// The writer the program's end through exit() waits for.
std::mutex exitLock;
StoreWriter* atExit = nullptr;

void finishAtExit() {
    std::lock_guard lock(exitLock);
    if (atExit) atExit->finishAll(StoreWriter::exitWait);
    atExit = nullptr;
}
}  // namespace

StoreWriter::StoreWriter() : state_(std::make_shared<State>()) {
    thread_ = std::thread([s = state_] { run(s); });
    std::lock_guard lock(exitLock);
    if (atExit) return;
    atExit = this;
    static std::once_flag once;
    std::call_once(once, [] { std::atexit(finishAtExit); });
}

StoreWriter::~StoreWriter() {
    {
        std::lock_guard lock(exitLock);
        if (atExit == this) atExit = nullptr;
    }
    if (!gaveUp_) finishAll(exitWait);
    const bool done = finish(std::chrono::milliseconds(0));
    {
        std::lock_guard lock(state_->m);
        state_->stop = true;
    }
    state_->wake.notify_all();
    // A write stalled on the disk keeps its thread; the program ends without it, and the
    // file keeps its old record.
    if (done)
        thread_.join();
    else
        thread_.detach();
}

void StoreWriter::store(const std::string& file, const std::string& bytes, Host::FileWriter write) {
    {
        std::lock_guard lock(state_->m);
        state_->jobs.push_back({file, bytes, std::move(write)});
    }
    state_->wake.notify_one();
}

std::optional<std::string> StoreWriter::pending(const std::string& file) const {
    std::lock_guard lock(state_->m);
    for (auto it = state_->jobs.rbegin(); it != state_->jobs.rend(); ++it)
        if (it->file == file) return it->bytes;
    return std::nullopt;
}

bool StoreWriter::finish(std::chrono::milliseconds limit) {
    std::unique_lock lock(state_->m);
    return state_->idle.wait_for(lock, limit, [&] { return state_->jobs.empty(); });
}

bool StoreWriter::finishAll(std::chrono::milliseconds limit) {
    // Once the bound has passed the end waits no more, and what was lost is said already.
    if (gaveUp_) return finish(std::chrono::milliseconds(0));
    if (finish(limit)) return true;
    std::vector<State::Job> left;  // the last store of each file
    {
        std::lock_guard lock(state_->m);
        for (auto it = state_->jobs.rbegin(); it != state_->jobs.rend(); ++it) {
            bool seen = false;
            for (const auto& l : left) seen = seen || l.file == it->file;
            if (!seen) left.push_back(*it);
        }
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
    bool lost = false;
    for (auto it = left.rbegin(); it != left.rend(); ++it) {
        // Renamed: the file has it, only the folder's sync is waiting. Renaming: it may yet
        // land. Say only what is known.
        const auto [stage, path] = it->progress->now();
        if (stage == Host::StoreProgress::Stored) continue;
        lost = true;
        if (stage == Host::StoreProgress::Failed) continue;  // its own line said why
        std::fprintf(stderr, "vorlane2: the score %lld %s stored in %s: the disk did not answer for %lld s\n",
                     static_cast<long long>(scores::parse(it->bytes)),
                     stage == Host::StoreProgress::Renaming ? "may not have been" : "was not",
                     scores::printable(path.empty() ? it->file : path).c_str(), static_cast<long long>(seconds));
    }
    std::fflush(stderr);
    gaveUp_ = true;
    return !lost;
}

}  // namespace vl::qt
