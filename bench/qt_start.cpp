// Start to the first window shown, seen from the X server: the time from just before
// exec of the program to the server mapping its first window (the logo, named "VORLANE 2").
//
// Beside it, the processor time all the program's threads had used by then, which a busy
// machine disturbs far less than the wall time.
//
//   vl_qt_start PROGRAM RUNS    prints "start <ms> cpu <ms>" per run; needs DISPLAY
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

double nowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

std::string nameOf(xcb_connection_t* c, xcb_window_t w) {
    auto cookie = xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 64);
    xcb_get_property_reply_t* r = xcb_get_property_reply(c, cookie, nullptr);
    if (!r) return {};
    std::string name(static_cast<const char*>(xcb_get_property_value(r)),
                     static_cast<std::size_t>(xcb_get_property_value_length(r)));
    std::free(r);
    return name;
}

// Milliseconds of processor time of every thread of a process so far.
double cpuMs(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(tasks.c_str());
    if (!d) return -1;
    double ns = 0;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream f(tasks + "/" + e->d_name + "/schedstat");
        double run = 0;
        if (f >> run) ns += run;
    }
    closedir(d);
    return ns / 1e6;
}

struct Start {
    double shown = -1, cpu = -1;
};

// Milliseconds from fork to the first window of the game mapped, or -1 after 20 s.
Start once(const char* program) {
    Start out;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return out;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);

    const double t0 = nowMs();
    const pid_t pid = fork();
    if (pid == 0) {
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    double shown = -1;
    pollfd pfd{xcb_get_file_descriptor(c), POLLIN, 0};
    while (shown < 0 && nowMs() - t0 < 20'000) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            const double t = nowMs();
            if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                auto* m = reinterpret_cast<xcb_map_notify_event_t*>(e);
                if (shown < 0 && nameOf(c, m->window) == "VORLANE 2") {
                    shown = t - t0;
                    out.cpu = cpuMs(pid);
                }
            } else if ((e->response_type & 0x7f) == XCB_REPARENT_NOTIFY) {
                // A reparenting window manager (XWayland's, for one) puts the window in a
                // frame first: its map is told to the frame, so watch the window itself.
                auto* r = reinterpret_cast<xcb_reparent_notify_event_t*>(e);
                if (shown < 0 && nameOf(c, r->window) == "VORLANE 2") {
                    const uint32_t own = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                    xcb_change_window_attributes(c, r->window, XCB_CW_EVENT_MASK, &own);
                    // Mapped before we asked: now is when we know.
                    auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, r->window), nullptr);
                    if (a && a->map_state != XCB_MAP_STATE_UNMAPPED) {
                        shown = nowMs() - t0;
                        out.cpu = cpuMs(pid);
                    }
                    std::free(a);
                }
            }
            std::free(e);
        }
        if (shown < 0) poll(&pfd, 1, 100);
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    xcb_disconnect(c);
    out.shown = shown;
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: vl_qt_start PROGRAM [RUNS]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::atoi(argv[2]) : 10;
    int failed = 0;
    for (int i = 0; i < runs; ++i) {
        const Start s = once(argv[1]);
        if (s.shown < 0) ++failed;
        else std::printf("start %.3f cpu %.3f\n", s.shown, s.cpu);
        std::fflush(stdout);
        usleep(300'000);
    }
    return failed ? 1 : 0;
}
