"""The real program on a private Xvfb, driven and read from outside.

Stdlib only. Starts Xvfb on a free display (-displayfd), copies the built
program folder to a temporary folder (so score files land there), starts the
program with DISPLAY set, and offers what a player does (click, drag, type)
and what a player sees (windows of the program, pixels, screenshots).
Every wait polls the X server with a timeout.
"""
import ctypes
import os
import random
import shutil
import signal
import subprocess
import tempfile
import time

TITLE = "^VORLANE 2( - .*)?$"  # every window of the game, by its name


def wait_for(what, timeout, step=0.03):
    """Polls what() until it gives something truthy; returns it, or None on timeout."""
    deadline = time.monotonic() + timeout
    while True:
        got = what()
        if got:
            return got
        if time.monotonic() > deadline:
            return None
        time.sleep(step)


def stop(p):
    """Ends a process of the session: politely, then for good."""
    if p is not None and p.poll() is None:
        p.terminate()
        try:
            p.wait(timeout=5)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()


class Window:
    def __init__(self, wid, x, y, w, h):
        self.id, self.x, self.y, self.w, self.h = wid, x, y, w, h

    @property
    def geometry(self):
        return (self.x, self.y, self.w, self.h)

    def __repr__(self):
        return "Window(%s at %d,%d %dx%d)" % (self.id, self.x, self.y, self.w, self.h)


class XSession:
    def __init__(self, bindir, window_manager=None, size="800x600", noreset=True):
        self.size = size
        self.noreset = noreset
        self.tmp = tempfile.mkdtemp(prefix="vorlane2-gui-")
        self.progdir = os.path.join(self.tmp, "bin")
        os.mkdir(self.progdir)
        for name in os.listdir(bindir):
            src = os.path.join(bindir, name)
            if os.path.isfile(src) and (name in ("vorlane2", "vorlane2-web") or name.endswith(".jpg")):
                shutil.copy2(src, self.progdir)
        if os.path.isdir(os.path.join(bindir, "locale")):  # the texts in other languages
            shutil.copytree(os.path.join(bindir, "locale"), os.path.join(self.progdir, "locale"))
        self.xvfb = None
        self.proc = None
        self.display = self._start_xvfb()
        self.env = dict(os.environ, DISPLAY=self.display, QTWEBENGINE_DISABLE_SANDBOX="1",
                        XDG_RUNTIME_DIR=self.tmp)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env.pop("QT_QPA_PLATFORM", None)
        # The designs' texts whatever the tester's language; a suite sets LANG to see another.
        self.env.pop("LANGUAGE", None)
        self.env.pop("LC_ALL", None)
        self.env["LC_MESSAGES"] = "C.UTF-8"
        self.wm = None
        if window_manager:
            self._start_wm(window_manager)

    def _start_wm(self, command):
        self.wm = subprocess.Popen([command], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Running once it has announced itself on the root window.
        if not self.wait_for(lambda: "window id" in self._run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK"), 10):
            raise RuntimeError(command + " did not start")

    # Window managers as a desktop runs them: xfwm4 with its compositor and focus-stealing
    # prevention on (its settings come over D-Bus), mutter as the X11 window manager of GNOME.
    XFWM4_SETTINGS = """<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfwm4" version="1.0"><property name="general" type="empty">
<property name="use_compositing" type="bool" value="true"/>
<property name="prevent_focus_stealing" type="bool" value="true"/>
</property></channel>
"""
    WINDOW_MANAGERS = {
        "openbox": ["openbox"],
        "xfwm4": ["dbus-run-session", "--", "xfwm4", "--compositor=on", "--vblank=off"],
        "mutter": ["dbus-run-session", "--", "mutter", "--x11", "--replace"],
        "kwin": ["dbus-run-session", "--", "kwin_x11", "--replace"],
    }

    def start_window_manager(self, name):
        """Starts one of WINDOW_MANAGERS; returns once it manages the display."""
        config = os.path.join(self.tmp, "config")
        folder = os.path.join(config, "xfce4", "xfconf", "xfce-perchannel-xml")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "xfwm4.xml"), "w") as f:
            f.write(self.XFWM4_SETTINGS)
        env = dict(self.env, XDG_CONFIG_HOME=config)
        # The first key a test sends through XTEST moves the server's core keyboard from
        # Xvfb's own device to the XTEST one: a MappingNotify, which openbox answers by
        # ungrabbing and re-grabbing all its keys, so a Tab arriving meanwhile misses its
        # Alt+Tab. A player's keyboard is the keyboard from the start: that move is made
        # here, before there is a manager to hear it.
        dpy = self._xlib()
        self._x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.press_keycode(self._x11.XKeysymToKeycode(dpy, ctypes.c_ulong(0xffe1)))  # Shift_L
        self.wm_log = open(os.path.join(self.tmp, "wm.log"), "w")
        for _ in range(3):  # a manager now and then gives up at start on a busy machine
            self.wm = subprocess.Popen(self.WINDOW_MANAGERS[name], env=env, stdout=self.wm_log, stderr=subprocess.STDOUT,
                                       start_new_session=True)
            if self.wait_for(lambda: self.wm.poll() is None and
                             "window id" in self._run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK"), 20):
                time.sleep(0.5)  # settled: its first managed windows and work area
                return
            self.wm.kill()
            self.wm.wait()
        raise RuntimeError(name + " did not start")

    def stop_window_manager(self):
        """Ends the manager with its D-Bus session and whatever it started."""
        if self.wm is not None and self.wm.poll() is None:
            os.killpg(self.wm.pid, signal.SIGTERM)
            try:
                self.wm.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(self.wm.pid, signal.SIGKILL)
                self.wm.wait()
        if getattr(self, "wm_log", None):
            self.wm_log.close()

    def _start_xvfb(self):
        # -noreset: by default the server resets when its last client leaves, and a client
        # that connected in the same wake-up as that leaving (the program right after a
        # probe, on a busy machine) is dropped with the reset before its set-up is read:
        # "could not connect to display". Each session takes a display number of its own;
        # a number in use makes that server exit, so another is tried.
        for _ in range(20):
            number = random.randrange(100, 30000)
            if os.path.exists("/tmp/.X%d-lock" % number):
                continue
            display = self._spawn_xvfb(number)
            if display:
                return display
            self.xvfb.wait()
        raise RuntimeError("no Xvfb")

    def _spawn_xvfb(self, number):
        """The display once the server accepts clients (-displayfd), or None if it exited."""
        r, w = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", ":%d" % number, "-displayfd", str(w), "-screen", "0", self.size + "x24", "-nolisten", "tcp"] +
            (["-noreset"] if self.noreset else []),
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
    def start(self, env=None, stopped=False):
        """Starts the game; stopped: as a process stopped before it runs (SIGCONT starts it)."""
        self.log = open(os.path.join(self.tmp, "program.log"), "w")
        command = [os.path.join(self.progdir, "vorlane2")]
        if stopped:
            command = ["sh", "-c", 'kill -STOP $$; exec "$0"'] + command
        self.proc = subprocess.Popen(command, cwd=self.tmp, env=dict(self.env, **(env or {})),
                                     stdout=self.log, stderr=subprocess.STDOUT)
        if stopped:
            state = lambda: open("/proc/%d/stat" % self.proc.pid).read().rsplit(")", 1)[1].split()[0]  # noqa: E731
            if not wait_for(lambda: state() == "T", 5):
                raise AssertionError("the game's process did not stop")

    def running(self):
        return self.proc is not None and self.proc.poll() is None

    def wait_exit(self, timeout=5):
        """The program's exit code, or None if it is still running after timeout."""
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def close(self):
        if getattr(self, "_dpy", None) is not None:
            self._x11.XCloseDisplay(self._dpy)
            self._dpy = None
        for p in (self.proc, self.wm, self.xvfb):
            stop(p)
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
        return wait_for(what, timeout, step)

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

    def keep_shot(self, name):
        """A screenshot into the folder VL_GUI_SHOTS names, when it names one."""
        folder = os.environ.get("VL_GUI_SHOTS")
        if folder:
            os.makedirs(folder, exist_ok=True)
            self.screenshot(os.path.join(folder, name + ".png"))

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

    def _xlib(self):
        """One Xlib connection of the driver's own, for what xdotool cannot do faithfully."""
        if getattr(self, "_dpy", None) is None:
            self._x11 = ctypes.CDLL("libX11.so.6")
            self._xtst = ctypes.CDLL("libXtst.so.6")
            self._x11.XOpenDisplay.restype = ctypes.c_void_p
            self._x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
            self._dpy = ctypes.c_void_p(self._x11.XOpenDisplay(self.display.encode()))
            if not self._dpy.value:
                raise RuntimeError("no connection to " + self.display)
        return self._dpy

    def watch_maps(self):
        """From now on the server tells of every top-level window mapped; maps() then gives
        each one's geometry at the moment it was mapped, whatever the time it is asked."""
        dpy = self._xlib()
        self._x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self._x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self._x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        self._x11.XSelectInput(dpy, self._x11.XDefaultRootWindow(dpy), 1 << 19)  # SubstructureNotifyMask
        self._x11.XSync(dpy, False)
        self._sizes, self._maps = {}, []

    def maps(self):
        """Windows mapped since watch_maps(), in order: Window with the geometry it was mapped at."""
        dpy, x11 = self._xlib(), self._x11
        event = (ctypes.c_long * 24)()  # XEvent
        while x11.XPending(dpy):
            x11.XNextEvent(dpy, ctypes.byref(event))
            kind = ctypes.c_int.from_buffer(event).value
            wid = event[5]  # the window the event is about (Create, Map, Configure)
            ints = (ctypes.c_int * 4).from_buffer(event, 48)  # x, y, width, height (Create, Configure)
            if kind in (16, 22):  # CreateNotify, ConfigureNotify
                self._sizes[wid] = tuple(ints)
            elif kind == 19 and wid in self._sizes:  # MapNotify
                self._maps.append(Window(str(wid), *self._sizes[wid]))
        return list(self._maps)

    def press_keycode(self, code):
        """Presses and releases one key by its X keycode (XTEST), as a keyboard does: what it
        types is the layout's business (xdotool's key names would remap a spare key)."""
        dpy = self._xlib()
        self._xtst.XTestFakeKeyEvent(dpy, ctypes.c_uint(code), True, ctypes.c_ulong(0))
        self._xtst.XTestFakeKeyEvent(dpy, ctypes.c_uint(code), False, ctypes.c_ulong(0))
        self._x11.XSync(dpy, False)

    def set_layout(self, layouts, variants="", group=0):
        """The desktop's keyboard layouts (setxkbmap), then the active one of them."""
        self._run("setxkbmap", "-display", self.display, "-layout", layouts, "-variant", variants)
        dpy = self._xlib()
        self._x11.XkbLockGroup(dpy, ctypes.c_uint(0x100), ctypes.c_uint(group))  # the core keyboard
        self._x11.XSync(dpy, False)
