#include "qt/session_end.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>

namespace vl::qt {

namespace {

int pipeIn = -1, pipeOut = -1;
std::atomic<int> signalsSeen{0};

void onSignal(int sig) {
    if (signalsSeen.fetch_add(1) > 0) {
        ::signal(sig, SIG_DFL);
        ::raise(sig);  // delivered as this handler returns
        return;
    }
    const int saved = errno;
    const char byte = static_cast<char>(sig);
    [[maybe_unused]] const ssize_t n = ::write(pipeIn, &byte, 1);
    errno = saved;
}

}  // namespace

void endOnSignals(QObject* owner, std::function<void()> end) {
    int fds[2];
    if (pipeIn >= 0 || ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    pipeOut = fds[0], pipeIn = fds[1];
    auto* notifier = new QSocketNotifier(pipeOut, QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [end = std::move(end)] {
        char byte;
        while (::read(pipeOut, &byte, 1) > 0) {
        }
        end();
    });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction old {};
        // A signal ignored by whoever started us (nohup) stays ignored.
        if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) ::sigaction(sig, &sa, nullptr);
    }
}

}  // namespace vl::qt
