"""The real program under real window managers and on desktops of other sizes, on a
private Xvfb: where the stage stands, which window takes the keyboard, which stays on
top, what a close request from the window manager does, and whether the growing credits
ever show a light band.

Usage: test_desktops.py BINDIR
"""
import os
import shutil
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xrequests  # noqa: E402
from xsession import XSession  # noqa: E402
from test_e2e import AT, GEOMETRY, centre, rect  # noqa: E402

BINDIR = None
CREDITS_LINK = (3840, 3150, 1815, 255)  # on the title menu
CREDITS_FULL = 8700 // 15


def at(origin, name):
    """Where a screen opens when the stage's corner stands at origin."""
    x, y, w, h = GEOMETRY[name]
    return (origin[0] + x, origin[1] + y, w, h)


def expect(x, geometry, timeout=5):
    got = x.wait_for(lambda: next((w for w in x.windows() if w.geometry == tuple(geometry)), None), timeout)
    if got is None:
        raise AssertionError("no window at %s: %s" % (geometry, x.windows()))
    return got


def light_frames(x, credits, until):
    """Grabs the credits' left margin (black in every design row) until `until` s have
    passed; returns (frames grabbed, frames with a light pixel)."""
    frames = light = 0
    deadline = time.monotonic() + until
    while time.monotonic() < deadline:
        raw = x.grab(credits.x, credits.y, 16, CREDITS_FULL)
        frames += 1
        if any(min(raw[i:i + 3]) > 160 for i in range(0, len(raw), 3)):
            light += 1
    return frames, light


class UnderWindowManagers(unittest.TestCase):
    """A game typed without a click, a close request through the window manager, and the
    credits over the title menu, at 1024 x 768 where the stage stands in the middle."""

    def walk(self, wm):
        program = next(a for a in XSession.WINDOW_MANAGERS[wm] if a not in ("dbus-run-session", "--"))
        if not shutil.which(program):
            self.skipTest(wm + " is not installed")
        x = XSession(BINDIR, size="1024x768")
        self.addCleanup(x.close)
        x.start_window_manager(wm)
        self.addCleanup(x.stop_window_manager)
        req = xrequests.connect(x.display)
        self.addCleanup(req.shutdown)
        origin = (112, 84)
        x.start()
        expect(x, at(origin, "oxbes"), 15)
        menu = expect(x, at(origin, "main"), 2.2 + 3)
        focused = lambda: x._run("xdotool", "getwindowfocus").strip()  # noqa: E731
        self.assertTrue(x.wait_for(lambda: focused() == menu.id, 2), "the menu did not take the keyboard")
        self.assertIn("Icon (32 x 32)", x._run("xprop", "-id", menu.id, "_NET_WM_ICON"), "the menu has no icon")

        # A game opened by a click takes the keys at once: typing scores without a click on it.
        x.click(*centre(menu, AT["main"]["start"]))
        modes = expect(x, at(origin, "gemenu"))
        x.click(*centre(modes, AT["gemenu"]["sprint"]))
        sprint = expect(x, at(origin, "zevoruvi"))
        score = rect(sprint, AT["zevoruvi"]["scr"])
        before = x.grab(*score)
        x._run("xdotool", "type", "--delay", "1", "abcdefghijklmnopqrstuvwxyz" * 2)
        self.assertTrue(x.wait_for(lambda: x.grab(*score) != before, 3), "typing after the sprint opened did not score")

        # A panel's close request does what the close box does.
        req.close_via_wm(int(sprint.id))
        req.sync()
        menu = expect(x, at(origin, "main"))
        self.assertFalse(os.path.exists(os.path.join(x.progdir, "hitscore.vrln")), "a closed sprint stored")

        # The credits over the menu: the menu ignores close requests, and a click on the
        # part the credits do not cover yet leaves them above it, with the keyboard.
        x.click(*centre(menu, CREDITS_LINK))
        credits = x.wait_for(lambda: next((w for w in x.windows() if (w.x, w.y) == at(origin, "ending")[:2]), None), 5)
        self.assertIsNotNone(credits, "no credits: %s" % x.windows())
        self.assertTrue(x.wait_for(lambda: focused() == credits.id, 2), "the credits did not take the keyboard")
        req.close(int(menu.id))
        req.close_via_wm(int(menu.id))
        req.sync()
        frames, light = light_frames(x, credits, 4.5)
        self.assertEqual(len(x.windows()), 2, "a close request to the covered menu did something")
        x.click(menu.x + 30, menu.y + 235)  # below the credits' edge
        more, more_light = light_frames(x, credits, 1.0)
        self.assertEqual(x.pixel(menu.x + 100, menu.y + 5), (0, 0, 0), "the menu rose over the credits")
        self.assertEqual(focused(), credits.id, "the click on the menu took the keyboard")
        rest, rest_light = light_frames(x, credits, 11)
        frames, light = frames + more + rest, light + more_light + rest_light
        sys.stderr.write("%s: %d frames of the growing credits, %d with a light band\n" % (wm, frames, light))
        self.assertEqual(light, 0, "%d of %d frames showed a light band at the credits' edge" % (light, frames))

        # Alt+F4 goes to the credits, the window with the keyboard: "END".
        x.key("alt+F4")
        self.assertEqual(x.wait_exit(5), 0, "Alt+F4 on the credits did not end the game")

    def test_openbox(self):
        self.walk("openbox")

    def test_xfwm4_compositing_with_focus_stealing_prevention(self):
        self.walk("xfwm4")

    def test_mutter(self):
        self.walk("mutter")


class Stage(unittest.TestCase):
    """The 800 x 600 stage in the middle of the work area, at its corner where the screen is
    smaller, or where --origin puts it; logical pixels under a scale factor."""

    def opens(self, size, origin, scale=1, args=(), wm=None, strut=None):
        x = XSession(BINDIR, size=size)
        self.addCleanup(x.close)
        if wm:
            x.start_window_manager(wm)
            self.addCleanup(x.stop_window_manager)
        if strut:
            self.panel(x, strut)
        if scale != 1:
            x.env["QT_SCALE_FACTOR"] = str(scale)
        self.start(x, args)
        scaled = lambda g: tuple(v * scale for v in g)  # noqa: E731
        expect(x, scaled(at(origin, "oxbes")), 15)
        return x, expect(x, scaled(at(origin, "main")), 2.2 + 3)

    @staticmethod
    def start(x, args):
        x.log = open(os.path.join(x.tmp, "program.log"), "w")
        x.proc = subprocess.Popen([os.path.join(x.progdir, "vorlane2")] + list(args), cwd=x.tmp, env=x.env,
                                  stdout=x.log, stderr=subprocess.STDOUT)

    def panel(self, x, top):
        """A window that reserves `top` pixels at the top of the screen, as a panel does."""
        p = subprocess.Popen(["xmessage", "-name", "vl-panel", "-geometry", "+0+0", "panel"], env=x.env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (p.kill(), p.wait()))
        wid = x.wait_for(lambda: x._run("xdotool", "search", "--onlyvisible", "--classname", "vl-panel").split(), 10)
        self.assertIsNotNone(wid, "no panel window")
        strut = ",".join(str(v) for v in (0, 0, top, 0, 0, 0, 0, 0, 0, 1023, 0, 0))
        x._run("xprop", "-id", wid[0], "-f", "_NET_WM_STRUT_PARTIAL", "32c", "-set", "_NET_WM_STRUT_PARTIAL", strut)
        self.assertTrue(x.wait_for(lambda: ", %d, " % top in x._run("xprop", "-root", "_NET_WORKAREA"), 5),
                        "the window manager did not take the panel's strut")

    def test_desktop_sizes(self):
        for size, origin in (("640x480", (0, 0)), ("1024x768", (112, 84)), ("1920x1080", (560, 240))):
            with self.subTest(size=size):
                self.opens(size, origin)

    def test_work_area_left_by_a_panel(self):
        # A 40-pixel panel on top under openbox: the stage centres in the 1024 x 728 below it.
        if not shutil.which("openbox") or not shutil.which("xmessage"):
            self.skipTest("openbox or xmessage is not installed")
        self.opens("1024x768", (112, 40 + 64), wm="openbox", strut=40)

    def test_a_panel_on_the_primary_of_two_monitors(self):
        # Two monitors side by side, the primary on the right with a 32-pixel panel on top: the
        # stage centres in the 1024 x 736 below the panel, whether the window manager gives the
        # free area per monitor (mutter), for the whole screen (openbox), or no manager runs.
        for wm in (None, "openbox", "mutter"):
            if wm and not shutil.which(wm):
                continue
            with self.subTest(wm=wm):
                x = XSession(BINDIR, size="2048x768")
                self.addCleanup(x.close)
                for monitor in ("left 1024/270x768/203+0+0 none", "*right 1024/270x768/203+1024+0 screen"):
                    x._run("xrandr", "--setmonitor", *monitor.split())
                self.assertEqual(x._run("xrandr", "--listmonitors").splitlines()[0], "Monitors: 2")
                if wm:
                    x.start_window_manager(wm)
                    self.addCleanup(x.stop_window_manager)
                panel = xrequests.connect(x.display)
                self.addCleanup(panel.shutdown)
                panel.dock(1024, 0, 1024, 32, (0, 0, 32, 0, 0, 0, 0, 0, 1024, 2047, 0, 0))
                if wm:
                    self.assertTrue(x.wait_for(lambda: ", 32, " in x._run("xprop", "-root", "_NET_WORKAREA"), 5),
                                    "the window manager did not take the panel's strut")
                self.start(x, ())
                origin = (1024 + 112, 32 + 68)
                expect(x, at(origin, "oxbes"), 15)
                expect(x, at(origin, "main"), 2.2 + 3)
                panel.shutdown()
                x.stop_window_manager()
                x.close()

    TINT2RC = """panel_items = T
panel_monitor = 1
panel_position = top left horizontal
panel_size = 100% 32
strut_policy = follow_size
autohide = 0
"""

    def test_a_real_panel_on_the_other_monitor(self):
        # tint2 on the left monitor, the primary on the right: the window manager lowers its one
        # work area of the whole screen by the panel, but the panel's strut leaves the primary
        # whole, and the stage centres on all of it.
        for wm in ("openbox", "kwin"):
            program = next(a for a in XSession.WINDOW_MANAGERS[wm] if a not in ("dbus-run-session", "--"))
            if not shutil.which(program) or not shutil.which("tint2"):
                continue
            with self.subTest(wm=wm):
                x = XSession(BINDIR, size="2048x768")
                self.addCleanup(x.close)
                for monitor in ("left 1024/270x768/203+0+0 none", "*right 1024/270x768/203+1024+0 screen"):
                    x._run("xrandr", "--setmonitor", *monitor.split())
                x.start_window_manager(wm)
                self.addCleanup(x.stop_window_manager)
                rc = os.path.join(x.tmp, "tint2rc")
                with open(rc, "w") as f:
                    f.write(self.TINT2RC)
                tint2 = subprocess.Popen(["tint2", "-c", rc], env=x.env, stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL)
                self.addCleanup(lambda p=tint2: (p.kill(), p.wait()))
                self.assertTrue(x.wait_for(lambda: ", 32, 2048, 736" in x._run("xprop", "-root", "_NET_WORKAREA"), 10),
                                "the window manager did not take the panel's strut: " +
                                x._run("xprop", "-root", "_NET_WORKAREA"))
                panel = x._run("xdotool", "search", "--onlyvisible", "--classname", "tint2").split()
                self.assertIn("Absolute upper-left X:  0\n", x._run("xwininfo", "-id", panel[0]), "tint2 left the left monitor")
                self.start(x, ())
                origin = (1024 + 112, 84)
                expect(x, at(origin, "oxbes"), 15)
                expect(x, at(origin, "main"), 2.2 + 3)
                x.stop_window_manager()
                x.close()

    def test_scale_factor_two_counts_logical_pixels(self):
        # 2048 x 1536 at scale 2 is a logical 1024 x 768: the stage at (112, 84), every pixel doubled.
        self.opens("2048x1536", (112, 84), scale=2)

    def test_origin_option_and_an_unclamped_drag(self):
        # --origin puts the corner where asked; a drag moves the one window, even off the screen.
        self.opens("1920x1080", (0, 0), args=["--origin", "0,0"])
        x, menu = self.opens("640x480", (30, 40), args=["--origin", "30,40"])
        sx, sy = menu.x + 150, menu.y + 10
        x.drag(sx, sy, sx + 200, sy + 100)
        moved = (menu.x + 200, menu.y + 100, menu.w, menu.h)
        self.assertIsNotNone(x.wait_window(moved), "the menu did not follow the drag: %s" % x.windows())
        self.assertEqual(len(x.windows()), 1)


if __name__ == "__main__":
    BINDIR = sys.argv.pop(1)
    unittest.main(verbosity=2)
