"""The game as a player gets it: the real program under a private Xvfb at 800 x 600,
walked through the screen graph by clicks and keys, every window read back from the
X server, and the score files it leaves behind.

Usage: test_e2e.py BINDIR    (the folder holding the built vorlane2)
Each test is a walk of its own, so ctest can name the one that failed.
"""
import os
import shutil
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import XSession  # noqa: E402

BINDIR = None
SLACK = 0.5  # seconds a GUI test allows where it looks at the clock

# Every screen's window in pixels (twips / 15) as it opens.
GEOMETRY = {
    "oxbes": (238, 233, 396, 117),
    "main": (204, 183, 394, 250),
    "gemenu": (204, 167, 383, 196),
    "vlns": (170, 150, 461, 341),
    "zevoruvi": (323, 183, 220, 271),
    "trng": (255, 200, 271, 223),
    "rpmap": (187, 133, 423, 317),
    "rpgtyp": (170, 133, 440, 313),
    "yscore": (204, 217, 361, 169),
    "gameover": (221, 183, 361, 215),
    "ending": (68, 17, 686, 60),
    "info": (153, 83, 500, 215),
}

# Controls a player aims at, in twips inside their window: (left, top, width, height).
AT = {
    "main": {"start": (600, 1680, 2295, 375), "training": (1680, 2040, 1815, 255),
             "info": (2400, 2400, 2295, 255), "score": (3120, 2760, 2295, 375),
             "close": (5640, 120, 135, 135)},
    "gemenu": {"battle": (1200, 600, 3735, 375), "lanes": (480, 1320, 4935, 375),
               "sprint": (1320, 2160, 3375, 375), "close": (5400, 120, 135, 135), "title": (120, 0, 5175, 255)},
    "vlns": {"close": (6600, 120, 135, 135), "title": (120, 0, 6495, 255)},
    "zevoruvi": {"close": (3000, 120, 135, 135), "title": (120, 0, 2895, 255), "scr": (1200, 2160, 1815, 255)},
    "trng": {"close": (3840, 120, 135, 135), "title": (0, 0, 3600, 255)},
    "rpmap": {"close": (6000, 120, 135, 135), "title": (120, 0, 5775, 255), "lev1": (840, 1440, 405, 405),
              "lev2": (1920, 3360, 405, 405), "lev5": (5400, 2040, 405, 405)},
    "rpgtyp": {"close": (6360, 120, 135, 135), "title": (120, 0, 6135, 255), "typ": (2520, 2760, 1815, 1815)},
    "yscore": {"close": (5160, 120, 135, 135), "title": (120, 0, 5055, 255)},
    "info": {"no": (3600, 2640, 615, 375), "title": (120, 0, 7095, 255)},
    "oxbes": {"body": (600, 300, 4000, 1200)},
    "gameover": {"body": (600, 600, 4000, 2000)},
}

ALPHABET = "abcdefghijklmnopqrstuvwxyz"
LANE_ROWS = "qwertyuiop" + "asdfghjkl" + "zxcvbnm"


def centre(window, spot):
    left, top, width, height = spot
    return (window.x + (left + width // 2) // 15, window.y + (top + height // 2) // 15)


def rect(window, spot):
    left, top, width, height = spot
    return (window.x + left // 15, window.y + top // 15, width // 15, height // 15)


class Walk(unittest.TestCase):
    def setUp(self):
        self.x = XSession(BINDIR)
        self.shots = os.environ.get("VL_GUI_SHOTS")

    def tearDown(self):
        self.x.close()

    # --- steps a player takes ------------------------------------------------------
    def expect(self, name, timeout=5):
        """Waits until the program shows exactly the one screen `name` at its design place."""
        geometry = GEOMETRY[name]
        got = self.x.wait_for(lambda: (lambda ws: ws[0] if [w.geometry for w in ws] == [geometry] else None)(
            self.x.windows()), timeout, step=0.02)
        self.assertIsNotNone(got, "expected %s at %s, saw %s" % (name, geometry, self.x.windows()))
        return got

    def go(self, window, screen, spot, then, timeout=5):
        self.x.click(*centre(window, AT[screen][spot]))
        return self.expect(then, timeout)

    def to_menu(self):
        self.x.start()
        self.expect("oxbes", timeout=15)
        return self.expect("main", timeout=2.2 + 3)

    def drags(self, window, screen):
        """Dragging the title label moves the window with the pointer; then it is dragged back."""
        x, y = centre(window, AT[screen]["title"])
        self.x.drag(x, y, x + 40, y + 30)
        moved = (window.x + 40, window.y + 30, window.w, window.h)
        self.assertIsNotNone(self.x.wait_window(moved), "%s did not move: %s" % (screen, self.x.windows()))
        self.x.drag(x + 40, y + 30, x, y)
        self.assertIsNotNone(self.x.wait_window(window.geometry), "%s did not come back" % screen)

    def stays(self, window, screen):
        """Dragging anywhere on a screen without a title label leaves it where it is."""
        x, y = centre(window, AT[screen].get("title") or AT[screen]["body"])
        self.x.drag(x, y, x + 40, y + 30, steps=4)
        time.sleep(0.2)
        self.assertIn(window.geometry, [w.geometry for w in self.x.windows()], "%s moved" % screen)

    def score_file(self, name):
        # The game stores on a writer thread of its own: the file follows within moments.
        path = os.path.join(self.x.progdir, name)
        self.x.wait_for(lambda: os.path.exists(path), 2)
        with open(path, "rb") as f:
            return f.read()

    def type_passes(self, letters, passes):
        self.x._run("xdotool", "type", "--delay", "1", letters * passes)

    # --- walks -------------------------------------------------------------------
    def test_sprint_played_stores_its_score_and_the_score_screen_drags(self):
        # A typed sprint ends 60 s after it opened, stores 50 per stroke (decimal, CR LF),
        # and gives the title menu back 3 s later; the score screen drags and closes.
        menu = self.to_menu()
        modes = self.go(menu, "main", "start", "gemenu")
        self.drags(modes, "gemenu")
        sprint = self.go(modes, "gemenu", "sprint", "zevoruvi")
        opened = time.monotonic()
        self.drags(sprint, "zevoruvi")
        score = rect(sprint, AT["zevoruvi"]["scr"])
        before = self.x.grab(*score)
        self.type_passes(ALPHABET, 4)  # a few strokes: well short of the 150 that roll the credits
        self.assertTrue(self.x.wait_for(lambda: self.x.grab(*score) != before, 3), "typing did not score")
        self.assertFalse(os.path.exists(os.path.join(self.x.progdir, "hitscore.vrln")), "stored before the end")
        menu = self.expect("main", timeout=63 + 10)
        took = time.monotonic() - opened
        self.assertLess(abs(took - 63), SLACK, "the menu came back %.2f s after the sprint opened" % took)
        stored = self.score_file("hitscore.vrln")
        self.assertRegex(stored, rb"\A[1-9][0-9]*\r\n\Z")
        self.assertEqual(int(stored) % 50, 0, stored)
        self.assertLessEqual(int(stored), 149 * 50, stored)

        scores = self.go(menu, "main", "score", "yscore")
        self.drags(scores, "yscore")
        self.go(scores, "yscore", "close", "main")

    def test_lanes_left_alone_lose_and_store_zero_the_notice_stays_put(self):
        # The lanes' close box leads back to the menu; left alone the lanes lose four letters
        # 19.6 s after they open, store "0" CR LF and show the notice, which does not move and
        # gives the title menu back 2 s later.
        menu = self.to_menu()
        modes = self.go(menu, "main", "start", "gemenu")
        lanes = self.go(modes, "gemenu", "lanes", "vlns")
        self.drags(lanes, "vlns")
        menu = self.go(lanes, "vlns", "close", "main")
        self.assertFalse(os.path.exists(os.path.join(self.x.progdir, "vlnscore.vrln")), "the close box stored")
        modes = self.go(menu, "main", "start", "gemenu")
        self.go(modes, "gemenu", "lanes", "vlns")
        opened = time.monotonic()
        notice = self.expect("gameover", timeout=19.6 + 5)
        seen = time.monotonic()
        self.assertLess(abs(seen - opened - 19.6), SLACK, "game over %.2f s after the lanes opened" % (seen - opened))
        self.assertEqual(self.score_file("vlnscore.vrln"), b"0\r\n")
        self.stays(notice, "gameover")
        self.expect("main", timeout=2 + 3)
        self.assertLess(abs(time.monotonic() - seen - 2), SLACK, "the notice did not last 2 s")

    def test_lanes_typed_fast_clear(self):
        # Each pass over the three rows strikes every lane at least once: 300 strikes at
        # 100 points reach 30000, "CLEAR!!" shows, and the credits follow 3 s later.
        menu = self.to_menu()
        modes = self.go(menu, "main", "start", "gemenu")
        self.go(modes, "gemenu", "lanes", "vlns")
        deadline = time.monotonic() + 60
        credits = None
        while credits is None and time.monotonic() < deadline:
            self.type_passes(LANE_ROWS, 10)
            credits = next((w for w in self.x.windows() if w.geometry[:3] == GEOMETRY["ending"][:3]), None)
        credits = credits or self.x.wait_for(
            lambda: next((w for w in self.x.windows() if w.geometry[:3] == GEOMETRY["ending"][:3]), None), 5)
        self.assertIsNotNone(credits, "no credits after typing the rows: %s" % self.x.windows())
        self.assertFalse(os.path.exists(os.path.join(self.x.progdir, "vlnscore.vrln")), "a clear stores nothing")

    def test_battle_won_by_clicks_lost_at_level_5_and_back_by_the_close_box(self):
        # The map drags; a battle does not; its close box returns to the map; ten clicks on
        # the letter win level 1 and the map comes back without `lev1`; a level-5 battle
        # left alone opens the notice 10 s after it opened.
        menu = self.to_menu()
        modes = self.go(menu, "main", "start", "gemenu")
        levels = self.go(modes, "gemenu", "battle", "rpmap")
        self.drags(levels, "rpmap")
        lev1, lev2 = rect(levels, AT["rpmap"]["lev1"]), rect(levels, AT["rpmap"]["lev2"])
        time.sleep(0.2)
        shown1, shown2 = self.x.grab(*lev1), self.x.grab(*lev2)
        battle = self.go(levels, "rpmap", "lev1", "rpgtyp")
        self.stays(battle, "rpgtyp")
        levels = self.go(battle, "rpgtyp", "close", "rpmap")
        time.sleep(0.2)
        self.assertEqual(self.x.grab(*lev1), shown1, "the close box counted as a win")
        battle = self.go(levels, "rpmap", "lev1", "rpgtyp")
        for _ in range(10):
            self.x.click(*centre(battle, AT["rpgtyp"]["typ"]))
            time.sleep(0.05)
        levels = self.expect("rpmap")
        self.assertTrue(self.x.wait_for(lambda: self.x.grab(*lev1) != shown1, 2), "lev1 still shows after a win")
        self.assertEqual(self.x.grab(*lev2), shown2, "lev2 changed")

        self.go(levels, "rpmap", "lev5", "rpgtyp")
        opened = time.monotonic()
        self.expect("gameover", timeout=10 + 5)
        took = time.monotonic() - opened
        self.assertLess(abs(took - 10), SLACK, "the notice opened %.2f s after the battle" % took)
        menu = self.expect("main", timeout=2 + 3)
        levels = self.go(self.go(menu, "main", "start", "gemenu"), "gemenu", "battle", "rpmap")
        self.go(levels, "rpmap", "close", "main")

    def test_level_5_won_by_35_clicks_rolls_the_credits_a_second_after_the_map(self):
        # Level 5 has 350 hit points and an attack of 10: thirty-five clicks within its ten
        # seconds win it, the map shows 5 levels cleared and gives way to the credits 1 s later.
        menu = self.to_menu()
        levels = self.go(self.go(menu, "main", "start", "gemenu"), "gemenu", "battle", "rpmap")
        battle = self.go(levels, "rpmap", "lev5", "rpgtyp")
        self.x._run("xdotool", "mousemove", *map(str, centre(battle, AT["rpgtyp"]["typ"])))
        for _ in range(35):
            self.x._run("xdotool", "click", "1")
            time.sleep(0.03)
        self.expect("rpmap")
        back = time.monotonic()
        credits = self.x.wait_for(
            lambda: next((w for w in self.x.windows() if w.geometry[:2] == GEOMETRY["ending"][:2]), None), 5, 0.01)
        self.assertIsNotNone(credits, "no credits after level 5: %s" % self.x.windows())
        took = time.monotonic() - back
        self.assertLess(abs(took - 1), SLACK, "the credits came %.2f s after the map" % took)

    def test_training_typed_to_10000_leads_to_the_mode_select_info_drags(self):
        # Training drags and its close box returns; typed to 10000 it leads to the mode select.
        # The information screen drags and "NO!" returns to the menu.
        menu = self.to_menu()
        training = self.go(menu, "main", "training", "trng")
        self.drags(training, "trng")
        menu = self.go(training, "trng", "close", "main")
        info = self.go(menu, "main", "info", "info")
        self.drags(info, "info")
        menu = self.go(info, "info", "no", "main")
        self.go(menu, "main", "training", "trng")
        deadline = time.monotonic() + 90
        modes = None
        while modes is None and time.monotonic() < deadline:
            self.type_passes(ALPHABET, 10)
            modes = next((w for w in self.x.windows() if w.geometry == GEOMETRY["gemenu"]), None)
        self.assertIsNotNone(modes or self.expect("gemenu", timeout=3))

    def test_logo_and_credits_do_not_move(self):
        # The logo and the credits have no title label: dragging them moves nothing.
        self.x.start()
        logo = self.expect("oxbes", timeout=15)
        self.stays(logo, "oxbes")
        menu = self.expect("main", timeout=5)
        self.x.click(*centre(menu, (3840, 3150, 1815, 255)))  # the credits link
        credits = self.x.wait_for(lambda: next((w for w in self.x.windows() if w.x == GEOMETRY["ending"][0]), None), 5)
        self.assertIsNotNone(credits, "no credits: %s" % self.x.windows())
        x, y = credits.x + 300, credits.y + 20
        self.x.drag(x, y, x + 40, y + 30, steps=4)
        time.sleep(0.2)
        self.assertTrue(all((w.x, w.y) in ((68, 17), GEOMETRY["main"][:2]) for w in self.x.windows()),
                        "credits moved: %s" % self.x.windows())


if __name__ == "__main__":
    BINDIR = sys.argv.pop(1)
    unittest.main(verbosity=2)
