// Which folder holds the scores: the player's data folder for an installed copy, the
// program's own folder for a copy run where it was unpacked or built, nowhere without either.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "scores/score_file.h"
#include "support/harness.h"

namespace fs = std::filesystem;
using vl::HeadlessHost;
using vl::test::TempDir;
namespace scores = vl::scores;

namespace {

// The game in a folder of the test's choosing, with a data folder of its choosing ("" : none).
struct PlacedHost : HeadlessHost {
    PlacedHost(const TempDir& tmp, std::string program, std::string data)
        : HeadlessHost(tmp.path()), program_(std::move(program)), data_(std::move(data)) {
        fs::create_directories(program_);
    }
    std::string programDir() override { return program_; }
    std::string userDataDir() override { return data_; }
    std::string program_, data_;
};

std::string installedIn(const TempDir& tmp) { return tmp.file("usr/" VL_INSTALLED_PROGRAMDIR); }

std::string readFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return "(missing)";
    char buf[64] = {};
    const std::size_t n = std::fread(buf, 1, sizeof buf, f);
    std::fclose(f);
    return std::string(buf, n);
}

}  // namespace

TEST(ScoreFolder, AnInstalledCopyKeepsScoresInTheDataFolderEvenWhereItCouldWrite) {
    // As root the install folder is writable; the score still goes to the player's folder.
    TempDir tmp;
    PlacedHost host(tmp, installedIn(tmp), tmp.file("home/.local/share/vorlane2"));
    ASSERT_EQ(::access(host.programDir().c_str(), W_OK), 0);
    EXPECT_TRUE(scores::installed(host.programDir()));
    EXPECT_TRUE(scores::installed(host.programDir() + "/"));
    ASSERT_TRUE(scores::store(host, scores::lanesFile, 6000));
    EXPECT_EQ(readFile(host.userDataDir() + "/vlnscore.vrln"), "6000\r\n");
    EXPECT_FALSE(fs::exists(host.programDir() + "/vlnscore.vrln"));
    EXPECT_EQ(scores::read(host, scores::lanesFile), 6000);
}

TEST(ScoreFolder, ACopyInItsOwnWritableFolderKeepsScoresBesideItself) {
    // The build folder or an unpacked archive: beside the program, as the game always did.
    for (const char* where : {"build/bin", "vorlane2-2.0", "games/vorlane2", "lib/games/vorlane2x"}) {
        SCOPED_TRACE(where);
        TempDir tmp;
        PlacedHost host(tmp, tmp.file(where), tmp.file("data/vorlane2"));
        EXPECT_FALSE(scores::installed(host.programDir()));
        ASSERT_TRUE(scores::store(host, scores::sprintFile, 7500));
        EXPECT_EQ(readFile(host.programDir() + "/hitscore.vrln"), "7500\r\n");
        EXPECT_FALSE(fs::exists(host.userDataDir()));
    }
}

TEST(ScoreFolder, ReadingFallsBackToTheOtherFolderWhenTheStoresHasNoFile) {
    // A copy that came with its scores shows them until the player stores one of their own.
    TempDir tmp;
    PlacedHost host(tmp, installedIn(tmp), tmp.file("data/vorlane2"));
    std::FILE* f = std::fopen((host.programDir() + "/vlnscore.vrln").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("6000\r\n", f);
    std::fclose(f);
    EXPECT_EQ(scores::read(host, scores::lanesFile), 6000);  // no data folder yet
    ASSERT_TRUE(scores::store(host, scores::lanesFile, 900));
    EXPECT_EQ(scores::read(host, scores::lanesFile), 900);  // the player's own from now on
    EXPECT_EQ(readFile(host.programDir() + "/vlnscore.vrln"), "6000\r\n");

    // And the other way: a writable copy with no file of its own shows the data folder's.
    PlacedHost own(tmp, tmp.file("unpacked"), host.userDataDir());
    EXPECT_EQ(scores::read(own, scores::lanesFile), 900);
}

TEST(ScoreFolder, TheDataFolderFollowsXdgThenHomeAndIsNoneWithoutEither) {
    // Relative values are not folders (XDG's rule); without a home nothing may land in "/".
    const struct {
        const char* xdg;
        const char* home;
        const char* folder;
    } cases[] = {
        {"/x/data", "/home/p", "/x/data/vorlane2"},
        {"/x/data/", "/home/p", "/x/data/vorlane2"},
        {nullptr, "/home/p", "/home/p/.local/share/vorlane2"},
        {"", "/root", "/root/.local/share/vorlane2"},
        {"relative", "/home/p", "/home/p/.local/share/vorlane2"},
        {nullptr, nullptr, ""},
        {"", "", ""},
        {nullptr, "relative", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " " + (c.home ? c.home : "(unset)"));
        EXPECT_EQ(scores::dataFolder(c.xdg, c.home), c.folder);
    }
}

TEST(ScoreFolder, WithNoDataFolderAnInstalledCopyStoresNothingAndSaysSo) {
    // No home and no data folder: nothing is written anywhere, one line tells why.
    TempDir tmp;
    PlacedHost host(tmp, installedIn(tmp), "");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(scores::store(host, scores::lanesFile, 6000));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "vorlane2: the score was not stored in vlnscore.vrln: no folder for it "
                    "(neither XDG_DATA_HOME nor HOME is set)\n");
    EXPECT_TRUE(fs::is_empty(host.programDir()));
    EXPECT_EQ(scores::read(host, scores::lanesFile), 0);
}

TEST(ScoreFolder, AFailedStoreNamesTheFileAndTheReason) {
    // A folder standing where the score goes: the new record cannot replace it.
    TempDir tmp;
    PlacedHost host(tmp, tmp.file("own"), tmp.file("data"));
    fs::create_directories(host.programDir() + "/hitscore.vrln/inside");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(scores::store(host, scores::sprintFile, 900));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vorlane2: the score was not stored in " + host.programDir() +
                                                          "/hitscore.vrln: " + std::strerror(EISDIR) + "\n");
    EXPECT_TRUE(fs::exists(host.programDir() + "/hitscore.vrln/inside"));
}

TEST(ScoreFolder, AFolderThatCannotBeMadeGivesItsOwnReasonAndPathsShowEscaped) {
    // An installed copy whose data folder lies beneath a regular file, the player's data
    // path holding a line break and an escape sequence: the line names the folder, says why
    // it could not be made, and stays one line that drives no terminal.
    TempDir tmp;
    tmp.write("file", "x");
    const std::string data = tmp.file("file") + "/\n\x1b[31mdata/vorlane2";
    PlacedHost host(tmp, installedIn(tmp), data);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(scores::store(host, scores::lanesFile, 6000));
    const std::string shown = tmp.file("file") + "/\\x0a\\x1b[31mdata/vorlane2";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vorlane2: the score was not stored in " + shown +
                                                          "/vlnscore.vrln: its folder " + shown +
                                                          " cannot be made: " + std::strerror(ENOTDIR) + "\n");
}
