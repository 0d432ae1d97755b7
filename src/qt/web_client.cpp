#include "qt/web_client.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <cstdio>
#include <string>
#include <thread>

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include "qt/drawn_page.h"
#include "qt/session_end.h"
#include "runtime/texts.h"

namespace vl {

namespace {

// Typed text becomes an address the way a browser's address bar makes one; an empty
// or unusable one is refused.
QUrl addressOf(const std::string& text) {
    const QString typed = QString::fromStdString(text).trimmed();
    if (typed.isEmpty()) return {};
    const QUrl url = QUrl::fromUserInput(typed);
    return url.isValid() && !url.scheme().isEmpty() ? url : QUrl();
}

// The engine will not run sandboxed as root and ends its process when asked to.
// The game never turns the sandbox off itself: only the one who runs it can.
bool engineRefusesToStart() {
    if (geteuid() != 0) return false;
    if (qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) return false;
    return !qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").split(u' ').contains(QStringLiteral("--no-sandbox"));
}

QWidget* whiteArea(QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, Qt::white);
    w->setPalette(pal);
    return w;
}

// A white page that never loads and says in its title why.
class BlankWebView : public QtWebView {
public:
    BlankWebView(QWidget* parent, std::string why, bool checkAddress)
        : w_(whiteArea(parent)), why_(std::move(why)), check_(checkAddress) {}
    ~BlankWebView() override { delete w_.data(); }
    bool navigate(const std::string& address) override {
        if (!check_) {
            url_ = address;
            return true;
        }
        const QUrl url = addressOf(address);
        if (url.isEmpty()) return false;
        url_ = url.toString().toStdString();
        return true;
    }
    bool busy() const override { return false; }
    std::string locationName() const override { return why_; }
    std::string locationUrl() const override { return url_; }
    QWidget* widget() override { return w_; }

private:
    QPointer<QWidget> w_;
    std::string why_;
    bool check_;
    std::string url_;
};

// What the status line says when an address asked for came to nothing: the engine
// never took it up (a javascript: address), gave the load up (it stood still, or the
// page's renderer hung), or its process stopped or hung.
const char* const kNotShown = "ページを表示できませんでした。";

// How long the engine's process may stay silent while a load is under way before it
// counts as hung; its own start is part of it, and it says it is alive every 5 s.
constexpr int kSilenceMs = 15000;
// How long a load may go without a word about it, however alive the process says it
// is. The process gives up a load that stands still itself (after 20 s); this is for
// when it fails to.
constexpr int kStillMs = 30000;

bool onWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

// The engine in its own process, drawing into a native window of ours that the host
// places and shows like any widget; on Wayland, where no program's window goes into
// another's, on no screen at all, sending pictures for a widget of ours to show. A
// process that died is started again at the next address asked for.
class ProcessWebView : public QtWebView {
public:
    ProcessWebView(QWidget* parent, const QString& program)
        : drawn_(onWayland() ? new qt::DrawnPage(parent, [this](const QString& line) { send(line); }) : nullptr),
          area_(drawn_ ? drawn_ : whiteArea(parent)), program_(program), silence_(new QTimer(area_)),
          still_(new QTimer(area_)) {
        if (!drawn_) area_->setAttribute(Qt::WA_NativeWindow);
        area_->installEventFilter(&sizes_);
        sizes_.view = this;
        for (QTimer* t : {silence_, still_}) {
            t->setSingleShot(true);
            QObject::connect(t, &QTimer::timeout, area_, [this] { proc_->kill(); });
        }
        silence_->setInterval(kSilenceMs);
        still_->setInterval(kStillMs);
        start();
    }

    ~ProcessWebView() override {
        letGo();
        proc_ = nullptr;  // the area's last words (focus leaving it) go nowhere
        delete area_.data();
    }

    bool navigate(const std::string& address) override {
        const QUrl url = addressOf(address);
        if (url.isEmpty()) return false;
        if (proc_->state() == QProcess::NotRunning) {
            letGo();
            start();
        }
        drawSize();
        ++seq_;  // busy from here until the process says this load is done or came to nothing
        send(QStringLiteral("navigate %1 ").arg(seq_) + QString::fromLatin1(url.toEncoded()));
        silence_->start();
        still_->start();
        return true;
    }
    bool busy() const override { return done_ != seq_ || loading_; }
    std::string locationName() const override { return title_; }
    std::string locationUrl() const override { return url_; }
    QWidget* widget() override { return area_; }

private:
    struct Sizes : QObject {
        ProcessWebView* view = nullptr;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Resize && !view->drawSize())
                view->send(QStringLiteral("size %1 %2").arg(view->area_->width()).arg(view->area_->height()));
            return false;
        }
    };

    void start() {
        proc_ = new QProcess;
        proc_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(proc_, &QProcess::readyReadStandardOutput, area_, [this] { read(); });
        QObject::connect(proc_, &QProcess::finished, area_, [this] { cameToNothing(); });
        QObject::connect(proc_, &QProcess::errorOccurred, area_, [this](QProcess::ProcessError e) {
            if (e == QProcess::FailedToStart) cameToNothing();
        });
        frameBytes_ = -1;
        if (drawn_) {
            // Drawn sharp at the game's scale.
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(area_->devicePixelRatioF()));
            // Offscreen, Qt takes an X display it finds for GL it has no use for here: about 30 MB more.
            env.remove(QStringLiteral("DISPLAY"));
            proc_->setProcessEnvironment(env);
        }
        // Qt's start waits until the new process has run its exec, and an exec from a folder
        // that hangs would hold the GUI thread with it: the shell, which is never there, is
        // started instead and runs the helper's exec in its own process.
        proc_->start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exec \"$0\""), program_});
        sized_ = false;
        if (!drawn_) send(QStringLiteral("embed %1 %2 %3").arg(area_->winId()).arg(area_->width()).arg(area_->height()));
    }

    // A drawing helper takes the page's size first, before its engine starts: it makes its
    // screen that size, so the page's pop-ups are placed to fit inside the page. Sent once
    // the area has its place (its first resize, or the first address, whichever comes
    // first); true when this was that moment.
    bool drawSize() {
        if (!drawn_ || sized_) return false;
        sized_ = true;
        send(QStringLiteral("draw %1 %2").arg(area_->width()).arg(area_->height()));
        return true;
    }

    // Lets the process go in the background: it ends at the end of its input; a stuck one is killed.
    void letGo() {
        QProcess* p = proc_;
        p->disconnect();
        if (p->state() == QProcess::NotRunning) {
            p->deleteLater();
        } else {
            p->write("quit\n");
            p->closeWriteChannel();
            QObject::connect(p, &QProcess::finished, p, &QObject::deleteLater);
            QTimer::singleShot(3000, p, [p] { p->kill(); });
        }
    }

    void cameToNothing() {
        silence_->stop();
        still_->stop();
        loading_ = false;
        done_ = seq_;
        title_ = text(kNotShown);
    }

    void send(const QString& line) {
        if (proc_) proc_->write((line + '\n').toUtf8());
    }

    // A picture's bytes once they have all come; false while they are still on the way.
    bool takeFrame() {
        if (proc_->bytesAvailable() < frameBytes_) return false;
        drawn_->take(frame_, proc_->read(frameBytes_));
        frameBytes_ = -1;
        send(QStringLiteral("drawn"));
        return true;
    }

    void read() {
        bool moved = false;  // a word about the page, not only about the process
        while ((frameBytes_ < 0 || takeFrame()) && proc_->canReadLine()) {
            const QString line = QString::fromUtf8(proc_->readLine()).chopped(1);
            const QString word = line.section(' ', 0, 0), rest = line.section(' ', 1);
            // Pictures say the process is there, nothing about the page.
            moved = moved || (word != "alive" && word != "frame" && word != "cursor");
            if (word == "frame" && drawn_) {
                frame_.clear();
                for (const QString& n : rest.split(' ')) frame_.append(n.toInt());
                frameBytes_ = qt::DrawnPage::frameBytes(frame_);
                if (frameBytes_ < 0) {
                    proc_->kill();  // the pictures can no longer be told from the lines
                    return;
                }
            } else if (word == "cursor" && drawn_) {
                drawn_->pointerShape(rest.toInt());
            } else if (word == "loading") {
                loading_ = true;
            } else if (word == "title") {
                title_ = rest.toStdString();
            } else if (word == "url") {
                url_ = rest.toStdString();
            } else if (word == "done") {
                loading_ = false, done_ = std::max(done_, rest.toLongLong());
            } else if ((word == "unanswered" || word == "failed") && rest.toLongLong() == seq_) {
                cameToNothing();
                return;
            }
        }
        if (!busy()) {
            silence_->stop();
            still_->stop();
            return;
        }
        silence_->start();  // heard from: the wait starts again
        if (moved) still_->start();
    }

    qt::DrawnPage* drawn_;  // the area itself where the engine sends pictures, else none
    QPointer<QWidget> area_;
    QString program_;
    QList<int> frame_;        // the picture whose bytes are on the way
    qsizetype frameBytes_ = -1;
    QTimer* silence_;  // the process says nothing at all
    QTimer* still_;    // it says nothing about the page
    QProcess* proc_ = nullptr;
    Sizes sizes_;
    bool sized_ = false;  // the drawing helper has its size
    qint64 seq_ = 0, done_ = 0;
    bool loading_ = false;
    std::string title_, url_;
};

}  // namespace

namespace {
// Whether the helper is beside the program: 1 there, -1 not, 0 not known yet. Looked up once,
// off the GUI thread, which only waits a moment for the answer.
struct HelperLookup {
    std::mutex m;
    std::condition_variable answered;
    int there = 0;
};
std::shared_ptr<HelperLookup> helperLookup;  // the GUI thread's
}  // namespace

void lookForWebHelper(const std::string& programDir) {
    if (helperLookup) return;
    helperLookup = std::make_shared<HelperLookup>();
    std::thread([l = helperLookup, program = programDir + "/vorlane2-web"] {
        qt::keepSessionSignalsAway();
        const int there = ::access(program.c_str(), X_OK) == 0 ? 1 : -1;
        {
            std::lock_guard<std::mutex> hold(l->m);
            l->there = there;
        }
        l->answered.notify_all();
    }).detach();
}

std::unique_ptr<QtWebView> makeWebView(QWidget* parent) {
    const QString program = QCoreApplication::applicationDirPath() + "/vorlane2-web";
    lookForWebHelper(QCoreApplication::applicationDirPath().toStdString());
    int there = 0;
    {
        // A folder that answers at all answers at once; one that hangs costs this moment, and the
        // helper is started anyway: its load then ends as a page that could not be shown.
        std::unique_lock<std::mutex> hold(helperLookup->m);
        helperLookup->answered.wait_for(hold, std::chrono::milliseconds(10), [] { return helperLookup->there != 0; });
        there = helperLookup->there;
    }
    if (there < 0)
        return std::make_unique<BlankWebView>(parent, vl::text("このコンピューターではページを表示できません。"), false);
    if (engineRefusesToStart()) {
        static bool told = false;
        if (!told) {
            told = true;
            std::fputs("vorlane2: the information screen shows no web pages when run as root: the web engine's "
                       "sandbox will not run as root. To show them anyway, start the game with "
                       "QTWEBENGINE_DISABLE_SANDBOX=1; that runs web pages without the sandbox that keeps a "
                       "page's code away from the rest of the system.\n",
                       stderr);
        }
        return std::make_unique<BlankWebView>(parent, vl::text("管理者の権限で動いているため、ここではページを表示できません。"), true);
    }
    return std::make_unique<ProcessWebView>(parent, program);
}

}  // namespace vl
