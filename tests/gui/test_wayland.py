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
from xsession import stop, wait_for  # noqa: E402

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


if __name__ == "__main__":
    BINDIR = sys.argv.pop(1)
    unittest.main(verbosity=2)
