#include "qt/qt_host.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QWindow>
#include <algorithm>
#include <mutex>
#include <thread>
#include <utility>
#include <xcb/xcb.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <QDateTime>
#include <QImageReader>
#include <QTime>

#include "qt/accessible.h"
#include "qt/screen_window.h"
#include "qt/session_end.h"
#include "history/stats.h"
#include "scores/score_file.h"
#include "qt/stage.h"
#include "qt/wayland_stage.h"
#include "scores/score_folder.h"
#include "qt/web_client.h"
#include "qt/x11.h"

// The pictures live in the static host library: register them explicitly.
static void initPictures() { Q_INIT_RESOURCE(pictures); }

namespace vl {

namespace {

constexpr int kPictureLimitMb = 128;  // a broken or hostile picture file cannot eat the memory

// The pictures the screens load from the program's folder: decoding starts as soon as the
// first screen is up (not before: it would compete with showing it), so they are there by
// the time a screen asks.
constexpr const char* kFolderPictures[] = {"fback.jpg", "spcity.jpg"};

// The host while the game runs. Qt ends the program with exit() when the display goes, from
// inside the event loop: the game's own way out never runs then, so the exit runs its last part.
QtHost* running = nullptr;
void endedFromOutside() {
    if (QtHost* host = std::exchange(running, nullptr)) host->endedFromOutside();
}

}  // namespace

QtHost::QtHost() : programDir_(QCoreApplication::applicationDirPath().toStdString()) {
    answers_->host = this;
    lookForWebHelper(programDir_);  // long before the information screen can ask
    initPictures();
    qt::installAccessibility(*this);
    clock_.start();
    rng_.reseed(static_cast<std::uint64_t>(QDateTime::currentMSecsSinceEpoch()));
    QImageReader::setAllocationLimit(kPictureLimitMb);
    // One wake for the whole scheduler, to the microsecond: Qt's own timers count whole
    // milliseconds, and re-armed at every phase they land up to half of one off the tick.
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);  // the clock QElapsedTimer reads
    clockBaseNs_ = static_cast<qint64>(t.tv_sec) * 1'000'000'000 + t.tv_nsec - clock_.nsecsElapsed();
    wakeFd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    wake_ = new QSocketNotifier(wakeFd_, QSocketNotifier::Read, this);
    connect(wake_, &QSocketNotifier::activated, this, [this] {
        std::uint64_t expirations = 0;
        if (::read(wakeFd_, &expirations, sizeof expirations) > 0) tick();
    });
    // A picture that arrives after its screen opened: that screen shows it from now on.
    files_ = new qt::PictureLoader(this);
    connect(files_, &qt::PictureLoader::arrived, this, [this] {
        for (auto& [screen, w] : windows_)
            if (w) w->update();
    });
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* w) {
        // Focus lost while the window that had it is still shown went to another program.
        if (w)
            keyboard_ = true;
        else if (focused_ && focused_->isVisible())
            keyboard_ = false;
        focused_ = w;
    });
    destroyWatch_ = std::make_unique<qt::x11::DestroyWatch>([this](std::uint32_t id) { return windowDestroyed(id); });
    desktopWatch_ = std::make_unique<qt::x11::DesktopWatch>([this](std::uint32_t id) { windowMovedToDesktop(id); });
    offerWatch_ = std::make_unique<qt::x11::KeyboardOfferWatch>(
        [this](std::uint32_t id, std::uint32_t time) { keyboardOffered(id, time); });
}

QtHost::~QtHost() {
    if (running == this) running = nullptr;
    {
        std::lock_guard lock(answers_->m);
        answers_->host = nullptr;
    }
    for (auto& [screen, w] : windows_) delete w.data();
    delete stage_;
    delete files_;
    delete wake_;
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

void QtHost::wakeAt(qint64 elapsedNs) {
    itimerspec when{};  // all zero: no wake
    if (elapsedNs >= 0) {
        const qint64 at = std::max<qint64>(clockBaseNs_ + elapsedNs, 1);
        when.it_value.tv_sec = static_cast<time_t>(at / 1'000'000'000);
        when.it_value.tv_nsec = static_cast<long>(at % 1'000'000'000);
    }
    timerfd_settime(wakeFd_, TFD_TIMER_ABSTIME, &when, nullptr);
}

// Nearest whole millisecond: the wake comes just after the tick's instant, and a
// late one still counts as the instant it was meant for when it is less than half a
// millisecond late.
Millis QtHost::now() const { return (clock_.nsecsElapsed() + 500'000) / 1'000'000; }

void QtHost::start(std::string_view first) {
    running = this;
    static std::once_flag once;
    std::call_once(once, [] { std::atexit(vl::endedFromOutside); });
    // A session that ends (a logout, a kill) leaves like the player's own END.
    qt::endOnSignals(this, [this] { dispatch([this] { desk_->end(); }); });
    desk_->start(first);
    refresh();
    for (const char* name : kFolderPictures) files_->request(programDir() + "/" + name);
    // Leftovers of copies killed mid-store; a folder that hangs holds only this thread.
    std::thread([program = programDir(), data = userDataDir()] {
        qt::keepSessionSignalsAway();
        scores::sweepLeftovers(program, data);
    }).detach();
}

void QtHost::tick() {
    desk_->advanceTo(now());
    refresh();
}

void QtHost::arm() {
    const auto due = desk_ && !desk_->ended() ? desk_->nextDue() : std::nullopt;
    // At the instant itself (a past one wakes at once).
    wakeAt(due ? *due * 1'000'000 : -1);
}

void QtHost::refresh() {
    if (!desk_ || desk_->ended()) return;
    for (Screen* s : desk_->openScreens())
        if (qt::ScreenWindow* w = windowOf(*s)) {
            w->apply(s->takeDamage());
            qt::updateAccessibility(*w);
        }
    // One dispatch, one announcement: a second one right after would cut the first off.
    if (!said_.empty()) {
        if (Screen* top = desk_->top(); top && windowOf(*top))
            qt::announce(*windowOf(*top), QString::fromStdString(said_), saidHow_ == Politeness::Assertive);
        said_.clear();
        saidHow_ = Politeness::Polite;
    }
    arm();
}

void QtHost::placeStage(std::optional<QPoint> chosen) {
    if (qt::WaylandStage::wanted())
        stage_ = new qt::WaylandStage(*this, chosen);  // sets the origin as the window's size settles
    else
        origin_ = qt::stageOrigin(chosen);
}

qt::ScreenWindow* QtHost::windowOf(const Screen& s) const {
    auto it = windows_.find(&s);
    return it == windows_.end() ? nullptr : it->second.data();
}

qt::ScreenWindow& QtHost::windowFor(Screen& s) {
    if (qt::ScreenWindow* w = windowOf(s)) return *w;
    auto* w = new qt::ScreenWindow(*this, s, stage_);
    windows_[&s] = w;
    if (stage_) stage_->adopt(*w);
    return *w;
}

const QImage* QtHost::picture(const std::string& name) {
    if (name.empty()) return nullptr;
    if (name.find('/') != std::string::npos) {
        const QImage* img = files_->find(name);
        if (!img) files_->request(name, false);  // painted often: no look at the file each time
        return img;
    }
    auto it = pictures_.find(name);
    if (it == pictures_.end()) {
        QImageReader reader(":/pictures/" + QString::fromStdString(name));
        QImage img = reader.read();
        if (!img.isNull()) img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        it = pictures_.emplace(name, std::move(img)).first;
    }
    return it->second.isNull() ? nullptr : &it->second;
}

std::string QtHost::timeOfDay() { return QTime::currentTime().toString("HH:mm:ss").toStdString(); }

void QtHost::randomize() {
    rng_.reseed(static_cast<std::uint64_t>(QDateTime::currentMSecsSinceEpoch()) * 1'000'003ULL +
                static_cast<std::uint64_t>(clock_.nsecsElapsed()));
}

double QtHost::rnd() { return rng_.next(); }

// Found once: Qt's answer resolves links through the folder, which may hang later.
std::string QtHost::programDir() { return programDir_; }

// Not QStandardPaths: with HOME unset it answers "/.local/share", a folder of nobody's.
std::string QtHost::userDataDir() { return scores::dataFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME")); }

// Never waits for the decode: a screen that opens before its picture arrives shows its back
// colour until then. A file that failed is tried again when it has changed since.
bool QtHost::loadPicture(const std::string& path) { return files_->request(path); }

bool QtHost::storeScore(const std::string& file, const std::string& bytes, FileWriter write) {
    scores_.store(file, bytes, std::move(write));
    return true;
}

std::optional<std::string> QtHost::pendingScore(const std::string& file) { return scores_.pending(file); }

void QtHost::endedFromOutside() {
    if (desk_) desk_->lastWords();  // a game in play is kept, as closed
    finishStores();
}

bool QtHost::finishStores() {
    if (history_) history_->endBy(std::chrono::steady_clock::now() + qt::HistoryWriter::exitWait);
    const bool stored = scores_.finishAll(qt::StoreWriter::exitWait);
    history_.reset();  // here, as the way out by a signal never reaches our destructor
    return stored;
}

void QtHost::readFile(std::function<void()> read, std::function<void()> answered) {
    // A thread for each read: one that never returns holds only itself.
    std::thread([read = std::move(read), answered = std::move(answered), answers = answers_]() mutable {
        qt::keepSessionSignalsAway();
        read();
        std::lock_guard lock(answers->m);
        if (QtHost* host = answers->host)
            QMetaObject::invokeMethod(
                host, [host, answered = std::move(answered)] { host->dispatch(answered); }, Qt::QueuedConnection);
    }).detach();
}

void QtHost::readStats(std::function<std::string()> where, StatsAnswer answered) {
    auto stats = std::make_shared<history::Stats>();
    readFile(
        [stats, where = std::move(where)] {
            const std::string path = where();
            *stats = history::readStats(path);
            if (!stats->error.empty())
                std::fprintf(stderr, "vorlane2: the play history %s cannot be read: %s\n",
                             scores::printable(path).c_str(), scores::printable(stats->error).c_str());
        },
        [stats, answered = std::move(answered)] { answered(stats); });
}

std::unique_ptr<WebView> QtHost::createWebView(Screen& screen, const Control& control) {
    qt::ScreenWindow& window = windowFor(screen);
    std::unique_ptr<QtWebView> view = makeWebView(&window);
    window.addWebWidget(control.id(), view->widget());
    return view;
}

void QtHost::screenOpened(Screen& screen) {
    qt::ScreenWindow& w = windowFor(screen);
    screen.takeDamage();  // a fresh window paints everything anyway
    w.relayout();
    w.syncText();
    showWindow(screen, w);
}

void QtHost::showWindow(Screen& screen, qt::ScreenWindow& w) {
    w.placeAtDesignPosition();
    w.matchBackground();
    markCovered();
    // On the game's workspace, wherever the player is looking.
    if (desktop_ && !w.isVisible()) qt::x11::setDesktop(w, *desktop_);
    // Qt maps a window it still counts as minimised as soon as that changes: only now,
    // with its states written.
    if (!w.isVisible() && w.isMinimized()) w.setWindowState(w.windowState() & ~Qt::WindowMinimized);
    using Keys = qt::ScreenWindow::Keys;
    w.showWith(desk_->top() != &screen ? Keys::Leave : keyboard_ ? Keys::Take : Keys::AskForThem);
    restack();  // after the show: Qt clears the owner of a normal window as it maps it
    w.placeAtDesignPosition();  // some window managers keep a stale position for new windows
    // A window made again under others: a window manager puts a new window on top.
    raiseAbove(screen);
}

void QtHost::raiseAbove(Screen& screen) {
    const auto& open = desk_->openScreens();
    for (auto it = std::find(open.begin(), open.end(), &screen); it != open.end() && ++it != open.end();)
        if (qt::ScreenWindow* above = windowOf(**it)) above->raise();
}

void QtHost::restack() {
    const auto& open = desk_->openScreens();
    for (std::size_t i = 0; i < open.size(); ++i)
        if (qt::ScreenWindow* w = windowOf(*open[i])) w->stackOver(i > 0 ? windowOf(*open[i - 1]) : nullptr);
}

void QtHost::markCovered() {
    const auto& open = desk_->openScreens();
    for (Screen* s : open)
        if (qt::ScreenWindow* w = windowOf(*s)) w->setCovered(s != open.back());
    if (stage_ && !open.empty()) stage_->follow(windowOf(*open.back()));
}

void QtHost::windowMinimised() {
    // Window managers minimise a window and its owners one window at a time: look once
    // they are done.
    if (!settle_) {
        settle_ = new QTimer(this);
        settle_->setSingleShot(true);
        settle_->setInterval(50);
        connect(settle_, &QTimer::timeout, this, [this] {
            const auto& open = desk_->openScreens();
            qt::ScreenWindow* top = open.empty() ? nullptr : windowOf(*open.back());
            if (!top || desk_->ended()) return;
            if (!top->isMinimized()) {
                // Shown: so is every screen beneath, even one minimised alone, under the
                // screens above it. A withdrawn one is shown as any screen is, unlisted and
                // stacked (the manager forgot both when it let it go).
                for (Screen* s : open)
                    if (qt::ScreenWindow* w = windowOf(*s); w && w != top && w->isVisible() && w->isMinimized()) {
                        w->showNormal();
                        raiseAbove(*s);
                    }
                showHidden();
                return;
            }
            // Covered windows go with the top one: withdrawn, as not every window manager
            // lets a window out of the task bar be minimised, nor leaves one out of its
            // task switcher.
            for (Screen* s : open)
                if (qt::ScreenWindow* w = windowOf(*s); w && w != top && w->isVisible()) w->hide();
            // Each screen over them stops naming its owner until the owner is back: mutter
            // keeps the owner it looked up, reads the same name again as no change and
            // would then no longer keep the screen over a covered one it raises.
            for (std::size_t i = 1; i < open.size(); ++i)
                if (qt::ScreenWindow* w = windowOf(*open[i])) qt::x11::setStackedOver(*w, nullptr);
        });
    }
    settle_->start();
}

void QtHost::windowMovedToDesktop(std::uint32_t id) {
    Screen* top = desk_ && !desk_->ended() ? desk_->top() : nullptr;
    qt::ScreenWindow* w = top ? windowOf(*top) : nullptr;
    if (!w || !w->isVisible() || w->internalWinId() != id) return;
    const std::optional<std::uint32_t> desktop = qt::x11::desktopOf(*w);
    if (!desktop) return;
    desktop_ = desktop;
    // The covered screens go where the top one went, onto every workspace too: left
    // behind, they would hold the top one (kept over them) off both.
    Screen* lowest = nullptr;
    for (Screen* s : desk_->openScreens())
        if (qt::ScreenWindow* other = windowOf(*s); other && other != w && qt::x11::desktopOf(*other) != desktop) {
            qt::x11::setDesktop(*other, *desktop);
            if (!lowest) lowest = s;
        }
    // A manager may put a window it moves onto every workspace on top (mutter does): the
    // screens over the moved ones go back over them.
    if (lowest) raiseAbove(*lowest);
}

void QtHost::keyboardOffered(std::uint32_t id, std::uint32_t time) {
    // A covered screen takes no keys: the keyboard a window manager offers it (the one it
    // last had on a workspace the player comes back to, or a click on it) goes to the top
    // screen, as a modal one takes it from its owner. Left there, the keys went nowhere.
    Screen* top = desk_ && !desk_->ended() ? desk_->top() : nullptr;
    qt::ScreenWindow* t = top ? windowOf(*top) : nullptr;
    if (!t || !t->isVisible() || t->isMinimized() || t->internalWinId() == id) return;
    for (Screen* s : desk_->openScreens())
        if (qt::ScreenWindow* w = windowOf(*s); w && w->internalWinId() == id) {
            qt::x11::passKeyboard(*t, time);
            return;
        }
}

void QtHost::showHidden() {
    for (Screen* s : desk_->openScreens())
        if (qt::ScreenWindow* w = windowOf(*s); w && !w->isVisible()) showWindow(*s, *w);
}

bool QtHost::windowDestroyed(std::uint32_t id) {
    qt::ScreenWindow* w = nullptr;
    for (auto& [screen, window] : windows_)
        if (window && window->internalWinId() == id) w = window;
    if (!w) return false;  // one the game closed itself
    w->forgetNativeWindow();
    // After the event that told us: the core may close screens.
    QMetaObject::invokeMethod(
        this,
        [this, window = QPointer<qt::ScreenWindow>(w)] {
            if (!window || desk_->ended()) return;
            Screen& s = window->screen();
            if (desk_->top() == &s) dispatch([&] { desk_->closeRequest(s); });
            if (s.isOpen() && windowOf(s) == window) showWindow(s, *window);
        },
        Qt::QueuedConnection);
    return true;
}

void QtHost::screenClosed(Screen& screen) {
    auto it = windows_.find(&screen);
    if (it == windows_.end()) return;
    if (qt::ScreenWindow* w = it->second.data()) {
        w->hide();
        // Later: the handler that closed it may be running inside one of its events,
        // and the screen's web view is dropped after this returns.
        w->deleteLater();
    }
    windows_.erase(it);
    markCovered();
    // The screen beneath was withdrawn while the game was minimised: it is the game's entry now.
    if (Screen* top = desk_->top(); top && windowOf(*top) && !windowOf(*top)->isVisible()) showHidden();
}

void QtHost::beginWindowMove(Screen& screen) {
    if (qt::ScreenWindow* w = windowOf(screen)) w->beginMove();
}

void QtHost::quit() {
    wakeAt(-1);
    for (auto& [screen, w] : windows_)
        if (w) w->hide();
    if (stage_) stage_->hide();
    // The windows go now, even when the end then waits for stores still on their way.
    if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        xcb_flush(x11->connection());
    QCoreApplication::exit(0);
}

void QtHost::announce(Screen&, const std::string& text, Politeness politeness) {
    if (text.empty()) return;
    said_ += (said_.empty() ? "" : ". ") + text;
    if (politeness == Politeness::Assertive) saidHow_ = Politeness::Assertive;
}

void QtHost::recordGame(const history::Game& game) {
    if (!history_) history_ = std::make_unique<qt::HistoryWriter>(programDir(), userDataDir());
    history::Game g = game;
    g.started = QDateTime::currentSecsSinceEpoch() - static_cast<qint64>(game.seconds + 0.5);
    history_->record(g);
}

void QtHost::painted(const Screen& s) {
    auto& times = paints_[&s];
    const Millis t = now();
    times.push_back(t);
    while (times.front() < t - 60'000) times.pop_front();
}

std::optional<Millis> QtHost::letterTime(const Screen& screen, Millis shownAt, Millis now) {
    const auto it = paints_.find(&screen);
    if (it == paints_.end() || keyStamp_ == 0) return std::nullopt;
    const auto paint = std::lower_bound(it->second.begin(), it->second.end(), shownAt);
    if (paint == it->second.end()) return std::nullopt;
    // X and Wayland stamp events in milliseconds of the monotonic clock, wrapping at 32 bits.
    const auto monotonicMs = static_cast<std::uint32_t>((clockBaseNs_ + clock_.nsecsElapsed()) / 1'000'000);
    const std::uint32_t age = monotonicMs - static_cast<std::uint32_t>(keyStamp_);
    if (age > 60'000) return std::nullopt;  // another clock: no time rather than a wrong one
    const Millis keyAt = now - static_cast<Millis>(age);
    if (keyAt < *paint) return std::nullopt;
    return keyAt - *paint;
}

}  // namespace vl
