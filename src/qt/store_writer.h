// Score stores off the GUI thread: one writer, in the order they were asked, so a slow or
// stalled disk never freezes a window.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "runtime/host.h"

namespace vl::qt {

class StoreWriter {
public:
    StoreWriter();
    // Waits for pending stores up to exitWait (see finishAll), then leaves the rest to the
    // writer. The first writer made also does this when the program ends through exit(),
    // as Qt's X11 connection does when the X server goes away.
    ~StoreWriter();
    StoreWriter(const StoreWriter&) = delete;
    StoreWriter& operator=(const StoreWriter&) = delete;

    // Long enough for a disk that stalls now and then, short enough for a session's end.
    static constexpr std::chrono::seconds exitWait{30};

    // Queues the store of the score file `file` (any key naming the file) and returns at once.
    void store(const std::string& file, const std::string& bytes, Host::FileWriter write);
    // The bytes of the last store to the file not yet written through, if any.
    std::optional<std::string> pending(const std::string& file) const;
    // Waits until every queued store is done, or the limit passes; true when all are done.
    bool finish(std::chrono::milliseconds limit);
    // The same, and then one line on standard error for each file whose last store is not
    // in its file, with the score it was to hold and where, as far as the writer got; true
    // when every file holds its last store (some perhaps not yet synced).
    bool finishAll(std::chrono::milliseconds limit);

    struct State;  // the queue, shared with the writer thread

private:
    std::shared_ptr<State> state_;  // the thread may outlive us at exit
    std::thread thread_;
    std::atomic<bool> gaveUp_{false};  // the bound passed once: the end waits no more
};

}  // namespace vl::qt
