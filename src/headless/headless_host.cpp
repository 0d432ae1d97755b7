/*
 * Fakes every host service for tests: each request is appended to `log` as a short string, and
 * outcomes come from public fields that tests set beforehand. Random draws use queued values in
 * `draws` first, then the seeded generator. File reads do their work at once but can hold their
 * answers until answerReads(), so a test can look at the state between a read and its answer. The
 * web view it creates writes to this same host, sharing its log and settings.
 */
#include "headless/headless_host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "history/stats.h"
#include "runtime/screen.h"

namespace vl {

namespace {

// Records each address; never busy unless the test says so; gives back a title and that address.
class RecordingWebView : public WebView {
public:
    explicit RecordingWebView(HeadlessHost& host) : host_(host) {}
    bool navigate(const std::string& address) override {
        host_.log.push_back("navigate " + address);
        host_.navigated.push_back(address);
        if (host_.webFails) return false;
        url_ = address;
        return true;
    }
    bool busy() const override { return host_.webBusy; }
    std::string locationName() const override { return host_.webTitle; }
    std::string locationUrl() const override { return url_; }

private:
    HeadlessHost& host_;
    std::string url_;
};

}  // namespace

void HeadlessHost::randomize() {
    ++randomizeCount;
    log.push_back("randomize");
}

double HeadlessHost::rnd() {
    // For example, `draws` {0.5} gives 0.5 once, and every later call uses rng.next().
    if (!draws.empty()) {
        const double r = draws.front();
        draws.pop_front();
        return r;
    }
    return rng.next();
}

bool HeadlessHost::loadPicture(const std::string& path) {
    log.push_back("picture " + path);
    // Any readable, non-empty regular file stands for a picture here; anything else
    // (a FIFO, a folder) is missing, and opening it never blocks.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    const bool picture = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
    ::close(fd);
    return picture;
}

void HeadlessHost::readFile(std::function<void()> read, std::function<void()> answered) {
    log.push_back("read");
    read();
    // The answer always comes after the read; only its timing depends on holdReads.
    if (holdReads)
        heldAnswers_.push_back(std::move(answered));
    else
        answered();
}

void HeadlessHost::readStats(std::function<std::string()> where, StatsAnswer answered) {
    // Shared so that the filled Stats outlives this call until its answer runs, which may be held.
    auto stats = std::make_shared<history::Stats>();
    readFile([stats, where = std::move(where)] { *stats = history::readStats(where()); },
             [stats, answered = std::move(answered)] { answered(stats); });
}

void HeadlessHost::answerReads() {
    // Moving the answers out first means an answer that issues a new held read adds to a fresh
    // list. clear() makes the moved-from vector definitely empty.
    auto answers = std::move(heldAnswers_);
    heldAnswers_.clear();
    for (auto& a : answers) a();
}

std::unique_ptr<WebView> HeadlessHost::createWebView(Screen&, const Control&) {
    log.push_back("webview");
    return std::make_unique<RecordingWebView>(*this);
}

void HeadlessHost::screenOpened(Screen& screen) { log.push_back("open " + screen.name()); }
void HeadlessHost::screenClosed(Screen& screen) { log.push_back("close " + screen.name()); }
void HeadlessHost::beginWindowMove(Screen& screen) { log.push_back("move " + screen.name()); }

void HeadlessHost::quit() {
    quitCalled = true;
    log.push_back("end");
}

void HeadlessHost::announce(Screen& from, const std::string& text, Politeness politeness) {
    announced.push_back({from.name(), text, politeness});
}

std::vector<std::string> HeadlessHost::logged(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& e : log)
        if (e.rfind(prefix, 0) == 0) out.push_back(e);
    return out;
}

void HeadlessHost::recordGame(const history::Game& game) {
    games.push_back(game);
    // Back-dated by the game's length: utcNow 1,800,000,000 and 60 s give 1,799,999,940.
    games.back().started = utcNow - static_cast<std::int64_t>(game.seconds);
}

}  // namespace vl
