"""Which window system the real program runs on in a Wayland session, under weston
(headless, with XWayland): X where an X display is offered, so the windows can stand at
their places; Wayland when the player names it or when there is no X display, saying
once on standard error why the layout may differ.

Usage: test_wayland.py BINDIR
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
from xsession import XSession, stop, wait_for  # noqa: E402

BINDIR = None
NOTE = "on Wayland the compositor places every window"


def read(path):
    with open(path, errors="replace") as f:
        return f.read()


@unittest.skipUnless(shutil.which("weston") and shutil.which("Xwayland"), "weston or Xwayland is not installed")
class InAWaylandSession(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="vorlane2-wayland-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        runtime = os.path.join(self.tmp, "runtime")
        os.mkdir(runtime, 0o700)
        for name in ("vorlane2", "fback.jpg", "spcity.jpg"):
            shutil.copy2(os.path.join(BINDIR, name), self.tmp)
        self.env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        socket = "vorlane2-%d" % os.getpid()
        self.env.update(XDG_RUNTIME_DIR=runtime, WAYLAND_DISPLAY=socket, XDG_SESSION_TYPE="wayland")
        log = os.path.join(self.tmp, "weston.log")
        self.weston = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", "--xwayland", "--socket=" + socket, "--idle-time=0",
             "--width=1024", "--height=768", "--log=" + log], env=self.env,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(stop, self.weston)
        found = wait_for(lambda: os.path.exists(log) and re.search(r"xserver listening on display (:\d+)", read(log)),
                         20)
        self.assertTrue(found, "weston did not offer an X display")
        self.display = found.group(1)
        self.program = None

    def run_game(self, env, args=()):
        """Starts the game with Wayland's protocol trace on; returns a reader of its output."""
        out = os.path.join(self.tmp, "program.log")
        env = dict(self.env, WAYLAND_DEBUG="client", **env)
        with open(out, "w") as f:
            self.program = subprocess.Popen([os.path.join(self.tmp, "vorlane2")] + list(args), cwd=self.tmp,
                                            env=env, stdout=f, stderr=subprocess.STDOUT)
        self.addCleanup(stop, self.program)
        return lambda: read(out)

    def x_windows(self):
        return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^VORLANE 2"],
                              env=dict(self.env, DISPLAY=self.display), capture_output=True, text=True,
                              timeout=10).stdout.split()

    def on_wayland(self, output):
        """Waits for the logo as a Wayland window; checks that no X window came and the note
        was said once."""
        self.assertTrue(wait_for(lambda: 'set_title("VORLANE 2")' in output(), 15),
                        "no Wayland window: " + output()[-2000:])
        self.assertIsNone(self.program.poll())
        self.assertEqual(self.x_windows(), [])
        self.assertEqual(output().count(NOTE), 1, output()[-2000:])

    def test_an_x_display_beside_wayland_is_where_the_game_runs(self):
        output = self.run_game({"DISPLAY": self.display})
        self.assertTrue(wait_for(self.x_windows, 15), "no window on XWayland: " + output()[-2000:])
        self.assertIsNone(self.program.poll())
        self.assertNotIn("xdg_toplevel", output())
        self.assertNotIn(NOTE, output())

    def test_the_players_choice_of_wayland_wins(self):
        for env, args in (({"QT_QPA_PLATFORM": "wayland"}, ()), ({}, ("-platform", "wayland"))):
            with self.subTest(env=env, args=args):
                self.on_wayland(self.run_game(dict(env, DISPLAY=self.display), args))
                stop(self.program)

    def test_wayland_alone_runs_placed_by_the_compositor(self):
        self.on_wayland(self.run_game({}))


POINTER = re.compile(r"wl_pointer@\d+\.(?:enter\(\d+, wl_surface@\d+, |motion\(\d+, )([-\d.]+), ([-\d.]+)\)"
                     r"|wl_pointer@\d+\.leave")


@unittest.skipUnless(shutil.which("weston") and shutil.which("Xvfb") and shutil.which("xdotool"),
                     "weston, Xvfb or xdotool is not installed")
class DraggedOnWaylandAlone(unittest.TestCase):
    def setUp(self):
        self.x = XSession(BINDIR, size="1024x768")
        self.addCleanup(self.x.close)
        socket = "vorlane2-drag-%d" % os.getpid()
        self.weston = subprocess.Popen(
            ["weston", "--backend=x11-backend.so", "--use-pixman", "--socket=" + socket, "--idle-time=0",
             "--width=1000", "--height=740", "--log=" + os.path.join(self.x.tmp, "weston.log")],
            env=self.x.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(stop, self.weston)
        self.assertTrue(wait_for(lambda: os.path.exists(os.path.join(self.x.tmp, socket)), 20), "weston did not start")
        env = {k: v for k, v in self.x.env.items() if k != "DISPLAY"}
        env.update(WAYLAND_DISPLAY=socket, QT_QPA_PLATFORM="wayland", WAYLAND_DEBUG="client")
        self.out = os.path.join(self.x.tmp, "program.log")
        with open(self.out, "w") as f:
            self.program = subprocess.Popen([os.path.join(self.x.progdir, "vorlane2")], cwd=self.x.tmp, env=env,
                                            stdout=f, stderr=subprocess.STDOUT)
        self.addCleanup(stop, self.program)
        # The title menu (394 x 250) up, the logo gone.
        self.assertTrue(wait_for(lambda: "394, 250" in self.log(), 15), "no title menu: " + self.log()[-2000:])

    def log(self):
        return read(self.out)

    def xdotool(self, *args):
        subprocess.run(["xdotool"] + [str(a) for a in args], env=self.x.env, check=True, timeout=10)

    def pointer_at(self, px, py):
        """Moves the pointer to (px, py) of weston's output; the point inside the game's window
        it lands on, or None when it lands elsewhere."""
        before = len(self.log())
        self.xdotool("mousemove", px, py)
        if not wait_for(lambda: POINTER.search(self.log(), before), 0.4):
            return None
        time.sleep(0.2)  # a leave comes before the enter that follows it
        seen = list(POINTER.finditer(self.log(), before))
        if seen[-1].group(1) is None:
            return None
        return (round(float(seen[-1].group(1))), round(float(seen[-1].group(2))))

    def origin(self, near=None):
        """Where the menu's corner stands in weston's output, found by pointing at it."""
        points = [near] if near else []
        # Close enough that any place of a 394 x 250 window in the 1000 x 740 output holds one.
        points += [(px, py) for py in (60, 300, 540) for px in (20, 370, 720)]
        for px, py in points:
            inside = self.pointer_at(px, py)
            if inside:
                return (px - inside[0], py - inside[1])
        self.fail("the menu is nowhere under the pointer: " + self.log()[-2000:])

    def test_a_drag_by_the_strip_moves_from_the_press_and_clicks_still_click(self):
        ox, oy = self.origin()
        sx, sy = ox + 150, oy + 8
        self.assertEqual(self.pointer_at(sx, sy), (150, 8))
        pressed = len(self.log())
        self.xdotool("mousedown", 1)
        self.assertTrue(wait_for(lambda: ".move(" in self.log()[pressed:], 3),
                        "no move asked on the press: " + self.log()[pressed:][-1500:])
        for i in range(1, 6):
            self.xdotool("mousemove", sx + 20 * i, sy + 10 * i)
        self.xdotool("mouseup", 1)
        # The window system moved the window from the press: nothing of the first step lost.
        after = self.log()[pressed:]
        self.assertNotIn(".motion(", after[:after.index(".move(")].split("button(", 1)[1])
        self.assertEqual(self.origin(near=(sx + 100, sy + 50)), (ox + 100, oy + 50))
        # A click on the strip is a move of nothing; a click on START GAME still opens the modes.
        self.xdotool("mousemove", sx + 100, sy + 50, "click", 1)
        self.xdotool("mousemove", ox + 100 + 116, oy + 50 + 124, "click", 1)
        self.assertTrue(wait_for(lambda: 'set_title("VORLANE 2 - ' in self.log(), 5),
                        "the click did not open the modes: " + self.log()[-1500:])


if __name__ == "__main__":
    BINDIR = sys.argv.pop(1)
    unittest.main(verbosity=2)
