// A randomised player on the headless game for hours of virtual time, checking the rules of
// the desktop after every step. A failing seed prints itself and replays exactly:
//   vl_soak [--seed N] [--hours H] [--trace]
// Keys (often the letter on show, so the games are really played), clicks on controls and
// anywhere on every open screen, mouse moves with and without the left button, typing into a
// text box, pauses from nothing to a minute and a half; after End a new run starts.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "headless/headless_host.h"
#include "runtime/desktop.h"
#include "scores/score_file.h"
#include "shell/registry.h"

namespace {

using vl::Control;
using vl::Desktop;
using vl::Kind;
using vl::Millis;
using vl::Screen;

// The screen graph: who may close itself and open whom.
const std::map<std::string, std::set<std::string>> kNext = {
    {"oxbes", {"main"}},
    {"main", {"gemenu", "trng", "info", "yscore"}},
    {"gemenu", {"vlns", "rpmap", "zevoruvi", "main"}},
    {"vlns", {"main", "gameover", "ending"}},
    {"zevoruvi", {"main", "ending"}},
    {"trng", {"main", "gemenu"}},
    {"rpmap", {"main", "rpgtyp", "ending"}},
    {"rpgtyp", {"rpmap", "gameover"}},
    {"yscore", {"main", "stats"}},
    {"stats", {"yscore"}},
    {"gameover", {"main"}},
    {"info", {"main"}},
};

struct Failure {
    std::string what;
};

[[noreturn]] void fail(const std::string& what) { throw Failure{what}; }

class Soak {
public:
    Soak(std::uint64_t seed, double hours, bool trace)
        : seed_(seed), random_(seed), limit_(static_cast<Millis>(hours * 3600.0 * 1000.0)), trace_(trace) {
        char tmpl[] = "/tmp/vorlane2-soak-XXXXXX";
        if (!::mkdtemp(tmpl)) fail("cannot make a temporary folder");
        dir_ = tmpl;
    }
    ~Soak() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    int run() {
        try {
            while (total_ < limit_) oneRun();
        } catch (const Failure& f) {
            report(f.what);
            return 1;
        } catch (const std::exception& e) {
            report(std::string("exception: ") + e.what());
            return 1;
        }
        std::printf("soak: seed %llu passed: %.2f virtual hours, %d runs, %llu steps, %llu handlers, "
                    "%llu screen changes, %zu of 13 screens reached, %llu stores seen\n",
                    static_cast<unsigned long long>(seed_), static_cast<double>(total_) / 3'600'000.0, runs_,
                    static_cast<unsigned long long>(steps_), static_cast<unsigned long long>(handlers_),
                    static_cast<unsigned long long>(changes_), reached_.size(),
                    static_cast<unsigned long long>(stores_));
        std::printf("soak: rows of the graph not taken:");
        for (const auto& [from, tos] : kNext)
            for (const auto& to : tos)
                if (!taken_.count({from, to})) std::printf(" %s->%s", from.c_str(), to.c_str());
        if (!taken_.count({"main", "ending"})) std::printf(" main->ending");
        std::printf(" (ends by the close box %d, by END %d)\n", endsByMenu_, endsByEnd_);
        if (reached_.size() < 13) {
            std::printf("soak: not reached:");
            for (const char* n : {"oxbes", "main", "gemenu", "vlns", "zevoruvi", "trng", "rpmap", "rpgtyp", "yscore",
                                  "stats", "info", "ending", "gameover"})
                if (!reached_.count(n)) std::printf(" %s", n);
            std::printf("\n");
        }
        return 0;
    }

private:
    void report(const std::string& what) {
        std::printf("soak: seed %llu FAILED at step %llu (run %d, virtual time %lld ms): %s\n"
                    "soak: replay with: vl_soak --seed %llu --hours %g --trace\n",
                    static_cast<unsigned long long>(seed_), static_cast<unsigned long long>(steps_), runs_,
                    static_cast<long long>(desk_ ? desk_->now() : 0), what.c_str(),
                    static_cast<unsigned long long>(seed_), static_cast<double>(limit_) / 3'600'000.0);
    }

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }

    void oneRun() {
        ++runs_;
        host_ = std::make_unique<vl::HeadlessHost>(dir_);
        host_->rng = vl::SeededRandom(seed_ * 1000003ULL + static_cast<std::uint64_t>(runs_));
        desk_ = std::make_unique<Desktop>(*host_, 0);
        vl::addAllScreens(*desk_);
        seen_ = 0;
        lastOpen_ = "oxbes";
        reached_.insert("oxbes");
        desk_->start("oxbes");
        expectLog({"open oxbes"}, "start");
        seen_ = host_->log.size();
        checkState("start");
        while (!desk_->ended() && total_ + desk_->now() < limit_) step();
        total_ += desk_->now();
        handlers_ += desk_->handlersRun();
        desk_.reset();
    }

    // --- one step of the player ----------------------------------------------------------------
    void step() {
        ++steps_;
        Screen* top = desk_->top();
        if (!top) fail("a running program with no screen open");
        // Now and then the player settles down to play the screen in front of them for real:
        // only the letters on show, quickly, until the screen changes.
        static const std::set<std::string> games = {"vlns", "zevoruvi", "trng", "rpgtyp"};
        if (top->name() != devotedTo_) devotedTo_ = games.count(top->name()) && chance(0.3) ? top->name() : "";
        if (devotedTo_ == top->name()) {
            if (chance(0.85)) {
                shownKey(*top);
            } else {
                const Millis ms = pick(150);
                trace("pause " + std::to_string(ms));
                advance(ms);
            }
            checkScores();
            return;
        }
        const int r = pick(100);
        if (r < 30)
            key(*top);
        else if (r < 55)
            clickControl(*top);
        else if (r < 65)
            clickAnywhere();
        else if (r < 75)
            moveMouse();
        else if (r < 78)
            typeIntoBox(*top);
        else
            pause();
        checkScores();
    }

    void trace(const std::string& what) {
        if (trace_) std::printf("%llu @%lld %s\n", static_cast<unsigned long long>(steps_), static_cast<long long>(desk_->now()), what.c_str());
    }

    void shownKey(Screen& top) {
        const std::vector<int> shown = shownLetters(top);
        const int code = shown.empty() ? 'A' + pick(26) : shown[static_cast<std::size_t>(pick(static_cast<int>(shown.size())))];
        trace("key " + std::to_string(code));
        input(top, [&] { desk_->keyDown(code, false); }, "key");
    }

    // Single capitals shown in labels of the top screen: the letters in play.
    static std::vector<int> shownLetters(Screen& top) {
        std::vector<int> shown;
        for (const Control& c : top.controls())
            if (c.kind() == Kind::Label && c.shown() && c.caption().size() == 1 && c.caption()[0] >= 'A' &&
                c.caption()[0] <= 'Z')
                shown.push_back(c.caption()[0]);
        return shown;
    }

    void key(Screen& top) {
        int code;
        if (chance(0.6)) {
            // The letter on show, if a label of the top screen shows a single capital.
            const std::vector<int> shown = shownLetters(top);
            code = shown.empty() ? 'A' + pick(26) : shown[static_cast<std::size_t>(pick(static_cast<int>(shown.size())))];
        } else if (chance(0.8)) {
            code = 'A' + pick(26);
        } else {
            // Now and then the desktop's own keys: the mark's, Return, Space, Escape.
            constexpr int navigation[] = {9, 13, 27, 32, 37, 38, 39, 40};
            code = chance(0.2) ? navigation[pick(8)] : pick(256);
        }
        const bool shift = chance(0.2);
        trace("key " + std::to_string(code) + (shift ? " shift" : ""));
        endingClick_ = isWayOutKey(top, code);
        input(top, [&] { desk_->keyDown(code, shift); }, "key");
        endingClick_ = false;
    }

    // Escape is the close box (the credits': "END"); Return and Space click a mark on "END".
    bool isWayOutKey(const Screen& s, int code) const {
        if (&s != desk_->top()) return false;
        if (code == 27) return s.name() == "main" || s.name() == "ending";
        return (code == 13 || code == 32) && s.name() == "ending" && s.mark() >= 0 && s.control(s.mark()).caption() == "END";
    }

    // A click at the centre of a visible control of the top screen: entries, close boxes,
    // level pictures, "END".
    void clickControl(Screen& top) {
        std::vector<const Control*> targets;
        for (const Control& c : top.controls())
            if ((c.kind() == Kind::Label || c.kind() == Kind::Image || c.kind() == Kind::TextBox ||
                 c.kind() == Kind::PictureBox) &&
                c.shown())
                targets.push_back(&c);
        if (targets.empty()) return pause();
        const Control& c = *targets[static_cast<std::size_t>(pick(static_cast<int>(targets.size())))];
        const vl::Rect b = c.bounds();
        click(top, b.left + b.width / 2, b.top + b.height / 2);
    }

    // Anywhere in any open screen's window, or a little outside it.
    void clickAnywhere() {
        const auto& open = desk_->openScreens();
        Screen& s = *open[static_cast<std::size_t>(pick(static_cast<int>(open.size())))];
        click(s, pick(s.width() + 600) - 300, pick(s.height() + 600) - 300);
    }

    void click(Screen& s, int x, int y) {
        const Control* hit = desk_->hitTest(s, x, y);
        trace("click " + s.name() + " " + std::to_string(x) + "," + std::to_string(y) + (hit ? " on " + hit->name() : ""));
        endingClick_ = isWayOut(s, hit);
        input(s, [&] {
            desk_->mouseMove(s, x, y, 0, false);
            desk_->mouseDown(s, x, y, 1, false);
            desk_->mouseUp(s, x, y, 1, false);
        }, "click");
        endingClick_ = false;
    }

    void moveMouse() {
        const auto& open = desk_->openScreens();
        Screen& s = *open[static_cast<std::size_t>(pick(static_cast<int>(open.size())))];
        const int x = pick(s.width()), y = pick(s.height());
        const bool left = chance(0.5);
        trace("move " + s.name() + " " + std::to_string(x) + "," + std::to_string(y) + (left ? " left" : ""));
        // A press and a release on the same control is a click, wherever the pointer went between.
        const Control* pressed = desk_->hitTest(s, x, y);
        endingClick_ = left && isWayOut(s, pressed) && desk_->hitTest(s, x + 180, y + 45) == pressed;
        input(s, [&] {
            if (left) desk_->mouseDown(s, x, y, 1, false);
            for (int i = 0; i < 4; ++i) desk_->mouseMove(s, x + 60 * i, y + 15 * i, left ? 1 : 0, false);
            if (left) desk_->mouseUp(s, x + 180, y + 45, 1, false);
        }, "mouse move");
        endingClick_ = false;
    }

    // The two ways out of the program: the title menu's close box and "END" on the credits,
    // on the top screen.
    bool isWayOut(const Screen& s, const Control* hit) const {
        return &s == desk_->top() && hit && hit->enabled() &&
               ((s.name() == "main" && hit->name() == "Label1") || (s.name() == "ending" && hit->caption() == "END"));
    }

    void typeIntoBox(Screen& top) {
        for (Control& c : top.controls())
            if (c.kind() == Kind::TextBox && c.shown()) {
                const int ch = chance(0.2) ? '\r' : chance(0.5) ? 'a' + pick(26) : 32 + pick(95);
                trace("type " + std::to_string(ch));
                input(top, [&] {
                    desk_->focusTextBox(top, c);
                    const int got = desk_->keyPress(ch);
                    if (top.isOpen() && got != 0 && got != '\r') c.setText(c.text() + static_cast<char>(got));
                }, "typing");
                return;
            }
        key(top);
    }

    void pause() {
        const int r = pick(100);
        const Millis ms = r < 50 ? pick(300) : r < 85 ? pick(3'000) : r < 97 ? pick(20'000) : pick(90'000);
        trace("pause " + std::to_string(ms));
        advance(ms);
    }

    // Virtual time, tick by tick, checked after each.
    void advance(Millis ms) {
        const Millis end = desk_->now() + ms;
        for (auto due = desk_->nextDue(); due && *due <= end && !desk_->ended(); due = desk_->nextDue()) tickTo(*due);
        if (!desk_->ended()) tickTo(end);
    }

    // The probe on the scheduler: no more handlers run than the open screens had ticks due,
    // plus the Load of each screen opened on the way; a tick of a closed screen would be one more.
    void tickTo(Millis t) {
        std::uint64_t due = 0;
        for (const Screen* s : desk_->openScreens())
            for (const Control& c : s->controls())
                due += c.kind() == Kind::Timer && c.ticking() && c.due() <= t;
        const std::uint64_t before = desk_->handlersRun();
        const std::size_t logBefore = host_->log.size();
        desk_->advanceTo(t);
        std::uint64_t opened = 0;
        for (std::size_t i = logBefore; i < host_->log.size(); ++i) opened += host_->log[i].rfind("open ", 0) == 0;
        if (desk_->handlersRun() - before > due + opened)
            fail(std::to_string(desk_->handlersRun() - before) + " handlers ran for " + std::to_string(due) +
                 " ticks due and " + std::to_string(opened) + " screens opened");
        afterEvent("tick", nullptr);
    }

    // --- the checks ---------------------------------------------------------------------------
    struct Look {
        std::uint64_t handlers;
        std::size_t log;
        std::string others;  // every open screen below the top, as a player sees it
    };

    Look look(const Screen* except) {
        Look l{desk_->handlersRun(), host_->log.size(), {}};
        for (const Screen* s : desk_->openScreens()) {
            if (s == except) continue;
            l.others += s->name() + ":" + std::to_string(s->height()) + ":" + s->picture() + ";";
            for (const Control& c : s->controls())
                l.others += c.caption() + (c.visible() ? "|" : "-") + (c.enabled() ? "" : "d") + std::to_string(c.left()) +
                            "," + std::to_string(c.top()) + ";";
        }
        return l;
    }

    template <class F>
    void input(Screen& target, F&& send, const char* what) {
        Screen* top = desk_->top();
        const Look before = look(top);
        send();
        if (&target != top) {
            // A screen under the top one is deaf: nothing ran, nothing was asked of the host.
            const Look after = look(nullptr);
            if (after.handlers != before.handlers || after.log != before.log)
                fail(std::string(what) + " on " + target.name() + " under " + top->name() + " was heard");
        } else if (!desk_->ended() && desk_->openScreens().size() > 1) {
            // Screens left open below the top one did not change.
            const auto& open = desk_->openScreens();
            if (open.back() == top && look(top).others != before.others)
                fail(std::string(what) + " on " + top->name() + " changed a screen below it");
        }
        afterEvent(what, &target);
    }

    void afterEvent(const char* what, const Screen* target) {
        const std::vector<std::string> added(host_->log.begin() + static_cast<std::ptrdiff_t>(seen_), host_->log.end());
        seen_ = host_->log.size();
        checkGraph(added, what, target);
        if (desk_->ended()) return;
        checkState(what);
    }

    void expectLog(const std::vector<std::string>& want, const char* what) {
        std::vector<std::string> got;
        for (const auto& e : host_->log)
            if (e.rfind("open ", 0) == 0 || e.rfind("close ", 0) == 0 || e == "end") got.push_back(e);
        if (got != want) fail(std::string(what) + ": the host was asked something else than " + want.front());
    }

    // Every screen change in the host's log follows a row of the graph.
    void checkGraph(const std::vector<std::string>& added, const char* what, const Screen* target) {
        std::vector<std::string> moves;
        for (const auto& e : added) {
            if (e.rfind("open ", 0) == 0 || e.rfind("close ", 0) == 0 || e == "end") moves.push_back(e);
            if (e.rfind("move ", 0) == 0) {
                const std::string who = e.substr(5);
                if (!target || target != desk_->top() || who != target->name())
                    fail("a window move of " + who + " not asked by the top screen");
                if (who != "main" && who != "gemenu" && who != "vlns" && who != "zevoruvi" && who != "trng" &&
                    who != "rpmap" && who != "yscore" && who != "stats" && who != "info")
                    fail(who + " cannot be moved, yet it was");
            }
        }
        std::size_t i = 0;
        while (i < moves.size()) {
            const std::string& m = moves[i];
            if (m == "end" || (m.rfind("close ", 0) == 0 && i + 1 < moves.size() &&
                               (moves[i + 1] == "end" || moves[i + 1].rfind("close ", 0) == 0))) {
                // End: every open screen closed, then the end; only by the two ways out.
                if (!endingClick_) fail(std::string("the program ended by a ") + what + ", not by main's close box or END");
                ++(lastOpen_ == "ending" ? endsByEnd_ : endsByMenu_);
                while (i < moves.size() && moves[i] != "end") ++i;
                if (i != moves.size() - 1) fail("something happened after the end");
                return;
            }
            if (m.rfind("open ", 0) == 0) {
                // Only the credits open over a title menu that stays.
                if (m != "open ending" || lastOpen_ != "main" || !desk_->find("main")->isOpen())
                    fail("\"" + m + "\" with no screen closed before it");
                note("main", "ending");
                ++i;
                continue;
            }
            const std::string from = m.substr(6);
            if (i + 1 >= moves.size() || moves[i + 1].rfind("open ", 0) != 0) fail("\"" + m + "\" with nothing opened after it");
            const std::string to = moves[i + 1].substr(5);
            auto row = kNext.find(from);
            if (row == kNext.end() || !row->second.count(to)) fail("no row of the graph leads from " + from + " to " + to);
            note(from, to);
            i += 2;
        }
    }

    void note(const std::string& from, const std::string& to) {
        ++changes_;
        taken_.insert({from, to});
        reached_.insert(from);
        reached_.insert(to);
        lastOpen_ = to;
        trace(from + " -> " + to);
    }

    void checkState(const char* what) {
        const auto& open = desk_->openScreens();
        // One screen open, or the credits over the title menu.
        const bool creditsOverMenu = open.size() == 2 && open[0]->name() == "main" && open[1]->name() == "ending";
        if (open.size() != 1 && !creditsOverMenu) {
            std::string names;
            for (const Screen* s : open) names += " " + s->name();
            fail(std::string("after a ") + what + " the open screens are" + names);
        }
        if (desk_->top()->name() != lastOpen_ && !lastOpen_.empty()) fail("the top screen is not the one opened last");
        // Closed screens hold no controls, so no handler of theirs could run on them; none of
        // their timers is scheduled, and no timer of an open screen is overdue.
        std::optional<Millis> soonest;
        for (const auto& s : desk_->screens()) {
            if (!s->isOpen()) {
                if (!s->controls().empty()) fail(s->name() + " is closed but keeps its controls");
                continue;
            }
            for (const Control& c : s->controls()) {
                if (c.kind() != Kind::Timer || !c.ticking()) continue;
                if (c.due() <= desk_->now()) fail("timer " + c.name() + " of " + s->name() + " is overdue");
                if (!soonest || c.due() < *soonest) soonest = c.due();
            }
        }
        if (desk_->nextDue() != soonest) fail("the scheduler's next tick is not the soonest of the open screens");
    }

    // Each score file is absent or exactly one complete record.
    void checkScores() {
        for (const auto name : {vl::scores::lanesFile, vl::scores::sprintFile}) {
            const std::string path = dir_ + "/" + std::string(name);
            // Only a file that changed is read again: a store renames a new file into place.
            struct stat st {};
            if (::stat(path.c_str(), &st) != 0) continue;
            const std::string id = std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
                                   std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
            if (fileIds_[std::string(name)] == id) continue;
            fileIds_[std::string(name)] = id;
            std::ifstream in(path, std::ios::binary);
            if (!in) continue;
            std::ostringstream bytes;
            bytes << in.rdbuf();
            const std::string b = bytes.str();
            if (b != vl::scores::record(vl::scores::parse(b))) fail(std::string(name) + " holds \"" + b + "\"");
            if (lastScore_[std::string(name)] != b) ++stores_, lastScore_[std::string(name)] = b;
        }
    }

    std::uint64_t seed_;
    std::mt19937_64 random_;
    Millis limit_;
    bool trace_;
    std::string dir_;
    std::unique_ptr<vl::HeadlessHost> host_;
    std::unique_ptr<Desktop> desk_;
    std::size_t seen_ = 0;
    std::string lastOpen_ = "oxbes";
    std::string devotedTo_;
    bool endingClick_ = false;
    Millis total_ = 0;
    int runs_ = 0;
    std::uint64_t steps_ = 0, handlers_ = 0, changes_ = 0, stores_ = 0;
    std::set<std::string> reached_;
    std::set<std::pair<std::string, std::string>> taken_;
    int endsByMenu_ = 0, endsByEnd_ = 0;
    std::map<std::string, std::string> lastScore_, fileIds_;
};

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t seed = std::random_device{}();
    double hours = 1;
    bool trace = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seed") && i + 1 < argc)
            seed = std::strtoull(argv[++i], nullptr, 10);
        else if (!std::strcmp(argv[i], "--hours") && i + 1 < argc)
            hours = std::strtod(argv[++i], nullptr);
        else if (!std::strcmp(argv[i], "--trace"))
            trace = true;
        else {
            std::fprintf(stderr, "usage: vl_soak [--seed N] [--hours H] [--trace]\n");
            return 2;
        }
    }
    std::printf("soak: seed %llu, %g virtual hours\n", static_cast<unsigned long long>(seed), hours);
    std::fflush(stdout);
    return Soak(seed, hours, trace).run();
}
