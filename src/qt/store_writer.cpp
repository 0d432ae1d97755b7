#include "qt/store_writer.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace vl::qt {

struct StoreWriter::State {
    struct Job {
        std::string path, bytes;
        Host::FileWriter write;
    };
    mutable std::mutex m;
    std::condition_variable wake, idle;
    std::deque<Job> jobs;  // the front one stays until it is written: it is still pending
    bool stop = false;
};

namespace {

void run(const std::shared_ptr<StoreWriter::State>& s) {
    std::unique_lock lock(s->m);
    for (;;) {
        s->wake.wait(lock, [&] { return s->stop || !s->jobs.empty(); });
        if (s->jobs.empty()) return;
        // A later store to the same file replaces this one: only the last need reach the disk.
        const auto& front = s->jobs.front();
        bool superseded = false;
        for (std::size_t i = 1; i < s->jobs.size() && !superseded; ++i) superseded = s->jobs[i].path == front.path;
        if (!superseded) {
            const auto job = front;
            lock.unlock();
            job.write(job.path, job.bytes);
            lock.lock();
        }
        s->jobs.pop_front();
        if (s->jobs.empty()) s->idle.notify_all();
    }
}

}  // namespace

StoreWriter::StoreWriter() : state_(std::make_shared<State>()) {
    thread_ = std::thread([s = state_] { run(s); });
}

StoreWriter::~StoreWriter() {
    const bool done = finish(exitWait);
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

void StoreWriter::store(const std::string& path, const std::string& bytes, Host::FileWriter write) {
    {
        std::lock_guard lock(state_->m);
        state_->jobs.push_back({path, bytes, write});
    }
    state_->wake.notify_one();
}

std::optional<std::string> StoreWriter::pending(const std::string& path) const {
    std::lock_guard lock(state_->m);
    for (auto it = state_->jobs.rbegin(); it != state_->jobs.rend(); ++it)
        if (it->path == path) return it->bytes;
    return std::nullopt;
}

bool StoreWriter::finish(std::chrono::milliseconds limit) {
    std::unique_lock lock(state_->m);
    return state_->idle.wait_for(lock, limit, [&] { return state_->jobs.empty(); });
}

}  // namespace vl::qt
