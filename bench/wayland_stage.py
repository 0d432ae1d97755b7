"""The game's one window on Wayland against the X11 host on XWayland and a bare Qt window
on Wayland, in one run under one weston (headless, with XWayland): the time from start to
the first window and the memory once the title menu is up. Measures, asserts nothing.

    wayland_stage.py BUILD [RUNS]   (BUILD holds bin/vorlane2, bin/vl_qt_start, bin/vl_qt_bare)

First window: on Wayland, the first buffer the program commits to a surface (from its
protocol trace); on XWayland, the X server mapping the window (vl_qt_start), which comes
before its first paint: the X figure is the kinder one.
"""
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run import pss_kb  # noqa: E402

ATTACH = re.compile(r"-> wl_surface@(\d+)\.attach\(wl_buffer@")


def first_frame_ms(command, env, cwd, settle):
    """Starts a Wayland program; the ms to its first committed buffer, and its PSS after
    `settle` seconds."""
    seen = threading.Event()
    start = time.monotonic()
    p = subprocess.Popen(command, cwd=cwd, env=dict(env, WAYLAND_DEBUG="client"), stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, text=True, errors="replace")
    at = {}

    def read():
        attached = set()
        for line in p.stderr:
            if not seen.is_set():
                m = ATTACH.search(line)
                if m:
                    attached.add(m.group(1))
                elif any("-> wl_surface@%s.commit()" % s in line for s in attached):
                    at["ms"] = (time.monotonic() - start) * 1e3
                    seen.set()
    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    seen.wait(30)
    time.sleep(settle)
    kb = pss_kb(p.pid)
    p.terminate()
    try:
        p.wait(5)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()
    return at.get("ms"), kb


def x11_start_ms(build, env):
    r = subprocess.run([os.path.join(build, "bin", "vl_qt_start"), os.path.join(build, "bin", "vorlane2"), "1"],
                       env=env, capture_output=True, text=True, timeout=60)
    for line in r.stdout.splitlines():
        if line.startswith("start "):
            return float(line.split()[1])
    return None


def x11_memory_kb(build, env, cwd, settle):
    p = subprocess.Popen([os.path.join(cwd, "vorlane2")], cwd=cwd, env=env, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
    time.sleep(settle)
    kb = pss_kb(p.pid)
    p.terminate()
    p.wait(5)
    return kb


def main():
    build = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    tmp = tempfile.mkdtemp(prefix="vorlane2-wayland-bench-")
    runtime = os.path.join(tmp, "runtime")
    os.mkdir(runtime, 0o700)
    for name in ("vorlane2", "fback.jpg", "spcity.jpg"):
        shutil.copy2(os.path.join(build, "bin", name), tmp)
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    socket = "vorlane2-bench-%d" % os.getpid()
    env.update(XDG_RUNTIME_DIR=runtime, WAYLAND_DISPLAY=socket, XDG_SESSION_TYPE="wayland")
    log = os.path.join(tmp, "weston.log")
    weston = subprocess.Popen(["weston", "--backend=headless-backend.so", "--use-pixman", "--xwayland", "--idle-time=0",
                               "--socket=" + socket, "--width=1024", "--height=768", "--log=" + log],
                              env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        display = None
        deadline = time.monotonic() + 20
        while not display and time.monotonic() < deadline:
            time.sleep(0.1)
            if os.path.exists(log):
                m = re.search(r"xserver listening on display (:\d+)", open(log).read())
                display = m and m.group(1)
        if not display:
            sys.exit("weston offered no X display")
        on_x = dict(env, DISPLAY=display)
        wayland = dict(env, QT_QPA_PLATFORM="wayland")
        figures = {"stage": [], "x11": [], "bare": []}
        memory = {"stage": [], "x11": [], "bare": []}
        settle = 4.0  # past the logo: the title menu is up
        for _ in range(runs):  # in turn, so a change of load falls on all three alike
            ms, kb = first_frame_ms([os.path.join(tmp, "vorlane2")], wayland, tmp, settle)
            figures["stage"].append(ms)
            memory["stage"].append(kb)
            figures["x11"].append(x11_start_ms(build, on_x))
            memory["x11"].append(x11_memory_kb(build, on_x, tmp, settle))
            ms, kb = first_frame_ms([os.path.join(build, "bin", "vl_qt_bare")], wayland, tmp, 1.0)
            figures["bare"].append(ms)
            memory["bare"].append(kb)
        names = {"stage": "Wayland stage (one window)", "x11": "X11 host on XWayland",
                 "bare": "bare Qt window on Wayland"}
        print("%d runs each, medians; load average %.1f" % (runs, os.getloadavg()[0]))
        for key, name in names.items():
            times = [t for t in figures[key] if t is not None]
            print("%-28s first window %7.1f ms (of %d)   PSS %6.1f MiB" % (
                name, statistics.median(times) if times else float("nan"), len(times),
                statistics.median(memory[key]) / 1024))
    finally:
        weston.terminate()
        weston.wait(10)
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
