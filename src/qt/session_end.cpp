/*
 * Turns SIGTERM, SIGINT and SIGHUP into a call on the GUI thread: the handler writes one byte to a
 * pipe, and a notifier on its read end runs `end` from the event loop. The first signal is kept
 * for endingSignal; a later one ends the process at once.
 */
#include "qt/session_end.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <cstdio>

namespace vl::qt {

namespace {

int pipeIn = -1, pipeOut = -1;
std::atomic<int> signalsSeen{0};
std::atomic<int> firstSignal{0};

void onSignal(int sig) {
    // fetch_add returns the earlier count, so only the first signal sees 0.
    if (signalsSeen.fetch_add(1) > 0) {
        ::signal(sig, SIG_DFL);
        ::raise(sig);  // delivered as this handler returns
        return;
    }
    firstSignal = sig;
    // The write may change errno, which the interrupted code must find as it left it.
    const int saved = errno;
    const char byte = static_cast<char>(sig);
    [[maybe_unused]] const ssize_t n = ::write(pipeIn, &byte, 1);
    errno = saved;
}

}  // namespace

void endOnSignals(QObject* owner, std::function<void()> end) {
    int fds[2];
    // A second call, or a failed pipe, installs nothing; non-blocking ends keep the handler from
    // stalling and let the drain stop.
    if (pipeIn >= 0 || ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    pipeOut = fds[0], pipeIn = fds[1];
    auto* notifier = new QSocketNotifier(pipeOut, QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [end = std::move(end)] {
        char byte;
        // Reads until empty, so signals already written raise no second activation.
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

void keepSessionSignalsAway() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, sig);
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int endingSignal() { return firstSignal; }

void endAsSignalSays(int sig) {
    std::fflush(nullptr);
    ::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
    ::_exit(128 + sig);  // only if the signal did not end us
}

}  // namespace vl::qt
