// vorlane2-web: the information screen's web view, in a process of its own so the
// browser engine's memory goes away with it. The game starts it on the first page
// asked for and ends it when the screen closes. One line per message:
//
//   from the game:  embed <window id> <width> <height>   draw inside that window
//                   draw <width> <height>                draw on no screen: pictures instead;
//                                                        first, on the offscreen platform
//                   size <width> <height>
//                   navigate <seq> <percent-encoded address>
//                   quit                                 (so does the end of input)
//                   drawn, mouse, leave, wheel, key, focus   (when drawing: see drawn.cpp)
//   to the game:    loading <seq>      a load started (a link followed counts too);
//                                      seq is the last navigate seen, as below
//                   progress <percent> the load under way moved on
//                   title <text>
//                   url <text>
//                   done <seq>         a load ended; seq is the one it started under
//                   unanswered <seq>   the engine took that address up without a load
//                                      (a javascript: address) and will say no more
//                   failed <seq>       the load under way was given up: it stood still,
//                                      or the page's renderer stopped answering
//                   alive              every 5 s, so a hung process can be told apart
//                   frame <width> <height> <x> <y> <w> <h>   when drawing: the part of the
//                                      page's picture that changed, its bytes right after
//                                      the line (32-bit premultiplied ARGB, row by row)
//                   cursor <shape>     when drawing: the pointer's shape over the page
//                                      changed (a Qt::CursorShape)
//
// A page's own dialogs (alert, confirm, prompt, a file picker) never open a window:
// they are declined at once and the page goes on. So are its requests for more
// (notifications, the location, a camera, the full screen), and window.open gives
// it no window.
//
// The engine's own diagnostics on standard error (a screenful about graphics each
// start) go nowhere unless VORLANE2_WEB_DEBUG is set.
#include <fcntl.h>
#include <sys/prctl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEnginePage>
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
#include <QWebEnginePermission>
#endif
#include <QWebEngineProfile>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "drawn.h"
#include <xcb/xcb.h>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

namespace {

constexpr int kStartMs = 3000;
// A load whose progress stands still this long is given up: a server that sent part
// of a page and no more, or none at all.
constexpr int kStalledMs = 20000;
// The page's renderer is asked every second to answer. One silent this long is ended
// (a page that loops for ever would also keep a core busy), and so is one that has
// missed an answer when the next address is asked for.
constexpr int kProbeMs = 1000;
constexpr int kHungMs = 10000;
constexpr int kSlowMs = 1500;

int channel = -1;  // our own copy of stdout: the engine's chatter goes to stderr

void writeAll(const QByteArray& bytes) {
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(channel, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n <= 0) return;
        done += n;
    }
}

// One line of input, read before Qt starts; empty at the end of input.
QByteArray firstLine() {
    QByteArray line;
    char c;
    while (line.size() < 65536 && ::read(STDIN_FILENO, &c, 1) == 1 && c != '\n') line.append(c);
    return line;
}

void send(const QString& line) {
    QByteArray bytes = line.toUtf8();
    bytes.replace('\n', ' ').replace('\r', ' ');
    bytes.append('\n');
    writeAll(bytes);
}

// A dialog would be a window of its own, outside the game's, and would hold the page
// (and every address asked for after it) until someone answers it: none is shown.
class Page : public QWebEnginePage {
public:
    explicit Page(QObject* parent) : QWebEnginePage(parent) {
        // Nobody is there to answer a page's requests, and a request never answered
        // leaves the page waiting: each is declined at once.
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        connect(this, &QWebEnginePage::permissionRequested, this, [](QWebEnginePermission p) { p.deny(); });
#else
        connect(this, &QWebEnginePage::featurePermissionRequested, this,
                [this](const QUrl& origin, Feature feature) {
                    setFeaturePermission(origin, feature, PermissionDeniedByUser);
                });
#endif
        connect(this, &QWebEnginePage::fullScreenRequested, [](QWebEngineFullScreenRequest r) { r.reject(); });
        connect(this, &QWebEnginePage::registerProtocolHandlerRequested,
                [](QWebEngineRegisterProtocolHandlerRequest r) { r.reject(); });
        connect(this, &QWebEnginePage::fileSystemAccessRequested,
                [](QWebEngineFileSystemAccessRequest r) { r.reject(); });
        // A window opened by the page would have nowhere to show: the page gets none,
        // and no handle that pretends there is one. The engine's own refusal covers
        // only opening without a click, so window.open itself answers null everywhere.
        settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        QWebEngineScript noWindows;
        noWindows.setName(QStringLiteral("no windows"));
        noWindows.setInjectionPoint(QWebEngineScript::DocumentCreation);
        noWindows.setWorldId(QWebEngineScript::MainWorld);
        noWindows.setRunsOnSubFrames(true);
        // document.open with three arguments is window.open by another name.
        noWindows.setSourceCode(QStringLiteral(
            "Object.defineProperty(window, 'open', {value: function open() { return null; },"
            " writable: false, configurable: false});"
            "{ const open = Document.prototype.open;"
            "  Object.defineProperty(Document.prototype, 'open', {value: function(...a) {"
            "    return a.length > 2 ? null : open.apply(this, a); }, writable: false, configurable: false}); }"));
        // The profile's scripts reach the engine's first page renderer too; the page's own
        // reached only the renderers started after it. The helper has this one page.
        profile()->scripts()->insert(noWindows);
        // The page's menu offers only what works here: each of these needs a window or a
        // file of its own, which nothing here opens or asks for.
        for (const WebAction a : {SavePage, ViewSource, OpenLinkInNewWindow, OpenLinkInNewTab, OpenLinkInNewBackgroundTab,
                                  DownloadLinkToDisk, DownloadImageToDisk, DownloadMediaToDisk})
            action(a)->setVisible(false);
    }

protected:
    void javaScriptAlert(const QUrl&, const QString&) override {}
    bool javaScriptConfirm(const QUrl&, const QString& question) override {
        // The engine asks this when a page would keep the player from leaving it: the
        // address asked for goes ahead. Anything a page itself asks is declined.
        return question == QCoreApplication::translate(
                               "QWebEnginePage",
                               "Are you sure you want to leave this page? Changes that you made may not be saved.");
    }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override { return false; }
    QStringList chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) override { return {}; }
};

class Embedded {
public:
    Embedded() {
        page_ = new Page(&view_);
        view_.setPage(page_);
        recreated_.page = this;
        view_.installEventFilter(&recreated_);
        QObject::connect(&view_, &QWebEngineView::loadStarted, [this] {
            loading_ = true, waiting_ = false, quiet_ = false;
            answered_ = seq_;
            moved_.restart();
            send("loading " + QString::number(seq_));
        });
        QObject::connect(&view_, &QWebEngineView::loadProgress, [this](int percent) {
            moved_.restart();
            if (loading_ && !quiet_) send("progress " + QString::number(percent));
        });
        QObject::connect(&view_, &QWebEngineView::loadFinished, [this](bool) {
            loading_ = false, waiting_ = false;
            if (quiet_) return;
            send("title " + view_.title());
            send("url " + view_.url().toString());
            send("done " + QString::number(answered_));
        });
        QObject::connect(&view_, &QWebEngineView::titleChanged, [this](const QString& t) {
            if (!quiet_) send("title " + t);
        });
        QObject::connect(&view_, &QWebEngineView::urlChanged, [this](const QUrl& u) {
            if (!quiet_) send("url " + u.toString());
        });
        QObject::connect(page_, &QWebEnginePage::renderProcessTerminated, [this] { rendererGone(); });
        probe_.setInterval(kProbeMs);
        QObject::connect(&probe_, &QTimer::timeout, [this] { watch(); });
        probe_.start();
        moved_.start();
        clock_.start();
    }

    void handle(const QByteArray& line) {
        const QList<QByteArray> w = line.trimmed().split(' ');
        if (w.isEmpty()) return;
        if (w[0] == "embed" && w.size() == 4) {
            host_ = static_cast<xcb_window_t>(w[1].toULongLong());
            // Never a window of its own that a window manager would frame.
            view_.setWindowFlags(Qt::FramelessWindowHint | Qt::Tool | Qt::X11BypassWindowManagerHint);
            view_.setGeometry(0, 0, w[2].toInt(), w[3].toInt());
            view_.winId();
            moveIntoHost();
            view_.show();
        } else if (w[0] == "draw" && w.size() == 3) {
            view_.setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);
            view_.setGeometry(0, 0, w[1].toInt(), w[2].toInt());
            drawn_ = std::make_unique<Drawn>(view_, writeAll);
            view_.show();
        } else if (drawn_ && drawn_->handle(w)) {
        } else if (w[0] == "size" && w.size() == 3) {
            view_.resize(w[1].toInt(), w[2].toInt());
        } else if (w[0] == "navigate" && w.size() == 3) {
            seq_ = w[1].toLongLong();
            next_ = QUrl::fromEncoded(w[2]);
            // A renderer that is not answering would hold the next address as long as it
            // hangs: it is asked first, and one that stays silent is ended and the address
            // goes to a new one. (The asking each second cannot tell: a page may have just
            // begun to loop, and the next address would then be taken for the culprit.)
            renderer_ = page_->renderProcessPid();
            if (ending_ || (renderer_ && silentFor() > kSlowMs)) {
                again();
            } else if (renderer_) {
                goIfAnswered();
            } else {
                go();
            }
        } else if (w[0] == "quit") {
            QCoreApplication::quit();
        }
    }

private:
    void go() {
        const qint64 seq = seq_;
        const QUrl url = asked_ = std::exchange(next_, QUrl());
        askedAt_ = clock_.elapsed();
        // While a load is under way the engine folds the new address into it and says
        // no new start: the end of that load is this address's end (a page whose
        // script holds its renderer ends only when the script lets go).
        if (loading_) answered_ = seq;
        quiet_ = false, waiting_ = true;
        moved_.restart();
        view_.setUrl(url);
        // Otherwise a load starts at once or never: the engine runs a javascript:
        // address in the page shown and reports nothing about it.
        QTimer::singleShot(kStartMs, &view_, [this, seq] {
            if (seq == seq_ && answered_ != seq && !loading_ && waiting_) {
                waiting_ = false;
                send("unanswered " + QString::number(seq));
            }
        });
    }

    void goIfAnswered() {
        const int round = ++checks_;
        page_->runJavaScript(QStringLiteral("1"), QWebEngineScript::ApplicationWorld,
                             [this, round, pid = renderer_](const QVariant& v) {
                                 if (v.toInt() != 1 || round != checks_ || pid != renderer_) return;
                                 ++checks_;
                                 silentSince_ = -1;
                                 if (!next_.isEmpty()) go();
                             });
        QTimer::singleShot(kSlowMs, &view_, [this, round] {
            if (round != checks_) return;
            ++checks_;
            if (!next_.isEmpty()) again();
        });
    }

    // Every second: is the page's renderer still there to answer, and is the load under
    // way still moving?
    void watch() {
        renderer_ = page_->renderProcessPid();
        if (!renderer_) {
            silentSince_ = -1;  // nothing to ask yet: the engine is still starting one
        } else {
            if (silentSince_ < 0) silentSince_ = clock_.elapsed();
            // An isolated world, so the page's own script cannot answer in its place; every
            // tick asks afresh, as an answer lost with a document that went is never given.
            page_->runJavaScript(QStringLiteral("1"), QWebEngineScript::ApplicationWorld,
                                 [this, pid = renderer_](const QVariant& v) {
                                     if (v.toInt() == 1 && pid == renderer_) silentSince_ = -1;
                                 });
        }
        if (ending_) return;  // until the engine says the one ended has gone
        const bool pending = (loading_ || waiting_) && !quiet_;
        if (renderer_ && silentFor() > kHungMs) {
            if (pending && silentSince_ < askedAt_) {
                // The page shown before went silent before this address was asked for and
                // holds it, even once the engine says its load started: it never had its turn.
                again();
            } else {
                if (pending) giveUp();
                endRenderer();
            }
        } else if (loading_ && !quiet_ && moved_.elapsed() > kStalledMs) {
            giveUp();
            page_->triggerAction(QWebEnginePage::Stop);
        }
    }

    qint64 silentFor() const { return silentSince_ < 0 ? 0 : clock_.elapsed() - silentSince_; }

    void giveUp() {
        quiet_ = true, waiting_ = false;
        send("failed " + QString::number(seq_));
    }

    void endRenderer() {
        if (!renderer_ || ending_) return;
        ending_ = true;
        ::kill(static_cast<pid_t>(renderer_), SIGKILL);
    }

    // The address asked for last goes to a new renderer once this one has gone.
    void again() {
        if (next_.isEmpty()) next_ = asked_;
        quiet_ = true;
        endRenderer();
        // Should the engine not say that it has gone, the address is not left waiting.
        QTimer::singleShot(kSlowMs, &view_, [this] {
            if (!next_.isEmpty()) go();
        });
    }

    void rendererGone() {
        // One that went by itself (it crashed, or was killed from outside) takes the load
        // under way with it; the engine would call that load finished.
        if (!ending_ && (loading_ || waiting_) && !quiet_ && next_.isEmpty()) giveUp();
        renderer_ = 0;
        ending_ = false;
        silentSince_ = -1;
        loading_ = false;
        // The address asked for goes to a new renderer once the engine has let go of this one.
        if (!next_.isEmpty()) QTimer::singleShot(0, &view_, [this] {
                if (!next_.isEmpty()) go();
            });
    }

    // Our window is moved into the game's on the server; again whenever Qt makes it
    // anew (it does when the page first draws with GL).
    void moveIntoHost() {
        auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11 || !host_ || !view_.testAttribute(Qt::WA_WState_Created)) return;
        xcb_reparent_window(x11->connection(), static_cast<xcb_window_t>(view_.winId()), host_, 0, 0);
        xcb_flush(x11->connection());
    }

    struct Recreated : QObject {
        Embedded* page = nullptr;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::WinIdChange) page->moveIntoHost();
            return false;
        }
    } recreated_;
    QWebEngineView view_;
    std::unique_ptr<Drawn> drawn_;
    Page* page_ = nullptr;
    xcb_window_t host_ = 0;
    qint64 seq_ = 0;
    qint64 answered_ = 0;  // the last address a load took up
    bool loading_ = false;
    bool waiting_ = false;  // an address asked for has not started a load yet
    bool quiet_ = false;    // the load under way was given up: nothing more is said of it
    QUrl asked_;            // the address asked for last
    QUrl next_;             // an address waiting for a hung renderer to go
    QTimer probe_;
    QElapsedTimer moved_;       // since the load under way last moved on
    QElapsedTimer clock_;
    qint64 silentSince_ = -1;   // on clock_: the renderer was asked then and has not answered since
    qint64 askedAt_ = 0;        // on clock_: the address asked for last
    qint64 renderer_ = 0;       // its process
    bool ending_ = false;       // it was told to end and has not gone yet
    int checks_ = 0;            // the asking before an address goes to it; a later one counts
};

}  // namespace

int main(int argc, char** argv) {
    // Never outlive the game, however it ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() == 1) return 0;
    channel = dup(STDOUT_FILENO);
    // The engine and its processes write diagnostics to both; the player has no use for them.
    if (qEnvironmentVariableIsEmpty("VORLANE2_WEB_DEBUG")) {
        const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (nowhere >= 0) dup2(nowhere, STDERR_FILENO);
    }
    dup2(STDERR_FILENO, STDOUT_FILENO);

    // A page in a small window needs no GL: software drawing here and in the engine
    // spares the GL driver's memory (about 80 MB with Mesa's). One renderer is plenty,
    // and with no GPU process the engine's unsandboxed zygote would only sit idle.
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")) qputenv("QT_XCB_GL_INTEGRATION", "none");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") + " --disable-gpu --renderer-process-limit=1 --no-unsandboxed-zygote");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Drawing on no screen: the screen is made the page's size before Qt starts, so that the
    // page's pop-ups (a list's choices, the context menu) are placed and sized to fit inside
    // the page, as a browser's fit inside the screen. The game says the size first.
    QByteArray first;
    QTemporaryFile screen(QDir::tempPath() + QStringLiteral("/vorlane2-web-XXXXXX.json"));
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen") {
        first = firstLine();
        const QList<QByteArray> w = first.trimmed().split(' ');
        const double scale = qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qgetenv("QT_SCALE_FACTOR").toDouble() : 1.0;
        if (w.size() == 3 && w[0] == "draw" && w[1].toInt() > 0 && w[2].toInt() > 0 && scale > 0 && screen.open()) {
            screen.write(QStringLiteral("{\"screens\": [{\"name\": \"page\", \"x\": 0, \"y\": 0, \"width\": %1, "
                                        "\"height\": %2}]}")
                             .arg(std::ceil(w[1].toInt() * scale)).arg(std::ceil(w[2].toInt() * scale)).toUtf8());
            screen.close();
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screen.fileName()));
        }
    }
    QApplication app(argc, argv);
    screen.remove();
    QApplication::setApplicationName("vorlane2-web");
    QApplication::setQuitOnLastWindowClosed(false);

    Embedded page;
    if (!first.isEmpty()) page.handle(first);
    QTimer alive;
    QObject::connect(&alive, &QTimer::timeout, [] { send("alive"); });
    alive.start(5000);
    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buf[4096];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            QCoreApplication::quit();  // the game has gone, or closed the screen
            input.setEnabled(false);
            return;
        }
        pending.append(buf, n);
        for (qsizetype nl; (nl = pending.indexOf('\n')) >= 0;) {
            page.handle(pending.left(nl));
            pending.remove(0, nl + 1);
        }
    });
    return QApplication::exec();
}
