"""Close requests at random moments to every screen of the real program, with a window
manager (openbox: Alt+F4, a panel's _NET_CLOSE_WINDOW, WM_DELETE_WINDOW) and without one
(WM_DELETE_WINDOW straight to the window). A running game always has a
window; a screen with a close box is always left by a request; only the title menu and
the credits end the game that way; covered, self-ending screens ignore it.

Usage: test_close_sweep.py BINDIR [REQUESTS]   (REQUESTS for each of the two ways; 80 unless given)
VL_SWEEP_SEED=n replays the moments and choices of a run that printed that seed.
"""
import os
import random
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xrequests  # noqa: E402
from xsession import XSession  # noqa: E402
from test_e2e import AT, GEOMETRY, centre  # noqa: E402

BINDIR = None
REQUESTS = 80
WINDOWLESS_LIMIT = 1.5  # seconds a running game may show no window (between one screen and the next)
ENDS = ("main", "ending")
CREDITS_LINK = (3840, 3150, 1815, 255)
# Where a click leads from each screen, a few of them weighted to reach every screen.
CLICKS = {
    "main": ["start", "start", "start", "start", "training", "training", "score", "info", "credits"],
    "gemenu": ["battle", "battle", "lanes", "sprint"],
    "rpmap": ["lev1", "lev5"],
}


def screen_of(window):
    for name, g in GEOMETRY.items():
        if window.geometry == g or (name == "ending" and (window.x, window.y) == g[:2]):
            return name
    return None


class Sweep(unittest.TestCase):
    def sweep(self, wm):
        seed = int(os.environ.get("VL_SWEEP_SEED", time.time()))
        rng = random.Random(seed)
        x = XSession(BINDIR)
        self.addCleanup(x.close)
        if wm:
            x.start_window_manager(wm)
            self.addCleanup(x.stop_window_manager)
        req = xrequests.connect(x.display)
        self.addCleanup(req.shutdown)
        ways = ["panel", "alt+F4", "direct"] if wm else ["direct"]
        sent, left, ignored, ends, seen = 0, 0, 0, 0, set()
        x.start()
        while sent < REQUESTS:
            windows = self.settled(x)
            if windows is None:  # the game ended: it was asked to, by the last request
                self.assertEqual(x.wait_exit(5), 0)
                ends += 1
                x.start()
                continue
            names = [screen_of(w) for w in windows]
            seen.update(n for n in names if n)
            top = "ending" if "ending" in names else names[-1]
            if top in ("oxbes", "gameover") and rng.random() < 0.7:
                time.sleep(0.3)  # mostly wait for the screens that end by themselves
                continue
            if top == "rpgtyp" and rng.random() < 0.5:
                time.sleep(1)  # now and then a battle runs down to the game-over notice
                continue
            if top in CLICKS and rng.random() < (0.85 if top == "main" else 0.5):
                window = windows[names.index(top)]
                spot = rng.choice(CLICKS[top])
                x.click(*centre(window, CREDITS_LINK if spot == "credits" else AT[top][spot]))
                time.sleep(rng.uniform(0, 0.4))
                continue
            i = rng.randrange(len(windows)) if rng.random() < 0.3 else names.index(top)
            target, name = windows[i], names[i]
            way = rng.choice(ways)
            time.sleep(rng.uniform(0, 0.6))  # a random moment of the screen's life
            if way == "alt+F4":
                x.key("alt+F4")  # to the window with the keyboard: the top one
                name = top
                target = windows[names.index(top)]
            elif way == "panel":
                req.close_via_wm(int(target.id))
            else:
                req.close(int(target.id))
            req.sync()
            sent += 1
            covered = name == "main" and "ending" in names
            if name in ("oxbes", "gameover") or covered or name is None:
                ignored += 1
                if covered:
                    time.sleep(0.3)
                    self.assertEqual(sorted(screen_of(w) for w in x.windows()), ["ending", "main"],
                                     "a close request to the covered menu did something")
                continue
            # A screen with a close box is left at once: gone, and the game ended only from the
            # title menu or the credits.
            gone = x.wait_for(lambda: not x.running() or all(w.id != target.id for w in x.windows()), 3)
            self.assertTrue(gone, "%s stayed after a close request (%s)" % (name, way))
            if not x.running():
                self.assertIn(name, ENDS, "the game ended on a close request to %s" % name)
            left += 1
        sys.stderr.write("seed %d, %s: %d close requests (%d left a screen, %d ignored by covered or self-ending "
                         "screens), %d ends, screens seen: %s\n"
                         % (seed, wm or "no window manager", sent, left, ignored, ends, " ".join(sorted(seen))))
        self.assertGreaterEqual(len(seen), 7, "the sweep reached too few screens: %s" % sorted(seen))

    def settled(self, x):
        """The game's windows once it shows at least one; None once it has ended. Fails when
        a running game shows no window for longer than a screen change takes."""
        since = time.monotonic()
        while True:
            windows = x.windows()
            if not x.running():
                return None
            if windows:
                return windows
            self.assertLess(time.monotonic() - since, WINDOWLESS_LIMIT, "a running game with no window")
            time.sleep(0.05)

    def test_without_a_window_manager(self):
        self.sweep(None)

    def test_under_openbox(self):
        self.sweep("openbox")


if __name__ == "__main__":
    BINDIR = sys.argv.pop(1)
    if len(sys.argv) > 1 and sys.argv[1].isdigit():
        REQUESTS = int(sys.argv.pop(1))
    unittest.main(verbosity=2)
