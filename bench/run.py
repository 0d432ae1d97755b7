"""Runs every benchmark and writes docs/performance.md with its plot.

run.py BUILDDIR [OUTDIR]

BUILDDIR is a build with the Qt host, the web view and the benchmarks (build/ for
`make bench`). Headless figures come from vl_bench (Google Benchmark); the real
program's figures from vl_qt_perf and vl_qt_start and from the shipped program
itself, each on a private Xvfb of its own. Every figure is taken over repeated runs
and given as a median and a percentile, since the machine may be shared and busy.
Stdlib only.
"""
import datetime
import json
import os
import platform
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "gui"))
from xsession import XSession  # noqa: E402

RUNS_TIMERS = 3       # 10 s each
RUNS_GAMEOVER = 3     # about 20 s each
RUNS_BATTLE = 3       # about 10 s each
RUNS_LATENCY = 2      # 40 s each
RUNS_START = 10
RUNS_MEMORY = 5
CPU_SECONDS = 15

# Windows and controls in desktop pixels (15 twips a pixel), as the GUI tests use them.
MENU = (204, 183, 394, 250)
MODES = (204, 167, 383, 196)
LANES = (170, 150, 461, 341)
INFO = (153, 83, 500, 215)
INFO_GROWN = (153, 83, 500, 526)
START_GAME = (204 + (600 + 2295 // 2) // 15, 183 + (1680 + 375 // 2) // 15)
LANES_ENTRY = (204 + (480 + 4935 // 2) // 15, 167 + (1320 + 375 // 2) // 15)
INFOMATION = (204 + 236, 183 + 168)
OK = (153 + 180, 83 + 188)
NO = (153 + 260, 83 + 188)
HOME_COLOUR = (0x1D, 0x2B, 0x3A)
WEB_INSIDE = (153 + 16 + 10, 83 + 240 + 10)


def log(*a):
    print(*a, file=sys.stderr, flush=True)


def pct(values, q):
    """The q-quantile (0..1) by linear interpolation; None for no values."""
    v = sorted(values)
    if not v:
        return None
    k = (len(v) - 1) * q
    lo = int(k)
    hi = min(lo + 1, len(v) - 1)
    return v[lo] + (v[hi] - v[lo]) * (k - lo)


def median(values):
    return pct(values, 0.5)


def put_section(doc, begin, end, new):
    """Writes `new` (which starts with `begin` and ends with `end`) over that section of the
    file doc, or adds it at the end when the file has none yet."""
    text = open(doc).read() if os.path.exists(doc) else ""
    if begin in text and end in text:
        text = re.sub(re.escape(begin) + ".*?" + re.escape(end) + "\n?", lambda _: new, text, flags=re.S)
    else:
        text = text.rstrip("\n") + "\n\n" + new
    with open(doc, "w") as f:
        f.write(text)


# --- machine ------------------------------------------------------------------
def machine():
    model = "unknown"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return {"nproc": os.cpu_count(), "cpu": model, "kernel": platform.release(),
            "date": datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC"),
            "load": os.getloadavg()}


# --- headless -----------------------------------------------------------------
def headless(build):
    exe = os.path.join(build, "bin", "vl_bench")
    out = subprocess.run([exe, "--benchmark_format=json", "--benchmark_repetitions=9",
                          "--benchmark_report_aggregates_only=false",
                          "--benchmark_filter=BM_Lanes(StrikingKeyPressMidLane|Level9SimulatedSecond)"],
                         capture_output=True, text=True, check=True).stdout
    runs = [b for b in json.loads(out)["benchmarks"] if b.get("run_type") == "iteration"]
    press = [b["real_time"] * {"ns": 1e-3, "us": 1.0}[b["time_unit"]] for b in runs
             if b["run_name"].startswith("BM_LanesStrikingKeyPressMidLane")]
    sim = [b["sim_s_per_real_s"] for b in runs if b["run_name"].startswith("BM_LanesLevel9SimulatedSecond")]
    return {"press_us": press, "sim_rate": sim}


# --- a private display ----------------------------------------------------------
class Display:
    def __init__(self):
        r, w = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", "800x600x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        data = b""
        while not data.endswith(b"\n"):
            chunk = os.read(r, 16)
            if not chunk:
                raise RuntimeError("Xvfb exited at start")
            data += chunk
        os.close(r)
        self.tmp = tempfile.mkdtemp(prefix="vorlane2-bench-")
        self.env = dict(os.environ, DISPLAY=":" + data.decode().strip(), XDG_RUNTIME_DIR=self.tmp)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env.pop("QT_QPA_PLATFORM", None)

    def run(self, *args, timeout=300):
        return subprocess.run(args, env=self.env, capture_output=True, text=True, timeout=timeout, cwd=self.tmp)

    def close(self):
        self.proc.terminate()
        self.proc.wait()
        shutil.rmtree(self.tmp, ignore_errors=True)


def cpu_jiffies():
    """(busy, total) jiffies of the whole machine, from /proc/stat."""
    with open("/proc/stat") as f:
        v = [int(x) for x in f.readline().split()[1:]]
    idle = v[3] + v[4]
    return sum(v) - idle, sum(v)


def harness_lines(build, *args, timeout=300):
    """Runs vl_qt_perf on a fresh display; returns {key: [values]}."""
    d = Display()
    b0, t0 = cpu_jiffies()
    try:
        r = d.run(os.path.join(build, "bin", "vl_qt_perf"), *args, timeout=timeout)
    finally:
        d.close()
    b1, t1 = cpu_jiffies()
    if r.returncode != 0:
        log("vl_qt_perf %s failed: %s" % (" ".join(args), r.stderr[-2000:]))
    got = {}
    for line in r.stdout.splitlines():
        parts = line.split()
        if len(parts) == 2:
            got.setdefault(parts[0], []).append(float(parts[1]))
    got["busy"] = [100.0 * (b1 - b0) / max(1, t1 - t0)]  # the whole machine, all processes
    return got


def real_timers(build, mode="timers"):
    """Runs with the lanes game ("timers") or the two timers alone ("timers-bare"); main runs
    both kinds one after the other, so both see much the same neighbours."""
    poll, lane, per_run = [], [], []
    for i in range(RUNS_TIMERS):
        got = harness_lines(build, mode, "10")
        p = [abs(v - 10) for v in got.get("poll10", [])]
        l_ = [abs(v - 20) for v in got.get("lane20", [])]
        per_run.append((median(p), pct(p, 0.99), median(l_), pct(l_, 0.99), got["busy"][0]))
        poll += p
        lane += l_
        log("%s run %d: poll median %.3f p99 %.3f; lane median %.3f p99 %.3f; machine busy %.0f%%" %
            ((mode, i + 1) + per_run[-1]))
    return {"poll": poll, "lane": lane, "per_run": per_run}


def real_endings(build):
    over, battle, busy = [], [], []
    for i in range(RUNS_GAMEOVER):
        got = harness_lines(build, "gameover")
        over += got.get("gameover", [])
        busy.append(got["busy"][0])
        log("game over run %d: %s" % (i + 1, over[-1:] or "none"))
    for i in range(RUNS_BATTLE):
        got = harness_lines(build, "battle5")
        battle += got.get("battle5", [])
        busy.append(got["busy"][0])
        log("battle run %d: %s" % (i + 1, battle[-1:] or "none"))
    return {"gameover": over, "battle": battle, "busy": busy}


def real_latency(build):
    lat, same, paint, busy = [], 0, [], []
    for i in range(RUNS_LATENCY):
        got = harness_lines(build, "latency", "40")
        lat += got.get("latency", [])
        paint += got.get("paint_after_tick", [])
        busy.append(got["busy"][0])
        same += int(sum(got.get("latency_same", [0])))
        log("latency run %d: %d presses timed" % (i + 1, len(got.get("latency", []))))
    return {"latency": lat, "same": same, "paint": paint, "busy": busy}


def real_start(build):
    """The game's first window and a bare Qt frameless window's, one start of each in turn."""
    d = Display()
    b0, t0 = cpu_jiffies()
    out = {"start": [], "cpu": [], "bare": [], "bare_cpu": []}
    try:
        for _ in range(RUNS_START):
            for program, wall, cpu in (("vorlane2", "start", "cpu"), ("vl_qt_bare", "bare", "bare_cpu")):
                r = d.run(os.path.join(build, "bin", "vl_qt_start"), os.path.join(build, "bin", program), "1")
                for line in r.stdout.splitlines():
                    if line.startswith("start "):
                        out[wall].append(float(line.split()[1]))
                        out[cpu].append(float(line.split()[3]))
    finally:
        d.close()
    b1, t1 = cpu_jiffies()
    out["busy"] = 100.0 * (b1 - b0) / max(1, t1 - t0)
    return out


# --- the shipped program from outside ------------------------------------------
def status_kb(pid, key):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith(key + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def descendants(pid):
    children = {}
    for d in os.listdir("/proc"):
        if d.isdigit():
            try:
                with open("/proc/%s/stat" % d) as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(ppid, []).append(int(d))
            except (OSError, ValueError, IndexError):
                pass
    out, todo = [], [pid]
    while todo:
        for c in children.get(todo.pop(), []):
            out.append(c)
            todo.append(c)
    return out


def pss_kb(pid):
    """Proportional set size: each shared page split among the processes that map it."""
    try:
        with open("/proc/%d/smaps_rollup" % pid) as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def process_name(pid):
    """The command's name, and the engine's process type where it gives one."""
    try:
        with open("/proc/%d/comm" % pid) as f:
            name = f.read().strip()
        with open("/proc/%d/cmdline" % pid) as f:
            kind = next((a.split("=", 1)[1] for a in f.read().split("\0") if a.startswith("--type=")), None)
    except OSError:
        return "?"
    return name + (" (%s)" % kind if kind else "")


class PixelReader:
    """Reads one pixel of the root window straight from the X server (libX11 through ctypes),
    a millisecond a read where ImageMagick's import takes a tenth of a second."""

    def __init__(self, display):
        import ctypes
        import ctypes.util
        self.c = ctypes
        self.x = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XGetImage.restype = ctypes.c_void_p
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                     ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x.XGetPixel.restype = ctypes.c_ulong
        self.x.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        self.x.XFree.argtypes = [ctypes.c_void_p]
        self.x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.dpy = self.x.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError("cannot open " + display)
        self.root = self.x.XDefaultRootWindow(self.dpy)

    def __call__(self, x, y):
        img = self.x.XGetImage(self.dpy, self.root, x, y, 1, 1, 0xFFFFFFFF, 2)  # ZPixmap
        v = self.x.XGetPixel(img, 0, 0)
        # XDestroyImage is a macro: free the pixels (after four ints in XImage), then the image.
        data = self.c.c_void_p.from_address(img + 16)
        self.x.XFree(data)
        self.x.XFree(self.c.c_void_p(img))
        return ((v >> 16) & 255, (v >> 8) & 255, v & 255)

    def close(self):
        self.x.XCloseDisplay(self.dpy)


def mib(kb):
    return kb / 1024.0


def memory_once(build):
    s = XSession(os.path.join(build, "bin"))
    got = {}
    try:
        s.start()
        assert s.wait_window(MENU, timeout=20), "no title menu"
        time.sleep(3)
        pid = s.proc.pid
        got["menu"] = mib(status_kb(pid, "VmRSS"))
        got["menu_anon"] = mib(status_kb(pid, "RssAnon"))
        got["menu_file"] = mib(status_kb(pid, "RssFile"))
        s.click(*INFOMATION)
        assert s.wait_window(INFO, timeout=5), "no information screen"
        time.sleep(1)
        pixel = PixelReader(s.display)
        try:
            s.click(*OK)  # returns once the click is on the server
            t0 = time.monotonic()
            shown = s.wait_for(lambda: pixel(*WEB_INSIDE) == HOME_COLOUR, 30, step=0.005)
            got["shown_s"] = time.monotonic() - t0
        finally:
            pixel.close()
        assert shown, "no home page"
        assert s.wait_window(INFO_GROWN, timeout=5), "the window did not grow"
        time.sleep(3)
        kids = descendants(pid)
        got["open"] = mib(status_kb(pid, "VmRSS"))
        got["open_helpers"] = [mib(status_kb(k, "VmRSS")) for k in kids]
        got["open_helpers_pss"] = [mib(pss_kb(k)) for k in kids]
        got["open_helper_names"] = [process_name(k) for k in kids]
        s.click(*NO)
        assert s.wait_window(MENU, timeout=5), "NO! did not return"
        time.sleep(3)
        got["closed"] = mib(status_kb(pid, "VmRSS"))
        got["closed_helpers"] = len(descendants(pid))
    finally:
        s.close()
    return got


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


def cpu_share(pid, seconds):
    hz = os.sysconf("SC_CLK_TCK")
    t0, c0 = time.monotonic(), cpu_ticks(pid)
    time.sleep(seconds)
    t1, c1 = time.monotonic(), cpu_ticks(pid)
    return 100.0 * (c1 - c0) / hz / (t1 - t0)


def cpu_once(build):
    s = XSession(os.path.join(build, "bin"))
    got = {}
    try:
        s.start()
        assert s.wait_window(MENU, timeout=20), "no title menu"
        time.sleep(2)
        got["menu"] = cpu_share(s.proc.pid, CPU_SECONDS)
        s.click(*START_GAME)
        assert s.wait_window(MODES, timeout=5), "no mode select"
        s.click(*LANES_ENTRY)
        assert s.wait_window(LANES, timeout=5), "no lanes game"
        time.sleep(1)
        got["lanes"] = cpu_share(s.proc.pid, CPU_SECONDS)  # left alone, it ends at 19.6 s
    finally:
        s.close()
    return got


# --- the plot -------------------------------------------------------------------
def svg_histogram(poll, lane, path):
    """Histogram of period errors, 0.1 ms bins to 3 ms and one bin beyond; log counts."""
    import math
    bins = 30
    width, height, left, bottom, top = 720, 360, 60, 40, 30
    pw, ph = width - left - 20, height - bottom - top

    def counts(values):
        c = [0] * (bins + 1)
        for v in values:
            c[min(int(v / 0.1), bins)] += 1
        return c

    series = [("10 ms poll", "#1f77b4", counts(poll)), ("20 ms lane", "#d62728", counts(lane))]
    peak = max(max(c) for _, _, c in series) or 1
    ymax = math.ceil(math.log10(peak + 1)) or 1

    def y(count):
        return top + ph - (ph * math.log10(count + 1) / ymax if count else 0)

    bw = pw / (bins + 1)
    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" font-family="sans-serif" '
           'font-size="11">' % (width, height),
           '<rect width="100%" height="100%" fill="white"/>',
           '<text x="%d" y="18" font-size="13">Tick-period error on the real host (|period - interval|), '
           'all runs</text>' % left]
    for i in range(ymax + 1):
        yy = top + ph - ph * i / ymax
        out.append('<line x1="%d" x2="%d" y1="%.1f" y2="%.1f" stroke="#ddd"/>' % (left, left + pw, yy, yy))
        out.append('<text x="%d" y="%.1f" text-anchor="end">%d</text>' % (left - 4, yy + 4, 10 ** i))
    for k, (name, colour, c) in enumerate(series):
        for i, n in enumerate(c):
            if n:
                x = left + i * bw + k * bw / 2
                out.append('<rect x="%.1f" y="%.1f" width="%.1f" height="%.1f" fill="%s"/>' %
                           (x, y(n), bw / 2 - 0.5, top + ph - y(n), colour))
        lx = left + 0.72 * pw  # right of the p99 line
        out.append('<rect x="%.1f" y="%d" width="10" height="10" fill="%s"/><text x="%.1f" y="%d">%s (%d periods)</text>'
                   % (lx, top + 24 + 16 * k, colour, lx + 15, top + 33 + 16 * k, name, sum(c)))
    for ms_, label in ((0.5, "median goal"), (2.0, "p99 goal")):
        x = left + ms_ / 0.1 * bw
        out.append('<line x1="%.1f" x2="%.1f" y1="%d" y2="%d" stroke="#444" stroke-dasharray="4,3"/>' %
                   (x, x, top, top + ph))
        out.append('<text x="%.1f" y="%d">%s</text>' % (x + 3, top + 10, label))
    for i in range(0, bins + 1, 5):
        x = left + i * bw
        out.append('<text x="%.1f" y="%d" text-anchor="middle">%s</text>' %
                   (x, top + ph + 14, "%.1f" % (i * 0.1) if i < bins else "≥3"))
    out.append('<text x="%d" y="%d" text-anchor="middle">period error, ms (0.1 ms bins)</text>' %
               (left + pw / 2, height - 6))
    out.append('<text x="14" y="%d" transform="rotate(-90 14 %d)" text-anchor="middle">periods (log)</text>' %
               (top + ph / 2, top + ph / 2))
    out.append('<line x1="%d" x2="%d" y1="%d" y2="%d" stroke="black"/>' % (left, left + pw, top + ph, top + ph))
    out.append("</svg>")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


# --- the page -------------------------------------------------------------------
def fmt(v, pattern="%.2f"):
    return "—" if v is None else pattern % v


def verdict(ok):
    return "met" if ok else "**missed**"


def write_doc(path, m, h, t, bare, e, lat, start, mem, cpu):
    press_med = median(h["press_us"])
    sim_med = median(h["sim_rate"])
    pm, p99 = median(t["poll"]), pct(t["poll"], 0.99)
    lm, l99 = median(t["lane"]), pct(t["lane"], 0.99)
    over_dev = [abs(v - 19.60) * 1000 for v in e["gameover"]]
    battle_dev = [abs(v - 10.00) * 1000 for v in e["battle"]]
    lat_med, lat99 = median(lat["latency"]), pct(lat["latency"], 0.99)
    start_busy = start["busy"]
    bare_med, cpu_med, bare_cpu_med = median(start["bare"]), median(start["cpu"]), median(start["bare_cpu"])
    start = start["start"]
    start_med, start90 = median(start), pct(start, 0.9)
    ratio = start_med / bare_med if start_med and bare_med else None
    cpu_ratio = cpu_med / bare_cpu_med if cpu_med and bare_cpu_med else None
    menu = [g["menu"] for g in mem]
    opened = [g["open"] for g in mem]
    helpers = [sum(g["open_helpers"]) for g in mem]
    helpers_pss = [sum(g["open_helpers_pss"]) for g in mem]
    shown = [g["shown_s"] for g in mem]
    closed = [g["closed"] for g in mem]
    back = [g["closed"] - g["menu"] for g in mem]
    cpu_menu = [g["menu"] for g in cpu]
    cpu_lanes = [g["lanes"] for g in cpu]

    rows = [
        ("headless: one key press on the lanes screen (strike test, draw, label writes, damage)",
         "median %s µs (p90 %s) over %d runs" % (fmt(press_med, "%.3f"), fmt(pct(h["press_us"], 0.9), "%.3f"),
                                                 len(h["press_us"])),
         "< 2 µs median", "—", verdict(press_med is not None and press_med < 2)),
        ("headless: simulated seconds of a level-9 lanes game per real second",
         "median %s (p10 %s) over %d runs" % (fmt(sim_med, "%.0f"), fmt(pct(h["sim_rate"], 0.1), "%.0f"),
                                              len(h["sim_rate"])),
         "≥ 10 000", "—", verdict(sim_med is not None and sim_med >= 10000)),
        ("real program: period error of a 10 ms poll (lanes game at level 9 running), over 10 s",
         "median %s ms, p99 %s ms (%d periods, %d runs; machine %s %% busy)" % (
             fmt(pm, "%.3f"), fmt(p99, "%.3f"), len(t["poll"]), len(t["per_run"]),
             "/".join("%.0f" % r[4] for r in t["per_run"])),
         "median < 0.5 ms, p99 < 2 ms", "15.6 ms grid: 5.6 ms every period",
         verdict(pm is not None and pm < 0.5 and p99 < 2)),
        ("real program: period error of a 20 ms lane timer (same runs)",
         "median %s ms, p99 %s ms (%d periods)" % (fmt(lm, "%.3f"), fmt(l99, "%.3f"), len(t["lane"])),
         "median < 0.5 ms, p99 < 2 ms", "15.6 ms grid: 31.2 ms, 11.2 ms every period",
         verdict(lm is not None and lm < 0.5 and l99 < 2)),
        ("real program: lanes game left alone, lanes shown to game-over notice shown (nominal 19.60 s)",
         "%s s (worst %s ms off, %d runs)" % (", ".join("%.3f" % v for v in e["gameover"]),
                                             fmt(max(over_dev) if over_dev else None, "%.0f"), len(e["gameover"])),
         "within 30 ms", "15.6 ms grid: about 20.14 s",
         verdict(bool(over_dev) and max(over_dev) <= 30)),
        ("real program: level-5 battle left alone, shown to its loss shown (nominal 10.00 s)",
         "%s s (worst %s ms off, %d runs)" % (", ".join("%.3f" % v for v in e["battle"]),
                                             fmt(max(battle_dev) if battle_dev else None, "%.0f"), len(e["battle"])),
         "within 30 ms", "15.6 ms grid: 10.00-10.02 s",
         verdict(bool(battle_dev) and max(battle_dev) <= 30)),
        ("real program: key press to the repainted new letter on the sprint",
         "median %s ms, p99 %s ms, max %s ms (%d presses, %d runs; machine %s %% busy)" % (
             fmt(lat_med), fmt(lat99), fmt(max(lat["latency"]) if lat["latency"] else None), len(lat["latency"]),
             RUNS_LATENCY, "/".join("%.0f" % b for b in lat["busy"])),
         "p99 < 12 ms", "15.6 ms grid: up to about 16 ms before the paint",
         verdict(lat99 is not None and lat99 < 12)),
        ("real program: start to the logo window mapped by the X server",
         "median %s ms, p90 %s ms (%d runs; machine %.0f %% busy)" % (
             fmt(start_med, "%.0f"), fmt(start90, "%.0f"), len(start), start_busy),
         "< 100 ms", "—", verdict(start_med is not None and start_med < 100)),
        ("real program beside a bare Qt frameless window: start to first window mapped",
         "median %s ms against %s ms: %s x; processor time %s ms against %s ms: %s x" % (
             fmt(start_med, "%.0f"), fmt(bare_med, "%.0f"), fmt(ratio, "%.2f"), fmt(cpu_med, "%.1f"),
             fmt(bare_cpu_med, "%.1f"), fmt(cpu_ratio, "%.2f")),
         "< 1.10 x", "—", verdict(ratio is not None and ratio < 1.10)),
        ("real program: resident memory on the title menu (build with the real web view)",
         "median %s MiB (runs: %s)" % (fmt(median(menu), "%.1f"), ", ".join("%.1f" % v for v in menu)),
         "< 33 MiB", "—", verdict(bool(menu) and median(menu) < 33)),
        ("real program: resident memory with the web view open (home page shown)",
         "program %s MiB (median)" % fmt(median(opened), "%.1f"), "report", "—", "reported"),
        ("real program: the web view's processes with the home page shown (the helper and the engine's)",
         "PSS median %s MiB (runs: %s); VmRSS summed %s MiB, %d processes" % (
             fmt(median(helpers_pss), "%.1f"), ", ".join("%.1f" % v for v in helpers_pss),
             fmt(median(helpers), "%.1f"), median([len(g["open_helpers"]) for g in mem]) or 0),
         "< 200 MiB (PSS)", "—",
         verdict(bool(helpers_pss) and median(helpers_pss) < 200)),
        ("real program: \"OK!\" clicked to the home page shown in the web view (helper started fresh)",
         "median %s s, p90 %s s, worst %s s (%d runs)" % (fmt(median(shown)), fmt(pct(shown, 0.9)),
                                                        fmt(max(shown) if shown else None), len(shown)),
         "< 1.5 s", "—", verdict(bool(shown) and median(shown) < 1.5)),
        ("real program: resident memory after \"NO!\" closed the web view",
         "median %s MiB, %s MiB over the menu" % (fmt(median(closed), "%.1f"), fmt(median(back), "+%.1f")),
         "within 20 MiB of the menu", "—", verdict(bool(back) and max(back) <= 20)),
        ("real program: CPU on a running lanes game (level 1, %d s)" % CPU_SECONDS,
         "median %s %% of one core (runs: %s)" % (fmt(median(cpu_lanes)), ", ".join("%.2f" % v for v in cpu_lanes)),
         "< 2 %", "—", verdict(bool(cpu_lanes) and median(cpu_lanes) < 2)),
        ("real program: CPU on the idle title menu (%d s)" % CPU_SECONDS,
         "median %s %% of one core (runs: %s)" % (fmt(median(cpu_menu)), ", ".join("%.2f" % v for v in cpu_menu)),
         "< 0.5 %", "—", verdict(bool(cpu_menu) and median(cpu_menu) < 0.5)),
    ]
    per_run = "\n".join("| %s %d | %.3f | %.3f | %.3f | %.3f | %.0f %% |" % ((name, i + 1) + tuple(r))
                         for name, runs in (("with the lanes game", t), ("timers alone", bare))
                         for i, r in enumerate(runs["per_run"]))
    lines = [
        "# Performance",
        "",
        "Written by `make bench` (bench/run.py); do not edit by hand.",
        "",
        "Machine: %d cores (`nproc`), %s, Linux %s. Measured %s; load average %.2f at the start of the run."
        % (m["nproc"], m["cpu"], m["kernel"], m["date"], m["load"][0]),
        "",
        "The machine is shared and busy while this runs (other builds and tests), so every figure is",
        "taken over repeated runs and given as a median and a high percentile; single worst values say",
        "more about the neighbours than about the game. Headless figures are Google Benchmark",
        "repetitions; real-program figures come from the Qt host with its real event loop on a private",
        "Xvfb: a harness that links the host (`vl_qt_perf`), a probe that watches the X server for the",
        "shipped program's first window (`vl_qt_start`), and the shipped program read from `/proc`.",
        "The reference column is the classic Windows GUI timer's 15.6 ms grid, computed, not measured.",
        "",
        "| figure | measured | goal | reference | |",
        "|---|---|---|---|---|",
    ] + ["| %s | %s | %s | %s | %s |" % r for r in rows] + [
        "",
        "## Tick-period error",
        "",
        "![tick-period error distribution](performance-ticks.svg)",
        "",
        "Each run, in ms; the last column is how busy the whole machine was during the run (all",
        "processes, from `/proc/stat`). \"Timers alone\" is the same harness with no game open: the",
        "same two timers, nothing painted.",
        "",
        "| run | 10 ms median | 10 ms p99 | 20 ms median | 20 ms p99 | machine busy |",
        "|---|---|---|---|---|---|",
        per_run,
        "",
        "Both timers alone over all runs: 10 ms median %s ms, p99 %s ms; 20 ms median %s ms, p99 %s ms." % (
            fmt(median(bare["poll"]), "%.3f"), fmt(pct(bare["poll"], 0.99), "%.3f"),
            fmt(median(bare["lane"]), "%.3f"), fmt(pct(bare["lane"], 0.99), "%.3f")),
        "",
        "## Key press to the new letter",
        "",
        "From the refresh tick that shows the new letter to the end of its paint: median %s ms, p99 %s ms."
        % (fmt(median(lat["paint"])), fmt(pct(lat["paint"], 0.99))),
        "The rest of the latency is the wait for that tick, which the game's own rule puts up to 10 ms",
        "after the strike.",
        "",
        "## Memory, each run",
        "",
        "| run | menu | menu anonymous / file | web view open: program | web view's processes, VmRSS | the same, PSS | OK! to page shown | after NO! | processes left |",
        "|---|---|---|---|---|---|---|---|---|",
    ] + ["| %d | %.1f | %.1f / %.1f | %.1f | %s | %s | %.2f s | %.1f | %d |" % (
        i + 1, g["menu"], g["menu_anon"], g["menu_file"], g["open"],
        " + ".join("%.1f" % v for v in g["open_helpers"]) or "—",
        " + ".join("%.1f" % v for v in g["open_helpers_pss"]) or "—", g["shown_s"], g["closed"],
        g["closed_helpers"])
        for i, g in enumerate(mem)] + [
        "",
        "The web view's processes, in order: %s." % ", ".join(mem[0]["open_helper_names"] if mem else []),
        "The engine's renderer is forked from its zygote and keeps the zygote's command line.",
        "Resident memory is VmRSS in MiB: shared pages count in every process that maps them, so",
        "a sum over processes that all map the engine's library counts it in each. PSS",
        "(proportional set size, from `/proc/PID/smaps_rollup`) splits each shared page among the",
        "processes that map it, so its sum is what the processes hold together. \"OK!\" to page",
        "shown: from the click reaching the X server to the home page's colour on screen in the web",
        "view, read from the X server every 5 ms.",
        "Machine busy: the share of both cores used by all processes during that measurement, from",
        "`/proc/stat`; the game's own share is a small part of it (see the CPU rows).",
        "Key presses whose new letter was the letter already on show (nothing to repaint) are left out:",
        "%d of them in these runs." % lat["same"],
        "",
    ]
    if os.path.exists(os.path.join(HERE, "performance-notes.md")):
        with open(os.path.join(HERE, "performance-notes.md")) as f:
            lines += ["", f.read().rstrip(), ""]
    with open(path, "w") as f:
        f.write("\n".join(lines))


def main(build, outdir):
    os.makedirs(outdir, exist_ok=True)
    m = machine()
    log("headless benchmarks")
    h = headless(build)
    log("real timers")
    t = real_timers(build)
    bare = real_timers(build, "timers-bare")
    log("game over and battle loss")
    e = real_endings(build)
    log("key latency")
    lat = real_latency(build)
    log("start")
    start = real_start(build)
    log("memory")
    mem = [memory_once(build) for _ in range(RUNS_MEMORY)]
    log("cpu")
    cpu = [cpu_once(build) for _ in range(2)]
    svg_histogram(t["poll"], t["lane"], os.path.join(outdir, "performance-ticks.svg"))
    with open(os.path.join(tempfile.gettempdir(), "vorlane2-bench-last.json"), "w") as f:
        json.dump({"machine": m, "headless": h, "timers": t, "bare": bare, "endings": e, "latency": lat,
                   "start": start, "memory": mem, "cpu": cpu}, f)
    write_doc(os.path.join(outdir, "performance.md"), m, h, t, bare, e, lat, start, mem, cpu)
    log("wrote", os.path.join(outdir, "performance.md"))
    # Slow files and the GUI thread: a section of its own, kept by bench/files.py.
    import files
    files.main(build, os.path.join(outdir, "performance.md"))
    # The program's folder hung, beside a normal disk: bench/hung_folder.py's own section.
    import hung_folder
    hung_folder.main(build, os.path.join(outdir, "performance.md"))


if __name__ == "__main__":
    main(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else os.path.join(ROOT, "docs"))
