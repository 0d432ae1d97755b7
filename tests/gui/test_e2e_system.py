"""The game among the rest of the desktop, on a private Xvfb: a window manager's task
bar, a doubled device pixel ratio, and a copy installed under a prefix and started from
its desktop entry.

Usage: test_e2e_system.py BINDIR BUILDDIR
"""
import configparser
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import XSession  # noqa: E402
from test_e2e import AT, GEOMETRY, centre  # noqa: E402

BINDIR = BUILDDIR = None


class BigScreen(XSession):
    """An XSession on a desktop of the given size."""

    def __init__(self, bindir, size, **kw):
        super().__init__(bindir, size=size, **kw)


def expect(x, geometry, timeout=5):
    got = x.wait_for(lambda: next((w for w in x.windows() if w.geometry == geometry), None), timeout)
    if got is None:
        raise AssertionError("no window at %s: %s" % (geometry, x.windows()))
    return got


@unittest.skipUnless(shutil.which("openbox"), "openbox is not installed")
class UnderOpenbox(unittest.TestCase):
    def test_only_the_top_screen_is_listed_in_task_bars_and_pagers(self):
        # The screen the player can use is the game's one entry in task bars and pagers,
        # also when a screen opens for the second time (a covered one: the beside suite).
        x = XSession(BINDIR)
        self.addCleanup(x.close)
        try:
            x._start_wm("openbox")
        except RuntimeError:  # openbox now and then gives up at start on a busy machine
            x.wm.kill()
            x.wm.wait()
            x._start_wm("openbox")
        x.start()

        def listed(window):
            states = x._run("xprop", "-id", window.id, "_NET_WM_STATE")
            return "_NET_WM_STATE_SKIP_TASKBAR" not in states and "_NET_WM_STATE_SKIP_PAGER" not in states

        for name, timeout in (("oxbes", 15), ("main", 5)):
            w = expect(x, GEOMETRY[name], timeout)
            self.assertTrue(x.wait_for(lambda: listed(w), 3), name + " is on top but not listed")
        menu = w
        x.click(*centre(menu, AT["main"]["start"]))
        modes = expect(x, GEOMETRY["gemenu"])
        self.assertTrue(x.wait_for(lambda: listed(modes), 3), "the mode select is on top but not listed")
        x.click(*centre(modes, AT["gemenu"]["close"]))
        menu = expect(x, GEOMETRY["main"])
        self.assertTrue(x.wait_for(lambda: listed(menu), 3), "the menu on top again is not listed")


class DoubledPixels(unittest.TestCase):
    def test_the_menu_opens_at_twice_its_place_and_size(self):
        # With Qt's scale factor 2 on a 1600 x 1200 desktop every pixel of the design is two.
        x = BigScreen(BINDIR, "1600x1200")
        self.addCleanup(x.close)
        x.env["QT_SCALE_FACTOR"] = "2"
        x.start()
        expect(x, tuple(2 * v for v in GEOMETRY["oxbes"]), 15)
        menu = expect(x, tuple(2 * v for v in GEOMETRY["main"]), 2.2 + 3)
        # The close box is still where a doubled design puts it: it ends the program.
        x.click(menu.x + 2 * (5640 + 67) // 15, menu.y + 2 * (120 + 67) // 15)
        self.assertEqual(x.wait_exit(5), 0)


class Installed(unittest.TestCase):
    def test_installed_copy_starts_from_its_desktop_entry_and_keeps_scores(self):
        # `cmake --install` into a fresh prefix gives a program that runs from its desktop
        # entry's command with only the prefix's games folder on the path, and whose lost
        # lanes game stores its score in the player's data folder, never in its own, even
        # where it could write there.
        prefix = tempfile.mkdtemp(prefix="vorlane2-prefix-")
        self.addCleanup(shutil.rmtree, prefix, True)
        subprocess.run(["cmake", "--install", BUILDDIR, "--prefix", prefix], check=True, capture_output=True)
        for path in ("games/vorlane2", "lib/games/vorlane2/vorlane2", "lib/games/vorlane2/vorlane2-web",
                     "lib/games/vorlane2/fback.jpg", "lib/games/vorlane2/spcity.jpg",
                     "share/games/vorlane2/fback.jpg", "share/icons/hicolor/32x32/apps/vorlane2.png",
                     "share/icons/hicolor/256x256/apps/vorlane2.png", "share/man/man6/vorlane2.6",
                     "share/metainfo/example.vorlane2.vorlane2.metainfo.xml"):
            self.assertTrue(os.path.isfile(os.path.join(prefix, path)), path)
        entry = configparser.ConfigParser(interpolation=None)
        entry.read(os.path.join(prefix, "share/applications/vorlane2.desktop"))
        desktop = entry["Desktop Entry"]
        self.assertEqual((desktop["Type"], desktop["Icon"]), ("Application", "vorlane2"))

        libdir = os.path.join(prefix, "lib/games/vorlane2")
        x = XSession(BINDIR)
        self.addCleanup(x.close)
        data = os.path.join(x.tmp, "data")
        x.env.update(PATH=os.path.join(prefix, "games") + ":/usr/bin:/bin", XDG_DATA_HOME=data)
        x.log = open(os.path.join(x.tmp, "program.log"), "w")
        x.proc = subprocess.Popen(shlex.split(desktop["Exec"]), cwd=x.tmp, env=x.env, stdout=x.log,
                                  stderr=subprocess.STDOUT)
        expect(x, GEOMETRY["oxbes"], 15)
        menu = expect(x, GEOMETRY["main"], 2.2 + 3)
        x.click(*centre(menu, AT["main"]["start"]))
        modes = expect(x, GEOMETRY["gemenu"])
        x.click(*centre(modes, AT["gemenu"]["lanes"]))
        expect(x, GEOMETRY["vlns"])
        expect(x, GEOMETRY["gameover"], 19.6 + 5)
        with open(os.path.join(data, "vorlane2", "vlnscore.vrln"), "rb") as f:
            self.assertEqual(f.read(), b"0\r\n")
        self.assertFalse(os.path.exists(os.path.join(libdir, "vlnscore.vrln")))

if __name__ == "__main__":
    BINDIR, BUILDDIR = sys.argv.pop(1), sys.argv.pop(1)
    unittest.main(verbosity=2)
