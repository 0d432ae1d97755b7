// The host of tests and benchmarks: no windows, virtual time, a fixed random
// sequence, a temporary program folder, and a log of everything it was asked.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "history/record.h"
#include "runtime/host.h"
#include "runtime/random.h"

namespace vl {

class HeadlessHost : public Host {
public:
    explicit HeadlessHost(std::string programDir) : dir_(std::move(programDir)) {}

    // What the fakes give back; tests set these.
    std::string clock = "12:34:56";
    std::deque<double> draws;      // used first, one per draw
    SeededRandom rng{20261212};    // then these; randomize() does not disturb them
    bool webBusy = false;          // the recording web view's Busy
    bool webFails = false;         // its Navigate refuses every address
    std::string webTitle = "Recorded page";

    // Everything asked, in order: "open main", "close main", "move main",
    // "randomize", "picture <path>", "navigate <address>", "end".
    std::vector<std::string> log;
    std::vector<std::string> navigated;
    bool quitCalled = false;
    bool holdReads = false;  // file reads run at once, their answers wait for answerReads()
    int randomizeCount = 0;
    // What the screens announced, in order.
    struct Announcement {
        std::string screen, text;
        Politeness politeness;
        bool operator==(const Announcement&) const = default;
    };
    std::vector<Announcement> announced;
    // The games recorded, in order; `started` counts back from this wall-clock time.
    std::vector<history::Game> games;
    std::int64_t utcNow = 1'800'000'000;
    bool timesLetters = true;  // false: a host that cannot tell paint and key times

    std::string timeOfDay() override { return clock; }
    void randomize() override;
    double rnd() override;
    std::string programDir() override { return dir_; }
    std::string userDataDir() override { return dir_ + "/user-data/vorlane2"; }
    bool loadPicture(const std::string& path) override;
    bool storeScore(const std::string&, const std::string& bytes, FileWriter write) override {
        StoreProgress progress;
        return write(bytes, progress);  // at once, so tests see the file when the handler returns
    }
    std::optional<std::string> pendingScore(const std::string&) override { return std::nullopt; }
    void readFile(std::function<void()> read, std::function<void()> answered) override;
    void readStats(std::function<std::string()> where, StatsAnswer answered) override;
    // Gives the held answers, in the order the reads were asked.
    void answerReads();
    std::unique_ptr<WebView> createWebView(Screen& screen, const Control& control) override;
    void screenOpened(Screen& screen) override;
    void screenClosed(Screen& screen) override;
    void beginWindowMove(Screen& screen) override;
    void quit() override;
    void announce(Screen& from, const std::string& text, Politeness politeness) override;
    void recordGame(const history::Game& game) override;
    // Painted the moment the model changed, struck at the model's now.
    std::optional<Millis> letterTime(const Screen&, Millis shownAt, Millis now) override {
        if (!timesLetters) return std::nullopt;
        return now - shownAt;
    }

    // Log entries starting with a prefix, e.g. "open ".
    std::vector<std::string> logged(const std::string& prefix) const;

private:
    std::string dir_;
    std::vector<std::function<void()>> heldAnswers_;
};

}  // namespace vl
