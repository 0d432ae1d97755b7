"""Floods on the real program under a private Xvfb: key presses at about a thousand a
second and double clicks on every entry while screens change.

Usage: test_flood.py BINDIR [SECONDS]   (10 s of flood by default; `make flood` gives 60)

After every burst: no crash, never two windows at one screen's place, never more than
one screen (the credits over the title menu aside). Timers are not stuck: the logo still
hands over to the title menu under the flood, the credits still roll over a flooded,
deaf title menu and "END" still ends the program; the long form also waits for the
game-over notice to return to the menu.
"""
import os
import random
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import XSession  # noqa: E402

BINDIR = None
SECONDS = 10.0


def px(left, top, width=None, height=None):
    """Twips to pixels."""
    return tuple(v // 15 for v in (left, top, width, height) if v is not None)


# Each screen: window (left, top, width, height) in twips, and its entries (left, top, width, height).
SCREENS = {
    "oxbes": ((3570, 3495, 5940, 1755), []),
    "main": ((3060, 2745, 5910, 3750), [(600, 1680, 2295, 375), (1680, 2040, 1815, 255), (2400, 2400, 2295, 255),
                                        (3120, 2760, 2295, 375)]),
    "gemenu": ((3060, 2505, 5745, 2940), [(1200, 600, 3735, 375), (480, 1320, 4935, 375), (1320, 2160, 3375, 375),
                                          (5400, 120, 135, 135)]),
    "vlns": ((2550, 2250, 6915, 5115), [(6600, 120, 135, 135)]),
    "zevoruvi": ((4845, 2745, 3300, 4065), [(3000, 120, 135, 135)]),
    "trng": ((3825, 3000, 4065, 3345), [(3840, 120, 135, 135)]),
    "rpmap": ((2805, 1995, 6345, 4755), [(6000, 120, 135, 135), (840, 1440, 405, 405)]),
    "rpgtyp": ((2550, 1995, 6600, 4695), [(6360, 120, 135, 135)]),
    "yscore": ((3060, 3255, 5415, 2535), [(5160, 120, 135, 135)]),
    "info": ((2295, 1245, 7500, 3225), [(7200, 120, 135, 135), (3600, 2640, 615, 375)]),
    "gameover": ((3315, 2745, 5415, 3225), []),
}
GEOMETRY = {name: px(*w) for name, (w, _) in SCREENS.items()}
CREDITS = (68, 17, 686)  # left, top, width; the height grows

MENU_X, MENU_Y = GEOMETRY["main"][:2]
# Never flooded: the two ways out of the program (the menu's close box and its credits link).
FORBIDDEN = [(MENU_X + 5640 // 15 - 4, MENU_Y + 120 // 15 - 4, 18, 18),
             (MENU_X + 3840 // 15 - 4, MENU_Y + 3150 // 15 - 4, 1815 // 15 + 8, 255 // 15 + 8)]


def centre(window, left, top, width, height):
    """Desktop point at the middle of a control given in twips inside a window."""
    return (window.x + (left + width // 2) // 15, window.y + (top + height // 2) // 15)


def forbidden(x, y):
    return any(l <= x < l + w and t <= y < t + h for l, t, w, h in FORBIDDEN)


def entry_points(names=SCREENS):
    """The entries of the screens named, as desktop points: a click there lands on whatever is up."""
    points = []
    for name in names:
        (left, top, _, _), entries = SCREENS[name]
        for (l, t, w, h) in entries:
            x, y = (left + l + w // 2) // 15, (top + t + h // 2) // 15
            if not forbidden(x, y):
                points.append((x, y))
    return points


LETTERS = list("abcdefghijklmnopqrstuvwxyz")


class Flood(unittest.TestCase):
    def setUp(self):
        self.x = XSession(BINDIR)
        self.rng = random.Random(int(os.environ.get("VL_FLOOD_SEED", str(int(time.time())))))
        self.bursts = 0
        self.keys = 0
        self.clicks = 0

    def tearDown(self):
        self.x.close()

    def keys_burst(self, n=200):
        self.x._run("xdotool", "key", "--delay", "1", *[self.rng.choice(LETTERS) for _ in range(n)])
        self.keys += n

    def double_click(self, x, y):
        self.x._run("xdotool", "mousemove", str(x), str(y), "click", "--repeat", "2", "--delay", "15", "1")
        self.clicks += 2

    def check_windows(self, allow_credits=False):
        """The program runs, and each screen is there at most once; returns the windows."""
        self.assertTrue(self.x.running(), "the program ended under the flood (%s)" % self.x.wait_exit(0))
        wins = self.x.windows()
        geoms = [w.geometry for w in wins]
        self.assertEqual(len(geoms), len(set(geoms)), "a second copy of a screen: %s" % wins)
        credits = [w for w in wins if (w.x, w.y, w.w) == CREDITS]
        if allow_credits and credits:
            self.assertEqual(len(wins), 2, "the credits over anything but the menu alone: %s" % wins)
        else:
            self.assertLessEqual(len(wins), 1, "more than one screen open: %s" % wins)
        return wins

    def screen_now(self):
        wins = self.check_windows()
        for name, g in GEOMETRY.items():
            if wins and wins[0].geometry == g:
                return name
        return None

    def back_to_menu(self):
        """Closes whatever is open until the title menu shows (the game-over notice returns by itself)."""
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            name = self.screen_now()
            if name == "main":
                return self.x.wait_window(GEOMETRY["main"], timeout=1)
            if name in SCREENS and name not in ("oxbes", "gameover"):
                (left, top, _, _), entries = SCREENS[name]
                close = next(e for e in entries if e[2] == 135 or name == "info")
                self.x.click((left + close[0] + close[2] // 2) // 15, (top + close[1] + close[3] // 2) // 15)
            time.sleep(0.4)
        self.fail("no way back to the title menu: %s" % self.x.windows())

    def test_floods_of_keys_and_double_clicks(self):
        x = self.x
        x.start()
        logo = x.wait_window(GEOMETRY["oxbes"], timeout=15)
        self.assertIsNotNone(logo, "no logo: %s" % x.windows())
        seen = time.monotonic()
        # The logo's chain of timers under a flood: it still hands over to the menu. The clicks
        # go to the top of the logo, which the menu's title covers once it comes.
        while time.monotonic() - seen < 2.2 and GEOMETRY["main"] not in [w.geometry for w in self.check_windows()]:
            self.keys_burst(100)
            self.double_click(logo.x + self.rng.randrange(logo.w), logo.y + self.rng.randrange(25))
        menu = x.wait_window(GEOMETRY["main"], timeout=3)
        self.assertIsNotNone(menu, "the logo did not hand over to the menu under the flood: %s" % x.windows())

        # Keys and double clicks on every entry of every screen, whatever is up.
        points = entry_points()
        visited = set()
        end = time.monotonic() + SECONDS
        now = "main"
        while time.monotonic() < end:
            self.keys_burst(self.rng.choice((50, 200, 500)))
            # Half of the clicks on the entries of the screen up now, so the screens keep changing.
            here = entry_points([now]) if now in SCREENS else []
            for _ in range(self.rng.randrange(1, 4)):
                self.double_click(*self.rng.choice(here if here and self.rng.random() < 0.5 else points))
            self.bursts += 1
            now = self.screen_now()
            visited.add(now)
        time.sleep(1)
        visited.add(self.screen_now())
        print("flood: %d bursts, %d keys, %d clicks, screens seen: %s" % (
            self.bursts, self.keys, self.clicks, sorted(v for v in visited if v)))

        if SECONDS >= 30:
            # The game-over notice still comes and still returns: a battle left to run down.
            menu = self.back_to_menu()
            x.click(*centre(menu, 600, 1680, 2295, 375))  # "< START GAME >"
            modes = x.wait_window(GEOMETRY["gemenu"])
            self.assertIsNotNone(modes, "no mode select from %s: %s" % (menu, x.windows()))
            x.click(*centre(modes, 1200, 600, 3735, 375))  # "< VOV EVEVEV Lite >"
            levels = x.wait_window(GEOMETRY["rpmap"])
            self.assertIsNotNone(levels, "no level map: %s" % x.windows())
            x.click(*centre(levels, 840, 1440, 405, 405))  # level 1
            self.assertIsNotNone(x.wait_window(GEOMETRY["rpgtyp"]))
            self.assertIsNotNone(x.wait_window(GEOMETRY["gameover"], timeout=60), "no game-over notice")
            self.assertIsNotNone(x.wait_window(GEOMETRY["main"], timeout=4), "the notice did not return")

        # The credits still roll over a flooded, deaf menu, and "END" still ends the program.
        menu = self.back_to_menu()
        x.click(menu.x + (3840 + 1815 // 2) // 15, menu.y + (3150 + 255 // 2) // 15)  # the credits link
        credits = x.wait_for(lambda: next((w for w in x.windows() if (w.x, w.y, w.w) == CREDITS), None), 5)
        self.assertIsNotNone(credits, "no credits: %s" % x.windows())
        first = x.height(credits)
        for _ in range(5):
            self.keys_burst(100)
            self.double_click(*self.rng.choice([p for p in points if GEOMETRY["main"][0] <= p[0] < 598]))
            self.check_windows(allow_credits=True)
        self.assertIn(GEOMETRY["main"], [w.geometry for w in x.windows()])
        self.assertTrue(x.wait_for(lambda: x.height(credits) >= 580, 20), "the credits stopped rolling")
        self.assertGreater(580, first)
        x.click(credits.x + (5040 + 1095 // 2) // 15, credits.y + (7800 + 495 // 2) // 15)  # "END"
        self.assertEqual(x.wait_exit(5), 0, "END did not end the program")


if __name__ == "__main__":
    BINDIR = os.path.abspath(sys.argv.pop(1))
    if len(sys.argv) > 1 and sys.argv[1].replace(".", "").isdigit():
        SECONDS = float(sys.argv.pop(1))
    unittest.main(verbosity=2)
