#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "scores/score_file.h"
#include "support/harness.h"

namespace fs = std::filesystem;
using vl::HeadlessHost;
using vl::test::TempDir;
namespace scores = vl::scores;

namespace {

std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A folder the player cannot write to. chmod 0555 is what an installed copy looks like;
// root ignores it, so there the folder sits beneath a regular file, which stops everyone.
std::string unwritableFolder(const TempDir& tmp) {
    const std::string ro = tmp.file("installed");
    fs::create_directory(ro);
    fs::permissions(ro, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                            fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    if (::access(ro.c_str(), W_OK) != 0) return ro;
    tmp.write("not-a-folder", "x");
    return tmp.file("not-a-folder") + "/bin";
}

// The game installed where it cannot write: the data folder stays the temporary one's.
struct InstalledHost : HeadlessHost {
    using HeadlessHost::HeadlessHost;
    std::string installedDir;
    std::string programDir() override { return installedDir; }
};

bool stopBeforeRename(const std::string&) { return false; }

// A host whose writer has not got round to the store yet, as the game's own may not have.
struct DeferringHost : HeadlessHost {
    using HeadlessHost::HeadlessHost;
    struct Store {
        std::string file, bytes;
        FileWriter write;
    };
    std::vector<Store> queued;
    bool storeScore(const std::string& file, const std::string& bytes, FileWriter write) override {
        queued.push_back({file, bytes, std::move(write)});
        return true;
    }
    std::optional<std::string> pendingScore(const std::string& file) override {
        for (auto it = queued.rbegin(); it != queued.rend(); ++it)
            if (it->file == file) return it->bytes;
        return std::nullopt;
    }
    void writeAll() {
        StoreProgress progress;
        for (const auto& s : queued) s.write(s.bytes, progress);
        queued.clear();
    }
};

}  // namespace

TEST(ScoreFiles, StoringWritesTheDecimalNumberThenCrLfAndNothingElse) {
    // The record is the score in plain decimal followed by CR LF; a score is a signed 32-bit number.
    constexpr std::int64_t big = std::numeric_limits<std::int64_t>::max();
    const struct {
        std::int64_t score;
        const char* bytes;
    } cases[] = {
        {0, "0\r\n"},
        {7500, "7500\r\n"},
        {-50, "-50\r\n"},
        {2147483647, "2147483647\r\n"},
        {2147483648, "2147483647\r\n"},  // beyond the range: its nearest end
        {big, "2147483647\r\n"},
        {-big, "-2147483648\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.score);
        TempDir dir;
        HeadlessHost host(dir.path());
        EXPECT_TRUE(scores::store(host, scores::sprintFile, c.score));
        EXPECT_EQ(dir.read("hitscore.vrln"), c.bytes);
    }
}

TEST(ScoreFiles, AStoreReplacesTheWholeRecordAndLeavesNoOtherFile) {
    // 900 after 6000 leaves only 9, 0, 0, CR, LF: the shorter record never keeps the old tail.
    TempDir dir;
    HeadlessHost host(dir.path());
    ASSERT_TRUE(scores::store(host, scores::lanesFile, 6000));
    ASSERT_TRUE(scores::store(host, scores::lanesFile, 900));
    EXPECT_EQ(dir.read("vlnscore.vrln"), "900\r\n");
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"vlnscore.vrln"}));
    EXPECT_EQ(scores::read(host, scores::lanesFile), 900);
}

TEST(ScoreFiles, ReadingTakesTheFirstNumberAndAnythingElseIsZero) {
    // Leading blanks skipped, digits up to a space, comma or line end; junk or a number beyond
    // 32 bits is no score.
    const struct {
        std::string bytes;
        std::int64_t score;
    } cases[] = {
        {"6000\r\n", 6000},
        {"6000", 6000},  // no line end
        {"   6000\r\n", 6000},
        {"6000 12\r\n", 6000},
        {"6000,12\r\n", 6000},
        {"6000\n", 6000},
        {"-50\r\n", -50},
        {"007500\r\n", 7500},
        {"2147483647\r\n", 2147483647},
        {"-2147483648\r\n", -2147483648LL},
        {"2147483648\r\n", 0},
        {"-2147483649\r\n", 0},
        {"99999999999999999999999999\r\n", 0},
        {"", 0},
        {"\r\n", 0},
        {"\r\n6000\r\n", 0},  // the first line holds no number
        {"abc\r\n", 0},
        {"60x0\r\n", 0},
        {"6000.5\r\n", 0},
        {"-\r\n", 0},
        {"+6000\r\n", 0},
        {std::string(70000, ' ') + "6000\r\n", 0},     // the number lies past what is read
        {"6000\r\n" + std::string(70000, 'x'), 6000},  // a long tail does not matter
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.substr(0, 40));
        TempDir dir;
        HeadlessHost host(dir.path());
        dir.write("hitscore.vrln", c.bytes);
        EXPECT_EQ(scores::read(host, scores::sprintFile), c.score);
    }
}

TEST(ScoreFiles, AMissingOrUnreadableFileReadsZeroAndABlockedStoreFailsQuietly) {
    // Nothing about a score file stops the game: no exception, 0 on reading, false on storing.
    TempDir dir;
    HeadlessHost host(dir.path());
    EXPECT_EQ(scores::read(host, scores::lanesFile), 0);
    fs::create_directory(dir.file("hitscore.vrln"));  // in the way of the file
    EXPECT_EQ(scores::read(host, scores::sprintFile), 0);
    EXPECT_FALSE(scores::store(host, scores::sprintFile, 50));
    EXPECT_TRUE(fs::is_directory(dir.file("hitscore.vrln")));
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"hitscore.vrln"}));  // no temporary left

    // A FIFO in the file's place would wait for a writer forever: it reads as missing at once.
    ASSERT_EQ(::mkfifo(dir.file("vlnscore.vrln").c_str(), 0644), 0);
    EXPECT_EQ(scores::read(host, scores::lanesFile), 0);
}

TEST(ScoreFiles, AStoreNotYetOnTheDiskIsWhatReadingGives) {
    // The last store wins even while the writer has not written it: 900, then 450, over 6000.
    TempDir dir;
    DeferringHost host(dir.path());
    dir.write("hitscore.vrln", "6000\r\n");
    ASSERT_TRUE(scores::store(host, scores::sprintFile, 900));
    ASSERT_TRUE(scores::store(host, scores::sprintFile, 450));
    EXPECT_EQ(dir.read("hitscore.vrln"), "6000\r\n");
    EXPECT_EQ(scores::read(host, scores::sprintFile), 450);
    EXPECT_EQ(scores::read(host, scores::lanesFile), 0);  // the other file has nothing pending

    host.writeAll();
    EXPECT_EQ(dir.read("hitscore.vrln"), "450\r\n");
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"hitscore.vrln"}));
}

TEST(ScoreFiles, AnUnwritableProgramFolderSendsStoreAndReadToTheDataFolder) {
    // One rule for both: the program's folder when it can be written, else the player's data folder.
    TempDir dir;
    InstalledHost host(dir.path());
    host.installedDir = unwritableFolder(dir);
    const std::string data = host.userDataDir();
    ASSERT_FALSE(fs::exists(data));
    EXPECT_EQ(scores::folderFor(host.programDir(), data), data);
    EXPECT_EQ(scores::folderFor(dir.path(), data), dir.path());

    ASSERT_TRUE(scores::store(host, scores::sprintFile, 7500));  // makes the data folder
    EXPECT_EQ(filesIn(data), (std::vector<std::string>{"hitscore.vrln"}));
    EXPECT_EQ(scores::read(host, scores::sprintFile), 7500);
    EXPECT_FALSE(fs::exists(host.programDir() + "/hitscore.vrln"));
}

TEST(ScoreFiles, WithNeitherFolderWritableTheStoreFailsAndReadingGivesZero) {
    // The data folder cannot be made either: the score is lost, the game goes on.
    TempDir dir;
    dir.write("blocker", "x");
    HeadlessHost host(dir.file("blocker") + "/bin");  // program and data folders both beneath a file
    EXPECT_FALSE(scores::store(host, scores::sprintFile, 900));
    EXPECT_EQ(scores::read(host, scores::sprintFile), 0);
}

TEST(ScoreFiles, ACrashBetweenWriteAndRenameLeavesTheOldScoreIntact) {
    // The new record goes to a temporary file first; until it replaces the old one, 6000 stands.
    TempDir dir;
    HeadlessHost host(dir.path());
    dir.write("hitscore.vrln", "6000\r\n");
    scores::detail::beforeRename = stopBeforeRename;
    const bool stored = scores::store(host, scores::sprintFile, 900);
    scores::detail::beforeRename = nullptr;
    EXPECT_FALSE(stored);
    EXPECT_EQ(dir.read("hitscore.vrln"), "6000\r\n");
    EXPECT_EQ(scores::read(host, scores::sprintFile), 6000);

    // What the crash left behind: the complete new record, beside the score, under another name.
    const auto left = filesIn(dir.path());
    ASSERT_EQ(left.size(), 2u);
    const std::string temp = left[0] == "hitscore.vrln" ? left[1] : left[0];
    EXPECT_NE(temp.find("hitscore.vrln"), std::string::npos);
    EXPECT_EQ(dir.read(temp), "900\r\n");

    // The next store is not disturbed by the leftover.
    ASSERT_TRUE(scores::store(host, scores::sprintFile, 450));
    EXPECT_EQ(dir.read("hitscore.vrln"), "450\r\n");
}

namespace {
std::string tempSeen;
bool noteTemp(const std::string& temp) {
    tempSeen = fs::path(temp).filename().string();
    return true;
}
}  // namespace

TEST(ScoreFiles, TemporaryFilesHaveNamesOfTheirOwnAndGoOnlyWhenNoStoreCanOwnThem) {
    // Two stores of one process take two names. A store clears a leftover of a process of this
    // boot and namespace that is gone at once; one whose writer it cannot see (another
    // namespace, an older name) only once it is older than any store could run.
    TempDir dir;
    HeadlessHost host(dir.path());
    scores::detail::beforeRename = noteTemp;
    ASSERT_TRUE(scores::store(host, scores::sprintFile, 1));
    const std::string first = tempSeen;
    ASSERT_TRUE(scores::store(host, scores::sprintFile, 2));
    scores::detail::beforeRename = nullptr;
    ASSERT_NE(first, tempSeen);
    // ".hitscore.vrln.BOOT-NAMESPACE-PID-START-RANDOM.tmp": this process's part up to its
    // pid, and its pid and start.
    const std::string pid = "-" + std::to_string(::getpid()) + "-";
    ASSERT_NE(first.find(pid), std::string::npos) << first;
    const std::string here = first.substr(0, first.find(pid));
    const std::string self = first.substr(0, first.find('-', first.find(pid) + pid.size()));

    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const auto old = fs::file_time_type::clock::now() - scores::staleAge - std::chrono::minutes(1);
    const struct {
        std::string name;
        bool aged;
        bool stays;
    } cases[] = {
        {here + "-" + std::to_string(child) + "-00000000000000aa.tmp", false, false},     // its writer is gone
        {here + "-" + std::to_string(::getppid()) + "-00000000000000bb.tmp", true, true},  // its writer lives
        {self + "-00000000000000b1.tmp", true, true},        // this very process
        {here + pid + "1-00000000000000b2.tmp", false, false},  // an earlier process with this id
        {".hitscore.vrln.0-1-" + std::to_string(child) + "-00000000000000cc.tmp", false, true},  // another namespace
        {".hitscore.vrln.0-1-" + std::to_string(child) + "-00000000000000dd.tmp", true, false},
        {".hitscore.vrln." + std::to_string(child) + ".0.tmp", false, true},  // an older name: by age alone
        {".hitscore.vrln." + std::to_string(child) + ".1.tmp", true, false},
        {".vlnscore.vrln.0-1-1-00000000000000ee.tmp", true, true},  // the other file's: not this store's
    };
    for (const auto& c : cases) {
        dir.write(c.name, "5\r\n");
        if (c.aged) fs::last_write_time(dir.file(c.name), old);
    }
    ASSERT_TRUE(scores::store(host, scores::sprintFile, 3));
    for (const auto& c : cases) EXPECT_EQ(fs::exists(dir.file(c.name)), c.stays) << c.name;
    EXPECT_EQ(dir.read("hitscore.vrln"), "3\r\n");
}

TEST(ScoreFiles, PathsOnTheTerminalShowControlCharactersAsEscapes) {
    const struct {
        std::string text, shown;
    } cases[] = {
        {"/home/p/.local/share/vorlane2", "/home/p/.local/share/vorlane2"},
        {"/a\nb", "/a\\x0ab"},
        {"/\x1b]0;title\x07/\x1b[2J", "/\\x1b]0;title\\x07/\\x1b[2J"},
        {"/back\\slash\t\x7f", "/back\\\\slash\\x09\\x7f"},
        {"/データ/得点", "/データ/得点"},
        {"/\xc2\x9b" "31m", "/\\xc2\\x9b31m"},  // a C1 control as UTF-8
        {"/\xff\xe3\x83", "/\\xff\\xe3\\x83"},  // no UTF-8, or cut short
    };
    for (const auto& c : cases) EXPECT_EQ(scores::printable(c.text), c.shown) << c.shown;
}
