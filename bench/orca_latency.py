"""From a letter's paint to Orca's speech of it: the sprint played by ear with the real Orca,
against a bare Qt window whose letter is a plain QLabel given the focus (vl_qt_label).

orca_latency.py BUILDDIR [SECONDS]

Run it under dbus-run-session (see tests/gui/orca_session.py for the desktop it builds).
The paint is the moment the X server reports the letter's area of the window drawn (XDamage);
the speech is the time Orca's debug log gives its `SPEECH OUTPUT:` line. Both clocks are this
machine's wall clock. The bench types only the letters it hears, as the suite does. It prints
the median and the worst over each run; nothing here asserts a time.
"""
import ctypes
import os
import select
import statistics
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "gui"))
from orca_session import OrcaSession  # noqa: E402

LETTER_AREA = (56, 32, 105, 105)  # the sprint's `typ` in its window, in pixels; the bare label's too


class Damage:
    """Times at which the X server reported drawing inside an area of one window."""

    def __init__(self, display, window, area):
        x11 = ctypes.CDLL("libX11.so.6")
        dmg = ctypes.CDLL("libXdamage.so.1")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
        x11.XPending.argtypes = [ctypes.c_void_p]
        x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        dmg.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                              ctypes.POINTER(ctypes.c_int)]
        dmg.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
        dmg.XDamageCreate.restype = ctypes.c_ulong
        self.x11, self.dpy = x11, ctypes.c_void_p(x11.XOpenDisplay(display.encode()))
        base, err = ctypes.c_int(), ctypes.c_int()
        if not dmg.XDamageQueryExtension(self.dpy, ctypes.byref(base), ctypes.byref(err)):
            raise RuntimeError("no DAMAGE extension")
        self.notify = base.value  # XDamageNotify is the extension's first event
        dmg.XDamageCreate(self.dpy, window, 0)  # XDamageReportRawRectangles: every drawing
        x11.XFlush(self.dpy)
        self.area, self.times, self.running = area, [], True
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        fd = self.x11.XConnectionNumber(self.dpy)
        event = (ctypes.c_char * 192)()
        while self.running:
            select.select([fd], [], [], 0.2)
            now = time.time()
            while self.x11.XPending(self.dpy):
                self.x11.XNextEvent(self.dpy, event)
                kind = ctypes.c_int.from_buffer(event).value
                if kind != self.notify:
                    continue
                x, y, w, h = (ctypes.c_short.from_buffer(event, 64).value, ctypes.c_short.from_buffer(event, 66).value,
                              ctypes.c_ushort.from_buffer(event, 68).value, ctypes.c_ushort.from_buffer(event, 70).value)
                ax, ay, aw, ah = self.area
                if x < ax + aw and ax < x + w and y < ay + ah and ay < y + h:
                    self.times.append(now)

    def close(self):
        self.running = False
        self.thread.join()

    def last_before(self, t, after):
        """The last drawing of the area before t and after `after`, or None."""
        drawn = [d for d in self.times if after < d <= t]
        return drawn[-1] if drawn else None


def window_named(x, name, timeout=10):
    found = x.wait_for(lambda: x._run("xdotool", "search", "--onlyvisible", "--name", "^%s$" % name).split(), timeout)
    if not found:
        raise RuntimeError("no window " + name)
    return int(found[0])


def play(x, damage, seconds, end_pattern=None):
    """Types every letter Orca speaks for a while; the latencies from each letter's paint to its speech."""
    latencies, previous = [], time.time()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        s = x.hear(r"([A-Z])(\.| label\.?)?" + ("|" + end_pattern if end_pattern else ""), 1.5)
        if s is None:
            continue
        if not s.text[:1].isupper() or len(s.text.split(" ")[0].rstrip(".")) != 1:
            break
        painted = damage.last_before(s.when, previous)
        if painted is not None:
            latencies.append(s.when - painted)
        previous = s.when
        x.key(s.text[0].lower())
    return latencies


def summary(name, latencies):
    if not latencies:
        return "%s: no letter measured" % name
    ms = [1000 * v for v in latencies]
    return "%s: %d letters, median %.0f ms, worst %.0f ms" % (name, len(ms), statistics.median(ms), max(ms))


def game(build, seconds):
    x = OrcaSession(os.path.join(build, "bin"))
    try:
        x.start_reader()
        x.start()
        if not (x.hear(r"VORLANE 2\b.*", 20) and x.choose("< START GAME >") and x.hear(r"VORLANE 2 - .*", 10)
                and x.choose("< ZEVORUVI TYPE >")):
            raise RuntimeError("the sprint was not reached by ear: %r" % x.spoken()[-20:])
        damage = Damage(x.display, window_named(x, "VORLANE 2 - ZEVORUVI TYPE"), LETTER_AREA)
        try:
            return play(x, damage, seconds, end_pattern="あなたの成績.*")
        finally:
            damage.close()
    finally:
        x.close()


def bare(build, seconds):
    x = OrcaSession(os.path.join(build, "bin"))
    try:
        x.start_reader()
        program = subprocess.Popen([os.path.join(build, "bin", "vl_qt_label")], env=x.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            damage = Damage(x.display, window_named(x, "VORLANE 2 bare label"), LETTER_AREA)
            try:
                return play(x, damage, seconds)
            finally:
                damage.close()
        finally:
            program.terminate()
            program.wait()
    finally:
        x.close()


def main(build, seconds=55):
    print(summary("the game's sprint", game(build, seconds)), flush=True)
    print(summary("a plain QLabel given the focus", bare(build, seconds)), flush=True)


if __name__ == "__main__":
    main(sys.argv[1], *(int(a) for a in sys.argv[2:3]))
