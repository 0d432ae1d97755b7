// Score files under real faults: a full disk, a read-only program folder, and the game killed
// while it stores. Mounts happen in a child with mounts of its own, so none outlives a test;
// where mounting is not permitted (not root) those tests are skipped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "scores/score_file.h"
#include "support/harness.h"

namespace fs = std::filesystem;
namespace scores = vl::scores;
using vl::test::Harness;
using vl::test::TempDir;

namespace {

constexpr int kCannotMount = 77;

// Runs body in a child process whose mounts are its own. The child's gtest failures are
// printed by the child; its exit status says whether there were any.
int inPrivateMounts(const std::function<void()>& body) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            ::_exit(kCannotMount);
        body();
        std::fflush(nullptr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

#define RUN_IN_PRIVATE_MOUNTS(body)                                                  \
    do {                                                                             \
        const int rc = inPrivateMounts(body);                                        \
        if (rc == kCannotMount) GTEST_SKIP() << "mounting is not permitted here";   \
        EXPECT_EQ(rc, 0) << "the child's failures are printed above";              \
    } while (0)

// Fills the file system under dir: one file grown until no block is left, or empty files
// until no inode is left.
void fill(const std::string& dir, bool blocks) {
    if (blocks) {
        const int fd = ::open((dir + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'x');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        const std::string byte = "x";
        while (::write(fd, byte.data(), 1) > 0) {
        }
        ::close(fd);
        return;
    }
    for (int n = 0;; ++n) {
        const int fd = ::open((dir + "/inode" + std::to_string(n)).c_str(), O_WRONLY | O_CREAT, 0644);
        if (fd < 0) break;
        ::close(fd);
    }
}

std::vector<std::string> tempFilesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".tmp") names.push_back(e.path().filename().string());
    return names;
}

// A sprint to its end with a few strikes, then back on the title menu and on to the score screen.
void playSprintThenOpenTheScoreScreen(Harness& h) {
    h.start("zevoruvi");
    for (int i = 0; i < 40; ++i) {
        h.keys("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
        h.advance(500);
    }
    h.advance(60'000 + 3'000);
    ASSERT_EQ(h.openNames(), (std::vector<std::string>{"main"}));
    h.click("main", "Label6");
    ASSERT_EQ(h.openNames(), (std::vector<std::string>{"yscore"}));
}

}  // namespace

TEST(ScoreFaults, AFullDiskKeepsTheOldScoreAndTheGamePlaysOn) {
    // No block or no inode left: the store fails, 6000 stands, the sprint ends and returns as usual.
    const struct {
        const char* what;
        const char* options;
        bool blocks;
    } cases[] = {{"no block left", "size=16k,nr_inodes=64", true}, {"no inode left", "size=1m,nr_inodes=8", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RUN_IN_PRIVATE_MOUNTS([&] {
            Harness h;
            const std::string dir = h.dir.path();
            ASSERT_EQ(::mount("tmpfs", dir.c_str(), "tmpfs", 0, c.options), 0);
            ASSERT_TRUE(scores::store(h.host, scores::sprintFile, 6000));
            fill(dir, c.blocks);
            EXPECT_FALSE(scores::store(h.host, scores::sprintFile, 900));
            EXPECT_EQ(h.dir.read("hitscore.vrln"), "6000\r\n");

            playSprintThenOpenTheScoreScreen(h);
            EXPECT_EQ(h.dir.read("hitscore.vrln"), "6000\r\n");
            EXPECT_EQ(h.caption("yscore", "hitscr"), "6000");
            EXPECT_TRUE(tempFilesIn(dir).empty());
        });
    }
}

TEST(ScoreFaults, AReadOnlyProgramFolderSendsTheScoreToTheDataFolderAndTheScreenShowsIt) {
    // The program folder mounted read-only (as root, permissions alone would not stop a write).
    RUN_IN_PRIVATE_MOUNTS([] {
        Harness h;
        const std::string dir = h.dir.path();
        h.dir.write("hitscore.vrln", "6000\r\n");  // an old score beside the program
        fs::create_directories(dir + "/user-data");
        ASSERT_EQ(::mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr), 0);
        ASSERT_EQ(::mount(nullptr, dir.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr), 0);
        ASSERT_EQ(::mount("tmpfs", (dir + "/user-data").c_str(), "tmpfs", 0, "size=1m"), 0);  // the player's home
        ASSERT_NE(::access(dir.c_str(), W_OK), 0);

        playSprintThenOpenTheScoreScreen(h);
        const std::string stored = h.dir.read("user-data/vorlane2/hitscore.vrln");
        ASSERT_FALSE(stored.empty());
        EXPECT_EQ(stored, scores::record(scores::parse(stored)));
        EXPECT_GT(scores::parse(stored), 0);  // the strikes were counted and stored
        EXPECT_EQ(h.caption("yscore", "hitscr"), std::to_string(scores::parse(stored)));
        EXPECT_EQ(h.dir.read("hitscore.vrln"), "6000\r\n");
    });
}

TEST(ScoreFaults, AFileSizeLimitFailsTheStoreLikeAFullDiskAndNeverEndsTheGame) {
    // Under `ulimit -f 0` a write past the limit would end the program with SIGXFSZ; here the
    // store fails, 6000 stands, no temporary file stays, and the sprint plays to its end.
    Harness h;
    const std::string dir = h.dir.path();
    h.dir.write("hitscore.vrln", "6000\r\n");
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const rlimit none{0, 0};
        if (::setrlimit(RLIMIT_FSIZE, &none) != 0) ::_exit(3);
        if (scores::store(h.host, scores::sprintFile, 900)) ::_exit(4);
        playSprintThenOpenTheScoreScreen(h);
        std::fflush(nullptr);
        ::_exit(::testing::Test::HasFailure() ? 1 : h.caption("yscore", "hitscr") == "6000" ? 0 : 5);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(h.dir.read("hitscore.vrln"), "6000\r\n");
    EXPECT_TRUE(tempFilesIn(dir).empty());
}

TEST(ScoreFaults, KilledWhileStoringTheFileIsAlwaysAnOldOrANewCompleteRecord) {
    // A child stores 1, 2, 3, ... as fast as it can and is killed with SIGKILL at a random moment,
    // 200 times over: each time the file holds one whole record, never less than the one before.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    TempDir dir;
    vl::HeadlessHost host(dir.path());
    ASSERT_TRUE(scores::store(host, scores::sprintFile, 0));
    std::int64_t last = 0;
    int advanced = 0;
    for (int round = 0; round < 200; ++round) {
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            vl::HeadlessHost child(dir.path());
            for (std::int64_t n = last + 1;; ++n) scores::store(child, scores::sprintFile, n);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 20'000)(random)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        const std::string bytes = dir.read("hitscore.vrln");
        const std::int64_t now = scores::parse(bytes);
        ASSERT_EQ(bytes, scores::record(now)) << "round " << round;
        ASSERT_GE(now, last) << "round " << round;
        advanced += now > last;
        last = now;
        EXPECT_EQ(scores::read(host, scores::sprintFile), now);
    }
    EXPECT_GT(advanced, 0);
    // A kill between creating the temporary file and renaming it leaves that file behind;
    // the score itself is never touched by it, and the next store clears what the dead left.
    std::printf("killed 200 times; the score went from 0 to %lld; %zu temporary files left\n",
                static_cast<long long>(last), tempFilesIn(dir.path()).size());
    ASSERT_TRUE(scores::store(host, scores::sprintFile, last + 1));
    EXPECT_EQ(tempFilesIn(dir.path()), std::vector<std::string>{});
    EXPECT_EQ(dir.read("hitscore.vrln"), scores::record(last + 1));
}
