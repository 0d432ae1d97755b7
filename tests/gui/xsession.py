"""The real program on a private Xvfb, driven and read from outside.

Stdlib only. Starts Xvfb on a free display (-displayfd), copies the built
program folder to a temporary folder (so score files land there), starts the
program with DISPLAY set, and offers what a player does (click, drag, type)
and what a player sees (windows of the program, pixels, screenshots).
Every wait polls the X server with a timeout.
"""
import os
import random
import shutil
import subprocess
import tempfile
import time

TITLE = "Form1"


class Window:
    def __init__(self, wid, x, y, w, h):
        self.id, self.x, self.y, self.w, self.h = wid, x, y, w, h

    @property
    def geometry(self):
        return (self.x, self.y, self.w, self.h)

    def __repr__(self):
        return "Window(%s at %d,%d %dx%d)" % (self.id, self.x, self.y, self.w, self.h)


class XSession:
    def __init__(self, bindir, window_manager=None, size="800x600"):
        self.size = size
        self.tmp = tempfile.mkdtemp(prefix="vorlane2-gui-")
        self.progdir = os.path.join(self.tmp, "bin")
        os.mkdir(self.progdir)
        for name in os.listdir(bindir):
            src = os.path.join(bindir, name)
            if os.path.isfile(src) and (name in ("vorlane2", "vorlane2-web") or name.endswith(".jpg")):
                shutil.copy2(src, self.progdir)
        self.xvfb = None
        self.proc = None
        self.display = self._start_xvfb()
        self.env = dict(os.environ, DISPLAY=self.display, QTWEBENGINE_DISABLE_SANDBOX="1",
                        XDG_RUNTIME_DIR=self.tmp)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env.pop("QT_QPA_PLATFORM", None)
        self.wm = None
        if window_manager:
            self._start_wm(window_manager)

    def _start_wm(self, command):
        self.wm = subprocess.Popen([command], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Running once it has announced itself on the root window.
        if not self.wait_for(lambda: "window id" in self._run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK"), 10):
            raise RuntimeError(command + " did not start")

    def _start_xvfb(self):
        # Each session takes a display number of its own, picked at random from a wide range:
        # a server that took a number another suite had just let go of could lose its socket
        # to the old server's clean-up. A number in use makes that server exit; try another.
        for _ in range(20):
            number = random.randrange(100, 30000)
            if os.path.exists("/tmp/.X%d-lock" % number):
                continue
            display = self._spawn_xvfb(number)
            if display and self.wait_for(lambda: subprocess.run(["xdpyinfo", "-display", display],
                                                                capture_output=True, timeout=10).returncode == 0, 10):
                return display
            if self.xvfb.poll() is None:
                self.xvfb.kill()
            self.xvfb.wait()
        raise RuntimeError("no reachable Xvfb")

    def _spawn_xvfb(self, number):
        """The display once the server is ready for clients, or None if it exited."""
        r, w = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", ":%d" % number, "-displayfd", str(w), "-screen", "0", self.size + "x24", "-nolisten", "tcp"],
            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        data = b""
        deadline = time.monotonic() + 20
        try:
            while not data.endswith(b"\n"):
                if time.monotonic() > deadline:
                    raise RuntimeError("Xvfb did not start")
                chunk = os.read(r, 16)
                if not chunk:
                    return None
                data += chunk
        finally:
            os.close(r)
        return ":" + data.decode().strip()

    # --- the program ------------------------------------------------------
    def start(self):
        # On a loaded machine a fresh Xvfb that answered once has been seen to turn clients
        # away a moment later; a program that could not reach its display gets a new server.
        for attempt in range(3):
            self.log = open(os.path.join(self.tmp, "program.log"), "w")
            self.proc = subprocess.Popen([os.path.join(self.progdir, "vorlane2")], cwd=self.tmp, env=self.env,
                                         stdout=self.log, stderr=subprocess.STDOUT)
            if self.wm is not None or attempt == 2 or not self._lost_display():
                return
            self.xvfb.terminate()
            self.xvfb.wait()
            self.display = self._start_xvfb()
            self.env["DISPLAY"] = self.display

    def _lost_display(self):
        """True when the program ended at once because it could not reach the display."""
        try:
            self.proc.wait(timeout=0.6)
        except subprocess.TimeoutExpired:
            return False
        self.log.close()
        with open(os.path.join(self.tmp, "program.log"), errors="replace") as f:
            said = f.read()
        return "cannot open the display" in said or "could not connect to display" in said

    def running(self):
        return self.proc is not None and self.proc.poll() is None

    def wait_exit(self, timeout=5):
        """The program's exit code, or None if it is still running after timeout."""
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def close(self):
        for p in (self.proc, self.wm, self.xvfb):
            if p is not None and p.poll() is None:
                p.terminate()
                try:
                    p.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        if getattr(self, "log", None):
            self.log.close()
        shutil.rmtree(self.tmp, ignore_errors=True)

    # --- looking ----------------------------------------------------------
    def _run(self, *args):
        return subprocess.run(args, env=self.env, capture_output=True, text=True, timeout=10).stdout

    def windows(self):
        """The program's visible windows, in X stacking order (bottom first)."""
        ids = self._run("xdotool", "search", "--onlyvisible", "--name", TITLE).split()
        out = []
        for wid in ids:
            info = self._run("xwininfo", "-id", wid)
            vals = {}
            for line in info.splitlines():
                line = line.strip()
                for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
                    if line.startswith(key + ":"):
                        vals[key] = int(line.split(":")[1])
                if line.startswith("Map State:"):
                    vals["map"] = line.split(":")[1].strip()
            if vals.get("map") == "IsViewable" and len(vals) == 5:
                out.append(Window(wid, vals["Absolute upper-left X"], vals["Absolute upper-left Y"],
                                  vals["Width"], vals["Height"]))
        return out

    def height(self, window):
        """The current height of one window, read with one call (cheap enough to poll fast)."""
        for line in self._run("xwininfo", "-id", window.id).splitlines():
            line = line.strip()
            if line.startswith("Height:"):
                return int(line.split(":")[1])
        return 0

    def wait_for(self, what, timeout, step=0.03):
        """Polls what() until it gives something truthy; returns it, or None on timeout."""
        deadline = time.monotonic() + timeout
        while True:
            got = what()
            if got:
                return got
            if time.monotonic() > deadline:
                return None
            time.sleep(step)

    def wait_window(self, geometry, timeout=5):
        """Waits for a window at (x, y, w, h); returns it or None."""
        return self.wait_for(lambda: next((w for w in self.windows() if w.geometry == tuple(geometry)), None),
                             timeout)

    def wait_gone(self, window, timeout=5):
        return self.wait_for(lambda: all(w.id != window.id for w in self.windows()), timeout)

    def pixel(self, x, y):
        """The colour the X server shows at a desktop point, as (r, g, b) 0-255."""
        out = self._run("import", "-window", "root", "-crop", "1x1+%d+%d" % (x, y), "-depth", "8", "txt:-")
        # "0,0: (r,g,b)  #RRGGBB  srgb(...)"
        for token in out.split():
            if token.startswith("#") and len(token) == 7:
                return tuple(int(token[i:i + 2], 16) for i in (1, 3, 5))
        raise RuntimeError("no pixel in: " + out)

    def grab(self, x, y, w, h):
        """The raw RGB bytes the X server shows in a desktop rectangle."""
        return subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y), "-depth", "8",
                               "rgb:-"], env=self.env, capture_output=True, timeout=10).stdout

    def screenshot(self, path):
        self._run("import", "-window", "root", path)

    # --- doing ------------------------------------------------------------
    def move_to(self, x, y):
        self._run("xdotool", "mousemove", str(x), str(y))

    def click(self, x, y):
        self._run("xdotool", "mousemove", str(x), str(y), "click", "1")

    def drag(self, x1, y1, x2, y2, steps=8):
        self._run("xdotool", "mousemove", str(x1), str(y1), "mousedown", "1")
        for i in range(1, steps + 1):
            self._run("xdotool", "mousemove", str(x1 + (x2 - x1) * i // steps), str(y1 + (y2 - y1) * i // steps))
        self._run("xdotool", "mouseup", "1")

    def key(self, *names):
        self._run("xdotool", "key", *names)
