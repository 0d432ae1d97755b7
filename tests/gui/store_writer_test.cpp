// The game's score writer: stores leave the caller at once, reach the writer in order, the
// last store to a file is what reading sees until it is written, and the end of the program
// waits for a stalled disk only a bounded time.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "qt/store_writer.h"

namespace {

// A disk that holds every write until the test lets it go.
std::mutex diskLock;
std::condition_variable diskMoves;
bool diskStalled = false;
std::vector<std::string> written;

bool slowWrite(const std::string& path, const std::string& bytes) {
    std::unique_lock lock(diskLock);
    diskMoves.wait(lock, [] { return !diskStalled; });
    written.push_back(path + "=" + bytes);
    return true;
}

void stallDisk(bool stalled) {
    {
        std::lock_guard lock(diskLock);
        diskStalled = stalled;
    }
    diskMoves.notify_all();
}

std::vector<std::string> writtenSoFar() {
    std::lock_guard lock(diskLock);
    return written;
}

}  // namespace

TEST(StoreWriter, StoresLeaveAtOnceInOrderAndTheLastOneIsPendingUntilWritten) {
    written.clear();
    stallDisk(true);
    vl::qt::StoreWriter writer;
    writer.store("/a", "1", slowWrite);
    writer.store("/b", "x", slowWrite);
    writer.store("/a", "2", slowWrite);
    EXPECT_EQ(writer.pending("/a"), "2");
    EXPECT_EQ(writer.pending("/b"), "x");
    EXPECT_EQ(writer.pending("/c"), std::nullopt);
    EXPECT_FALSE(writer.finish(std::chrono::milliseconds(50)));
    EXPECT_TRUE(writtenSoFar().empty());

    stallDisk(false);
    ASSERT_TRUE(writer.finish(std::chrono::seconds(5)));
    // The first store may already be on its way when the later one to the same file comes;
    // if not, only the later one is written. Either way /b comes before the last /a.
    const auto w = writtenSoFar();
    ASSERT_GE(w.size(), 2u);
    EXPECT_EQ(w.back(), "/a=2");
    EXPECT_EQ(w[w.size() - 2], "/b=x");
    EXPECT_EQ(writer.pending("/a"), std::nullopt);
}

TEST(StoreWriter, TheEndOfTheProgramWaitsForAStalledDiskOnlyABoundedTime) {
    // The writer's thread is left to the stalled write; the old record stays on the disk.
    written.clear();
    stallDisk(true);
    const auto t0 = std::chrono::steady_clock::now();
    {
        vl::qt::StoreWriter writer;
        writer.store("/a", "1", slowWrite);
    }
    const auto waited = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(waited, vl::qt::StoreWriter::exitWait);
    EXPECT_LT(waited, vl::qt::StoreWriter::exitWait + std::chrono::milliseconds(500));
    EXPECT_TRUE(writtenSoFar().empty());
    stallDisk(false);  // lets the left thread finish
}
