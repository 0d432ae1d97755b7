// vorlane2-web: the information screen's web view, in a process of its own so the
// browser engine's memory goes away with it. The game starts it on the first page
// asked for and ends it when the screen closes. One line per message:
//
//   from the game:  embed <window id> <width> <height>   draw inside that window
//                   size <width> <height>
//                   navigate <seq> <percent-encoded address>
//                   quit                                 (so does the end of input)
//   to the game:    loading <seq>      a load started (a link followed counts too);
//                                      seq is the last navigate seen, as below
//                   title <text>
//                   url <text>
//                   done <seq>         a load ended; seq is the one it started under
//                   unanswered <seq>   the engine took that address up without a load
//                                      (a javascript: address) and will say no more
//
// A page's own dialogs (alert, confirm, prompt, a file picker) never open a window:
// they are declined at once and the page goes on.
//                   alive              every 5 s, so a hung process can be told apart
#include <sys/prctl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QGuiApplication>
#include <xcb/xcb.h>
#include <cstdio>
#include <string>

namespace {

constexpr int kStartMs = 3000;

int channel = -1;  // our own copy of stdout: the engine's chatter goes to stderr

void send(const QString& line) {
    QByteArray bytes = line.toUtf8();
    bytes.replace('\n', ' ').replace('\r', ' ');
    bytes.append('\n');
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(channel, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n <= 0) return;
        done += n;
    }
}

// A dialog would be a window of its own, outside the game's, and would hold the page
// (and every address asked for after it) until someone answers it: none is shown.
class Page : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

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
        view_.setPage(new Page(&view_));
        recreated_.page = this;
        view_.installEventFilter(&recreated_);
        QObject::connect(&view_, &QWebEngineView::loadStarted, [this] {
            loading_ = true;
            answered_ = seq_;
            send("loading " + QString::number(seq_));
        });
        QObject::connect(&view_, &QWebEngineView::loadFinished, [this](bool) {
            loading_ = false;
            send("title " + view_.title());
            send("url " + view_.url().toString());
            send("done " + QString::number(answered_));
        });
        QObject::connect(&view_, &QWebEngineView::titleChanged, [](const QString& t) { send("title " + t); });
        QObject::connect(&view_, &QWebEngineView::urlChanged, [](const QUrl& u) { send("url " + u.toString()); });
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
        } else if (w[0] == "size" && w.size() == 3) {
            view_.resize(w[1].toInt(), w[2].toInt());
        } else if (w[0] == "navigate" && w.size() == 3) {
            const qint64 seq = seq_ = w[1].toLongLong();
            // While a load is under way the engine folds the new address into it and says
            // no new start: the end of that load is this address's end (a page whose
            // script holds its renderer ends only when the script lets go).
            if (loading_) answered_ = seq;
            view_.setUrl(QUrl::fromEncoded(w[2]));
            // Otherwise a load starts at once or never: the engine runs a javascript:
            // address in the page shown and reports nothing about it.
            QTimer::singleShot(kStartMs, &view_, [this, seq] {
                if (seq == seq_ && answered_ != seq && !loading_) send("unanswered " + QString::number(seq));
            });
        } else if (w[0] == "quit") {
            QCoreApplication::quit();
        }
    }

private:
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
    xcb_window_t host_ = 0;
    qint64 seq_ = 0;
    qint64 answered_ = 0;  // the last address a load took up
    bool loading_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    // Never outlive the game, however it ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() == 1) return 0;
    channel = dup(STDOUT_FILENO);
    dup2(STDERR_FILENO, STDOUT_FILENO);

    // A page in a small window needs no GL: software drawing here and in the engine
    // spares the GL driver's memory (about 80 MB with Mesa's). One renderer is plenty,
    // and with no GPU process the engine's unsandboxed zygote would only sit idle.
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")) qputenv("QT_XCB_GL_INTEGRATION", "none");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") + " --disable-gpu --renderer-process-limit=1 --no-unsandboxed-zygote");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName("vorlane2-web");
    QApplication::setQuitOnLastWindowClosed(false);

    Embedded page;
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
