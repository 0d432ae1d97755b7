"""The game on Wayland alone under GNOME's mutter and KDE's KWin, headless: the screens at
their places on the centred stage, seen where the compositor sends the pointer; a click
beside them reaching the window below; a drag by the strip; keys in the sprint; one
top-level surface for the whole game. Through each compositor's own pictures of its
screen (KWin's screenshots, mutter's screen cast through PipeWire): the menu painted at its
place and nowhere else, the information screen's web page inside it and driven by the
pointer and keys (a list of choices opened and taken, letters in a text field), the credits
over the menu. Input goes in through each compositor's own interface for remote input (mutter's
remote desktop on D-Bus, KWin's fake input).

Usage: dbus-run-session -- test_wayland_desktops.py BINDIR
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_a11y import TITLES, start_accessibility_bus, stop_accessibility_bus, walk  # noqa: E402
from test_e2e import AT, GEOMETRY, centre  # noqa: E402
from test_wayland import BLUE, CHOICES, CONFIGURE, LIME, PAGE_GREY, POINTER, US_KEYS, read  # noqa: E402
from test_wayland_stage import changed, game_screen, page_drawn, page_place, pixel  # noqa: E402
from xsession import Window, stop, wait_for  # noqa: E402

BINDIR = None
OUTPUT = (1280, 800)
BTN_LEFT, BTN_RIGHT = 0x110, 0x111
KEY_ESC, KEY_ENTER, KEY_LEFTCTRL, KEY_LEFTSHIFT, KEY_DOWN = 1, 28, 29, 42, 108
# evdev codes of the US layout, for typing an address; the shifted signs on the key they share.
EVDEV = dict({letter: code - 8 for letter, code in US_KEYS.items()},
             **{digit: code for code, digit in enumerate("1234567890-=", 2)}, **{";": 39, ".": 52, "/": 53})
SHIFTED = {"_": "-", ":": ";"}


class Stage:
    """The cases, for a compositor that a subclass starts and drives."""
    screenshot = None  # the output as rows of RGB bytes, where the compositor gives pictures

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="vorlane2-desktops-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        runtime = os.path.join(self.tmp, "runtime")
        os.mkdir(runtime, 0o700)
        self.socket = "vorlane-w30-%s-%d" % (self.name, os.getpid())
        self.env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        self.env.update(XDG_RUNTIME_DIR=runtime, WAYLAND_DISPLAY=self.socket, XDG_SESSION_TYPE="wayland",
                        QTWEBENGINE_DISABLE_SANDBOX="1")
        self.start_compositor()
        self.assertTrue(wait_for(lambda: os.path.exists(os.path.join(runtime, self.socket)), 20),
                        "%s did not start: %s" % (self.name, read(self.compositor_log)[-2000:]))
        self.pos = None
        # The pointer and the keyboard come into being with their first event: before any
        # window, so every client sees them from its start.
        self.start_input()
        self.move(OUTPUT[0] - 1, OUTPUT[1] - 1)
        self.key(KEY_LEFTSHIFT)

        # Under the game, a maximised terminal: what the screens leave free is its.
        self.below_log = os.path.join(self.tmp, "terminal.log")
        with open(self.below_log, "w") as f:
            self.below = subprocess.Popen(["weston-terminal", "--maximized"], cwd=self.tmp,
                                          env=dict(self.env, WAYLAND_DEBUG="client"), stdout=f, stderr=subprocess.STDOUT)
        self.addCleanup(stop, self.below)
        self.assertTrue(wait_for(lambda: re.search(r"configure\([1-9][\s\S]*-> wl_surface[@#]\d+\.attach\(wl_buffer",
                                                   read(self.below_log)), 15), "no terminal")
        for name in ("vorlane2", "vorlane2-web", "fback.jpg", "spcity.jpg"):
            shutil.copy2(os.path.join(BINDIR, name), self.tmp)
        self.out = os.path.join(self.tmp, "program.log")
        with open(self.out, "w") as f:
            self.program = subprocess.Popen(
                [os.path.join(self.tmp, "vorlane2")], cwd=self.tmp, stdout=f, stderr=subprocess.STDOUT,
                env=dict(self.env, WAYLAND_DEBUG="client", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1"))
        self.addCleanup(stop, self.program)
        sizes = wait_for(lambda: [m for m in CONFIGURE.finditer(self.log()) if m.group(1) != "0"], 15)
        self.assertTrue(sizes, "the game's window was never configured: " + self.log()[-2000:])
        w, h = int(sizes[-1].group(1)), int(sizes[-1].group(2))
        self.assertEqual((w, h), OUTPUT, "maximised over the whole output: no panel here")
        self.origin = ((w - 800) // 2, (h - 600) // 2)

    def log(self):
        return read(self.out)

    def at(self, name, moved=(0, 0)):
        x, y, w, h = GEOMETRY[name]
        return Window(name, self.origin[0] + x + moved[0], self.origin[1] + y + moved[1], w, h)

    def pointer_at(self, px, py):
        """Moves the pointer to (px, py); the point of the game's window it lands on, or None
        when it lands on another window."""
        # From a step beside: a compositor looks for the surface under the pointer when it
        # moves, not when a surface's input region grows under a pointer at rest.
        self.move(px - 1, py)
        before = len(self.log())
        self.move(px, py)
        if not wait_for(lambda: POINTER.search(self.log(), before), 0.5):
            return None
        time.sleep(0.2)  # a leave comes before the enter that follows it
        seen = list(POINTER.finditer(self.log(), before))
        return None if seen[-1].group(1) is None else (round(float(seen[-1].group(1))), round(float(seen[-1].group(2))))

    def inside(self, px, py):
        return self.pointer_at(px, py) == (px, py)

    def key(self, code):
        self.press(code, True)
        self.press(code, False)
        time.sleep(0.02)

    def chord(self, modifier, code):
        self.press(modifier, True)
        self.key(code)
        self.press(modifier, False)

    def type(self, text):
        for ch in text:
            if ch in SHIFTED or ch.isupper():
                self.chord(KEY_LEFTSHIFT, EVDEV[SHIFTED.get(ch, ch.lower())])
            else:
                self.key(EVDEV[ch])

    def keep_shot(self, shot, name):
        """A picture into the folder VL_GUI_SHOTS names, when it names one."""
        folder = os.environ.get("VL_GUI_SHOTS")
        if folder:
            os.makedirs(folder, exist_ok=True)
            subprocess.run(["convert", "-size", "%dx%d" % OUTPUT, "-depth", "8", "rgb:-",
                            os.path.join(folder, "%s-%s.png" % (self.name, name))],
                           input=b"".join(shot), check=True, timeout=20)

    def click(self, code=BTN_LEFT):
        self.button(True, code)
        self.button(False, code)

    def click_at(self, point):
        self.move(*point)
        self.click()

    def titled(self, name, timeout=5):
        return wait_for(lambda: any('set_title("%s")' % t in self.log() for t in TITLES[name]), timeout)

    def test_places_a_drag_and_a_click_beside_the_screens(self):
        # The logo reaches past the menu's right edge: there only while it is shown.
        logo = self.at("oxbes")
        self.assertTrue(wait_for(lambda: self.inside(logo.x + logo.w - 10, logo.y + 50), 10), "no logo at its place")
        menu = self.at("main")
        self.assertTrue(wait_for(lambda: self.inside(menu.x + 150, menu.y + 8), 15), "no title menu at its place")
        self.assertTrue(wait_for(lambda: self.pointer_at(logo.x + logo.w - 10, logo.y + 50) is None, 5),
                        "the logo's place still takes the pointer")
        self.assertIsNone(self.pointer_at(menu.x + menu.w + 3, menu.y + menu.h + 3), "beside the menu is the game's")
        self.assertTrue(self.inside(menu.x + menu.w - 3, menu.y + menu.h - 3), "the menu's corner is not the game's")

        # A drag by the strip: the menu follows, and takes its input with it.
        self.move(menu.x + 150, menu.y + 8)
        self.button(True)
        for i in range(1, 6):
            self.move(menu.x + 150 + 20 * i, menu.y + 8 + 10 * i)
        self.button(False)
        moved = self.at("main", (100, 50))
        self.assertTrue(wait_for(lambda: self.inside(moved.x + moved.w - 5, moved.y + moved.h - 5), 3),
                        "the menu is not where it was dragged to")
        self.assertIsNone(self.pointer_at(menu.x + 10, menu.y + 10), "the menu's old place still takes the pointer")
        self.click_at(centre(moved, AT["main"]["start"]))
        self.assertTrue(self.titled("gemenu"), "the click did not open the modes: " + self.log()[-1500:])

        # Beside the modes: the terminal's, click and all.
        modes = self.at("gemenu")
        self.assertIsNone(self.pointer_at(modes.x - 20, modes.y + 40))
        clicks, game_clicks = read(self.below_log).count(".button("), self.log().count(".button(")
        self.click()
        self.assertTrue(wait_for(lambda: read(self.below_log).count(".button(") > clicks, 3),
                        "the click beside the modes did not reach the terminal")
        self.assertEqual(self.log().count(".button("), game_clicks)

        log = self.log()
        self.assertEqual(len(re.findall(r"xdg_surface[@#]\d+\.get_toplevel\(", log)), 1, "one top-level surface")
        self.assertIn("set_maximized()", log)
        self.assertNotIn("set_fullscreen(", log)

    def test_keys_in_the_sprint_and_the_credits_over_the_menu(self):
        menu = self.at("main")
        self.assertTrue(wait_for(lambda: self.inside(menu.x + 150, menu.y + 8), 15), "no title menu at its place")
        self.click_at(centre(menu, AT["main"]["start"]))
        self.assertTrue(self.titled("gemenu"))
        self.click_at(centre(self.at("gemenu"), AT["gemenu"]["sprint"]))
        self.assertTrue(self.titled("zevoruvi"))
        sprint = self.screen("zevoruvi")
        # Each pass of the alphabet strikes the letter shown at least once, 50 points a strike:
        # only the score reaches 100 (the time counts down from 60, the strokes stop at 52).
        for _ in range(2):
            for letter in "abcdefghijklmnopqrstuvwxyz":
                self.key(US_KEYS[letter] - 8)  # evdev codes: X key codes less 8
        self.assertTrue(wait_for(lambda: any(n.name.isdigit() and int(n.name) >= 100 for n in walk(sprint)), 5),
                        "typing in the sprint did not score")
        self.click_at(centre(self.at("zevoruvi"), AT["zevoruvi"]["close"]))
        self.assertTrue(wait_for(lambda: self.inside(menu.x + 150, menu.y + 8), 5), "not back at the menu")

        # The credits over the menu: their band across the stage's top takes the pointer.
        self.click_at(centre(menu, (3840, 3150, 1815, 255)))  # < CREDITS >
        self.assertTrue(self.titled("ending"), "no credits")
        band = self.at("ending")
        self.assertTrue(wait_for(lambda: self.inside(band.x + 5, band.y + 5), 3), "the credits are not at their place")

    def test_what_the_compositor_shows(self):
        if not self.screenshot:
            self.skipTest("no screenshots from " + self.name)
        # The terminal below is black inside its frame: whatever is not black there is the game's.
        inner = 20
        black = [bytes((OUTPUT[0] - 2 * inner) * 3)] * OUTPUT[1]
        menu = self.at("main")
        seen = []

        def only(want):
            shot = [row[3 * inner:-3 * inner] for row in self.screenshot()[:OUTPUT[1] - inner]]
            painted = changed(black, shot, 60)
            seen.append(painted and (painted[0] + inner,) + painted[1:])
            return seen[-1] == want
        self.assertTrue(wait_for(lambda: only(menu.geometry), 20, 0.3), "painted %s, not the menu" % seen[-1:])

        self.click_at(centre(menu, AT["main"]["info"]))
        self.assertTrue(self.titled("info"))
        info = self.at("info")
        self.click_at(centre(info, (2400, 2640, 615, 375)))  # OK!
        page = page_place((info.x, info.y))
        self.assertTrue(wait_for(lambda: page_drawn(self.screenshot(), page), 30, 0.5),
                        "the home page never showed in its place in the web view")
        self.drive_the_page(info, page)
        self.click_at(centre(info, AT["info"]["no"]))
        self.assertTrue(wait_for(lambda: only(menu.geometry), 5, 0.2), "painted %s, not the menu" % seen[-1:])

        self.click_at(centre(menu, (3840, 3150, 1815, 255)))  # < CREDITS >
        self.assertTrue(wait_for(lambda: pixel(self.screenshot(), menu.x + 100, menu.y + 5) == (0, 0, 0), 10, 0.2),
                        "the credits did not come over the menu")
        self.assertNotEqual(pixel(self.screenshot(), menu.x + 30, menu.y + menu.h - 3), (0, 0, 0), "the menu below is gone")

    def drive_the_page(self, info, page):
        """A page of the test's own, loaded by its address typed into the address box: its
        list of choices opened and taken by clicks and by keys, letters typed into its field."""
        path = os.path.join(self.tmp, "page.html")
        with open(path, "w") as f:
            f.write(CHOICES)
        self.click_at((info.x + 16 + 236, info.y + 480 + 9))  # the address box
        self.chord(KEY_LEFTCTRL, EVDEV["a"])
        self.type("file://" + path)
        self.key(KEY_ENTER)
        shot = [None]

        def shows(what, want, timeout=5):
            """Whether the page comes to look as want says, given its colour at a point."""
            def look():
                shot[0] = self.screenshot()
                return want(lambda px, py: pixel(shot[0], page[0] + px, page[1] + py))
            ok = wait_for(look, timeout, 0.2)
            self.keep_shot(shot[0], what.replace(" ", "-"))
            return ok
        self.assertTrue(shows("the page", lambda at: at(5, 5) == PAGE_GREY, 30),
                        "the page never showed: " + self.log()[-1500:])

        def list_open():
            # The list's light face below the select.
            return shows("list", lambda at: sum(at(150, 80)) > 600)

        self.click_at((page[0] + 60, page[1] + 30))
        self.assertTrue(list_open(), "no list under the select")
        self.click_at((page[0] + 60, page[1] + 92))  # lime, the third
        self.assertTrue(shows("lime", lambda at: at(450, 220) == LIME), "the click on lime did not take")
        self.assertTrue(shows("list closed", lambda at: at(150, 80) == LIME), "the list stayed open")

        self.click_at((page[0] + 60, page[1] + 30))
        self.assertTrue(list_open(), "the list did not open again")
        self.key(KEY_DOWN)
        self.key(KEY_ENTER)
        self.assertTrue(shows("blue", lambda at: at(450, 220) == BLUE), "Down and Return did not take blue")
        self.assertTrue(shows("list closed by keys", lambda at: at(150, 80) == BLUE), "Return did not close the list")

        # The page's context menu on a right click, beside the pointer (above it where the page
        # has no room below), gone with Escape: drawn in the page, no pop-up of the compositor's.
        self.move(page[0] + 150, page[1] + 130)
        self.click(BTN_RIGHT)
        beside = ((190, 120), (190, 140))
        self.assertTrue(shows("menu", lambda at: any(at(*p) != BLUE for p in beside)), "no context menu")
        self.key(KEY_ESC)
        self.assertTrue(shows("menu closed", lambda at: all(at(*p) == BLUE for p in beside)),
                        "Escape did not close the context menu")
        self.assertNotIn(".get_popup(", self.log())

        # The field is the page's grey; past the caret at its left edge, only letters typed darken it.
        field = [(px, py) for px in range(275, 360, 2) for py in range(125, 155, 2)]

        def letters(at):
            return sum(1 for p in field if at(*p) != PAGE_GREY)
        self.click_at((page[0] + 320, page[1] + 140))
        self.assertTrue(shows("field", lambda at: letters(at) == 0), "the field is not empty")
        self.type("vorlane")
        self.assertTrue(shows("letters", lambda at: letters(at) > 20), "the letters typed did not show")

    def screen(self, name, timeout=10):
        found = game_screen(name, timeout)
        self.assertIsNotNone(found, "no accessible screen " + name)
        return found


def setUpModule():
    global bus, pyatspi
    bus = start_accessibility_bus()
    import pyatspi
    pyatspi.setTimeout(10000, 15000)


def tearDownModule():
    stop_accessibility_bus(bus)


@unittest.skipUnless(shutil.which("mutter") and shutil.which("weston-terminal"), "mutter or weston-terminal is missing")
class OnMutter(Stage, unittest.TestCase):
    name = "mutter"

    def start_compositor(self):
        # mutter gives pictures of its screen only as a screen cast, through PipeWire.
        self.pipewire = None
        if shutil.which("pipewire") and shutil.which("wireplumber") and shutil.which("gst-launch-1.0"):
            self.pipewire = [subprocess.Popen([name], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                             for name in ("pipewire", "wireplumber")]
            for p in self.pipewire:
                self.addCleanup(stop, p)
            self.assertTrue(wait_for(lambda: os.path.exists(os.path.join(self.env["XDG_RUNTIME_DIR"], "pipewire-0")),
                                     10), "PipeWire did not start")
        self.compositor_log = os.path.join(self.tmp, "mutter.log")
        with open(self.compositor_log, "w") as f:
            self.compositor = subprocess.Popen(
                ["mutter", "--headless", "--wayland", "--no-x11", "--wayland-display=" + self.socket,
                 "--virtual-monitor", "%dx%d" % OUTPUT], env=self.env, stdout=f, stderr=subprocess.STDOUT)
        self.addCleanup(stop, self.compositor)

    def start_input(self):
        from gi.repository import Gio, GLib
        self.variant = GLib.Variant
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION)
        self.session = wait_for(lambda: self.call("/org/gnome/Mutter/RemoteDesktop", "org.gnome.Mutter.RemoteDesktop",
                                                  "CreateSession"), 10)
        self.assertTrue(self.session, "no remote desktop session")
        self.session = self.session[0]
        if self.pipewire:
            self.cast()
        self.call(self.session, "org.gnome.Mutter.RemoteDesktop.Session", "Start")
        if self.pipewire:
            self.assertTrue(wait_for(lambda: (self.main.iteration(False), self.node)[1], 10), "no screen cast")
            self.screenshot = self.screencast_shot
        # Relative moves: from the top left corner on.
        self.do("NotifyPointerMotionRelative", "(dd)", -OUTPUT[0] * 2, -OUTPUT[1] * 2)
        self.pos = (0, 0)

    def cast(self):
        """A screen cast of the monitor beside the remote desktop session; its PipeWire node
        comes once the session starts."""
        from gi.repository import GLib
        session_id = self.call(self.session, "org.freedesktop.DBus.Properties", "Get",
                               GLib.Variant("(ss)", ("org.gnome.Mutter.RemoteDesktop.Session", "SessionId")))[0]
        cast = self.call("/org/gnome/Mutter/ScreenCast", "org.gnome.Mutter.ScreenCast", "CreateSession",
                         GLib.Variant("(a{sv})", ({"remote-desktop-session-id": GLib.Variant("s", session_id)},)),
                         "org.gnome.Mutter.ScreenCast")[0]
        stream = self.call(cast, "org.gnome.Mutter.ScreenCast.Session", "RecordMonitor",
                           GLib.Variant("(sa{sv})", ("", {})), "org.gnome.Mutter.ScreenCast")[0]
        self.node = None
        self.main = GLib.MainContext.default()

        def added(_connection, _sender, _path, _interface, _signal, params):
            self.node = params.unpack()[0]
        self.bus.signal_subscribe(None, "org.gnome.Mutter.ScreenCast.Stream", "PipeWireStreamAdded", stream, None, 0,
                                  added)

    def screencast_shot(self):
        """The output as rows of RGB bytes: one frame of mutter's screen cast."""
        raw = os.path.join(self.tmp, "shot.raw")
        subprocess.run(["gst-launch-1.0", "-q", "pipewiresrc", "path=%d" % self.node, "num-buffers=1", "!",
                        "videoconvert", "!", "video/x-raw,format=RGB,width=%d,height=%d" % OUTPUT, "!", "filesink",
                        "location=" + raw], env=self.env, check=True, timeout=20, capture_output=True)
        with open(raw, "rb") as f:
            rgb = f.read()
        row = OUTPUT[0] * 3
        self.assertEqual(len(rgb), row * OUTPUT[1], "one whole frame")
        return [rgb[y:y + row] for y in range(0, len(rgb), row)]

    def call(self, path, interface, method, args=None, service="org.gnome.Mutter.RemoteDesktop"):
        from gi.repository import Gio
        try:
            return self.bus.call_sync(service, path, interface, method, args, None,
                                      Gio.DBusCallFlags.NONE, 5000, None).unpack()
        except Exception:  # not on the bus yet
            return None

    def do(self, method, signature, *args):
        self.assertIsNotNone(self.call(self.session, "org.gnome.Mutter.RemoteDesktop.Session", method,
                                       self.variant(signature, args)), method)

    def move(self, x, y):
        # In steps: the way a hand moves, so no surface on the way is jumped over.
        while self.pos != (x, y):
            dx, dy = (max(-40, min(40, x - self.pos[0])), max(-40, min(40, y - self.pos[1])))
            self.do("NotifyPointerMotionRelative", "(dd)", float(dx), float(dy))
            self.pos = (self.pos[0] + dx, self.pos[1] + dy)
        time.sleep(0.02)

    def button(self, down, code=BTN_LEFT):
        self.do("NotifyPointerButton", "(ib)", code, down)
        time.sleep(0.05)

    def press(self, code, down):
        self.do("NotifyKeyboardKeycode", "(ub)", code, down)



@unittest.skipUnless(shutil.which("kwin_wayland") and shutil.which("weston-terminal"),
                     "kwin_wayland or weston-terminal is missing")
class OnKwin(Stage, unittest.TestCase):
    name = "kwin"

    def start_compositor(self):
        # The installed kwin_wayland carries a file capability that a container may not grant,
        # and then does not start at all: a plain copy has none.
        kwin = os.path.join(self.tmp, "kwin_wayland")
        shutil.copyfile(shutil.which("kwin_wayland"), kwin)
        os.chmod(kwin, 0o755)
        self.compositor_log = os.path.join(self.tmp, "kwin.log")
        with open(self.compositor_log, "w") as f:
            self.compositor = subprocess.Popen(
                [kwin, "--virtual", "--no-lockscreen", "--no-global-shortcuts", "--no-kactivities",
                 "--socket", self.socket, "--width", str(OUTPUT[0]), "--height", str(OUTPUT[1])],
                # Its fake input is for programs it knows: the suite's input client is none.
                env=dict(self.env, KWIN_WAYLAND_NO_PERMISSION_CHECKS="1", KWIN_SCREENSHOT_NO_PERMISSION_CHECKS="1"),
                stdout=f, stderr=subprocess.STDOUT)
        self.addCleanup(stop, self.compositor)

    def start_input(self):
        self.fake = subprocess.Popen([os.path.join(BINDIR, "vl_fake_input")], env=self.env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, text=True)
        self.addCleanup(stop, self.fake)

    def screenshot(self):
        """The output as rows of RGB bytes, through KWin's own screenshots."""
        from gi.repository import Gio, GLib
        bus = Gio.bus_get_sync(Gio.BusType.SESSION)
        r, w = os.pipe()
        fds = Gio.UnixFDList()
        fds.append(w)  # a copy of its own, closed with the list
        os.close(w)
        try:
            reply, _ = bus.call_with_unix_fd_list_sync(
                "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2", "CaptureWorkspace",
                GLib.Variant("(a{sv}h)", ({}, 0)), GLib.VariantType("(a{sv})"), Gio.DBusCallFlags.NONE, 10000, fds, None)
            meta = reply.unpack()[0]
            # 6: 32-bit premultiplied ARGB, blue first in memory.
            self.assertEqual((meta["format"], meta["width"], meta["height"], meta["stride"]),
                             (6, OUTPUT[0], OUTPUT[1], OUTPUT[0] * 4), meta)
            # KWin writes the picture once it has answered: read as much as it said.
            raw = bytearray()
            while len(raw) < OUTPUT[0] * OUTPUT[1] * 4:
                part = os.read(r, 1 << 20)
                self.assertTrue(part, "KWin's picture ended early")
                raw += part
        finally:
            os.close(r)
        rgb = subprocess.run(["convert", "-size", "%dx%d" % OUTPUT, "-depth", "8", "bgra:-", "-depth", "8", "rgb:-"],
                             input=bytes(raw), capture_output=True, check=True, timeout=20).stdout
        row = OUTPUT[0] * 3
        return [rgb[y:y + row] for y in range(0, len(rgb), row)]

    def send(self, line):
        self.fake.stdin.write(line + "\n")
        self.fake.stdin.flush()
        self.assertEqual(self.fake.stdout.readline(), "ok\n", "KWin's fake input did not take " + line)

    def move(self, x, y):
        self.send("move %d %d" % (x, y))
        time.sleep(0.02)

    def button(self, down, code=BTN_LEFT):
        self.send("button %d %d" % (code, down))
        time.sleep(0.05)

    def press(self, code, down):
        self.send("key %d %d" % (code, down))


if __name__ == "__main__":
    BINDIR = sys.argv.pop(1)
    unittest.main(verbosity=2)
