"""What the information screen's web page costs drawn (the helper on no screen, sending
pictures, as on Wayland) against embedded (the helper's own window on an X server, as on
X11): the web helper alone, driven as the game drives it, the shipped home page in a
473 x 233 view, both ways in turn in one run. Measures, asserts nothing.

    web_page.py BUILD [RUNS]   (BUILD holds bin/vorlane2-web)

First page: from the helper's start to the home page's colour in the view's corner, read
from the X server (embedded) or from the pictures as they come (drawn). Memory: the PSS of
the helper and the engine's processes under it, two seconds after the page showed; CPU:
their user and system time until then. Drawn also gives the bytes of pictures sent.
"""
import os
import statistics
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run import HOME_COLOUR, PixelReader, cpu_ticks, descendants, pss_kb  # noqa: E402
from xsession import XSession  # noqa: E402

SIZE = (473, 233)
HOME = "qrc:/vorlane2/home.html"
CORNER = (5, 5)


class Helper:
    """vorlane2-web on a pipe, its lines read as the game reads them."""

    def __init__(self, program, env):
        self.start = time.monotonic()
        self.p = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env)
        self.lock = threading.Lock()
        self.shown = threading.Event()
        self.shown_at = None
        self.picture_bytes = 0
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()

    def say(self, line):
        with self.lock:
            self.p.stdin.write((line + "\n").encode())
            self.p.stdin.flush()

    def read(self):
        while True:
            line = self.p.stdout.readline()
            if not line:
                return
            w = line.split()
            if w and w[0] == b"frame":
                x, y, fw, fh = (int(v) for v in w[3:7])
                data = self.p.stdout.read(fw * fh * 4)
                self.picture_bytes += len(data)
                cx, cy = CORNER
                if not self.shown.is_set() and x <= cx < x + fw and y <= cy < y + fh:
                    b, g, r = data[((cy - y) * fw + cx - x) * 4:][:3]  # little-endian ARGB
                    if (r, g, b) == HOME_COLOUR:
                        self.shown_at = time.monotonic()
                        self.shown.set()
                try:
                    self.say("drawn")
                except OSError:
                    return

    def tree_pss_kb(self):
        return sum(pss_kb(p) for p in [self.p.pid] + descendants(self.p.pid))

    def tree_cpu_s(self):
        ticks = 0
        for p in [self.p.pid] + descendants(self.p.pid):
            try:
                ticks += cpu_ticks(p)
            except OSError:
                pass
        return ticks / os.sysconf("SC_CLK_TCK")

    def close(self):
        try:
            self.say("quit")
            self.p.stdin.close()
        except OSError:
            pass
        try:
            self.p.wait(10)
        except subprocess.TimeoutExpired:
            self.p.kill()
            self.p.wait()


def drawn_once(program, env):
    # As the game starts it: with no X display, which the offscreen platform would take for GL.
    env = {k: v for k, v in env.items() if k != "DISPLAY"}
    h = Helper(program, dict(env, QT_QPA_PLATFORM="offscreen", QT_SCALE_FACTOR="1"))
    try:
        h.say("draw %d %d" % SIZE)
        h.say("navigate 1 " + HOME)
        if not h.shown.wait(60):
            return None
        ms = (h.shown_at - h.start) * 1e3
        time.sleep(2)
        return ms, h.tree_pss_kb(), h.tree_cpu_s(), h.picture_bytes
    finally:
        h.close()


def embedded_once(program, env, pixel):
    h = Helper(program, env)
    try:
        # Into the root window: the view's own window on the server, drawn there by the engine.
        h.say("embed %d %d %d" % (pixel.root, SIZE[0], SIZE[1]))
        h.say("navigate 1 " + HOME)
        deadline = time.monotonic() + 60
        while pixel(*CORNER) != HOME_COLOUR:
            if time.monotonic() > deadline:
                return None
            time.sleep(0.002)
        ms = (time.monotonic() - h.start) * 1e3
        time.sleep(2)
        return ms, h.tree_pss_kb(), h.tree_cpu_s(), 0
    finally:
        h.close()


def main():
    build = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    program = os.path.join(build, "bin", "vorlane2-web")
    s = XSession(os.path.join(build, "bin"))
    pixel = PixelReader(s.display)
    env = dict(s.env, QTWEBENGINE_DISABLE_SANDBOX="1")
    got = {"embedded (X11)": [], "drawn (Wayland)": []}
    try:
        for _ in range(runs):  # in turn, so a change of load falls on both alike
            got["drawn (Wayland)"].append(drawn_once(program, env))
            got["embedded (X11)"].append(embedded_once(program, env, pixel))
    finally:
        pixel.close()
        s.close()
    print("%d runs each, medians; load average %.1f" % (runs, os.getloadavg()[0]))
    for name, results in got.items():
        ok = [r for r in results if r]
        if not ok:
            print("%-16s no page shown" % name)
            continue
        print("%-16s first page %7.1f ms (of %d)   PSS %6.1f MiB   CPU %5.2f s   pictures %6.2f MiB" % (
            name, statistics.median(r[0] for r in ok), len(ok), statistics.median(r[1] for r in ok) / 1024,
            statistics.median(r[2] for r in ok), statistics.median(r[3] for r in ok) / 2**20))


if __name__ == "__main__":
    main()
