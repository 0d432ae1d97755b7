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

using Progress = vl::Host::StoreProgress;

// A disk that holds every write until the test lets it go.
std::mutex diskLock;
std::condition_variable diskMoves;
bool diskStalled = false;
int waiting = 0;  // writers held
std::vector<std::string> written;

// A store to path whose writer gets as far as `stage` and then waits for the disk.
vl::Host::FileWriter slowWrite(std::string path, Progress::Stage stage = Progress::Writing) {
    return [path, stage](const std::string& bytes, Progress& progress) {
        progress.at(stage, path);
        std::unique_lock lock(diskLock);
        ++waiting;
        diskMoves.notify_all();
        diskMoves.wait(lock, [] { return !diskStalled; });
        --waiting;
        written.push_back(path + "=" + bytes);
        progress.at(Progress::Stored);
        return true;
    };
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
    writer.store("a", "1", slowWrite("/a"));
    writer.store("b", "x", slowWrite("/b"));
    writer.store("a", "2", slowWrite("/a"));
    EXPECT_EQ(writer.pending("a"), "2");
    EXPECT_EQ(writer.pending("b"), "x");
    EXPECT_EQ(writer.pending("c"), std::nullopt);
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
    EXPECT_EQ(writer.pending("a"), std::nullopt);
}

TEST(StoreWriter, AStoreLeftAtTheBoundIsNamedWithItsScoreAndWhatIsKnownOfIt) {
    // The end of the program waits up to its bound; each file whose last store is still not on
    // the disk then gets one line: where it was going (as far as the writer found out, with
    // control characters escaped) and whether the disk may have it after all.
    const struct {
        Progress::Stage stalledAt;
        const char* what;
    } cases[] = {
        {Progress::Looking, "was not"},  // the folder rule's look at the program's folder never answered
        {Progress::Writing, "was not"},
        {Progress::Renaming, "may not have been"},  // the rename was asked for: it may land after the end
    };
    for (const auto& c : cases) {
        const std::string line = std::string("vorlane2: the score -20 ") + c.what +
                                 " stored in /data/b\\x0a\\x1b[2J: the disk did not answer for 0 s\n";
        SCOPED_TRACE(line);
        written.clear();
        stallDisk(true);
        vl::qt::StoreWriter writer;
        writer.store("b", "-20\r\n", slowWrite("/data/b\n\x1b[2J", c.stalledAt));
        writer.store("a", "1\r\n", slowWrite("/data/a"));
        writer.store("a", "6000\r\n", slowWrite("/data/a"));  // never started: where is not known yet
        {
            std::unique_lock lock(diskLock);  // the writer reaches its stall
            diskMoves.wait(lock, [] { return waiting > 0; });
        }
        testing::internal::CaptureStderr();
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_FALSE(writer.finishAll(std::chrono::milliseconds(300)));
        EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(300));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  line + "vorlane2: the score 6000 was not stored in a: the disk did not answer for 0 s\n");
        EXPECT_TRUE(writtenSoFar().empty());

        // The end waits its bound once: the writes that come through after it are waited for here.
        stallDisk(false);
        ASSERT_TRUE(writer.finish(std::chrono::seconds(5)));
        testing::internal::CaptureStderr();
        EXPECT_TRUE(writer.finishAll(std::chrono::seconds(5)));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(writtenSoFar().back(), "/data/a=6000\r\n");
    }
}

TEST(StoreWriter, AStoreWhoseRenameIsDoneIsNotGivenUpWhileTheFolderSyncs) {
    // The file holds the new score; only the folder's sync waits: nothing was lost, no line.
    written.clear();
    stallDisk(true);
    {
        vl::qt::StoreWriter writer;
        writer.store("a", "6000\r\n", slowWrite("/data/a", Progress::Stored));
        {
            std::unique_lock lock(diskLock);
            diskMoves.wait(lock, [] { return waiting > 0; });
        }
        testing::internal::CaptureStderr();
        EXPECT_TRUE(writer.finishAll(std::chrono::milliseconds(100)));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        testing::internal::CaptureStderr();
    }  // the end leaves the writer to the disk instead of waiting for it again
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    stallDisk(false);
}
