"""The real program played by keyboard alone under a private Xvfb: every screen
reached and left without the mouse, and the keyboard mark drawn only once asked for.

Usage: test_keyboard.py BINDIR
Set VL_GUI_SHOTS to a folder to keep screenshots of what the test saw.
"""
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import XSession  # noqa: E402

BINDIR = None

# Window geometries in pixels: twips / 15.
MENU = (204, 183, 394, 250)
MODES = (204, 167, 383, 196)
LANES = (170, 150, 461, 341)
SPRINT = (323, 183, 220, 271)
TRAINING = (255, 200, 271, 223)
MAP = (187, 133, 423, 317)
BATTLE = (170, 133, 440, 313)
SCORES = (204, 217, 361, 169)
INFO = (153, 83, 500, 215)
INFO_WEB = (153, 83, 500, 526)
CREDITS_WHOLE = (68, 17, 686, 580)
START_GAME = (600, 1680, 2295, 375)  # twips in the title menu
HOME_PAGE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "qt", "web", "home.html")


def changed_box(before, after, width):
    """The bounding box (x0, y0, x1, y1) of the pixels that differ between two RGB grabs."""
    xs, ys = [], []
    for i in range(0, min(len(before), len(after)), 3):
        if before[i:i + 3] != after[i:i + 3]:
            xs.append((i // 3) % width)
            ys.append((i // 3) // width)
    return (min(xs), min(ys), max(xs), max(ys)) if xs else None


class Keyboard(unittest.TestCase):
    def setUp(self):
        self.x = XSession(BINDIR)

    def tearDown(self):
        self.x.close()

    def shot(self, name):
        self.x.keep_shot(name)

    def expect(self, geometry, timeout=5, alone=True):
        """Waits until the program shows a window at geometry (alone: no other) and it has
        the keyboard, as a player waits to see a screen before typing at it."""
        def shown():
            ws = self.x.windows()
            if alone and len(ws) != 1:
                return None
            return next((w for w in ws if w.geometry == geometry), None)
        window = self.x.wait_for(shown, timeout)
        self.assertIsNotNone(window, "expected %s, saw %s" % (geometry, self.x.windows()))
        focused = self.x.wait_for(lambda: self.x._run("xdotool", "getwindowfocus").strip() == window.id, 3)
        self.assertTrue(focused, "%s did not get the keyboard" % (geometry,))

    def press(self, *keys):
        self.x.key(*keys)

    def open_menu(self):
        self.x.start()
        self.expect(MENU, timeout=15)

    def test_menu_to_lanes_and_back_by_arrows_return_and_escape(self):
        # Down, Return: the mode select; Down, Down, Return: the lanes game; Escape: the
        # menu again; Escape on the menu ends the game. The mark shows only after a key,
        # as a dotted frame round "< START GAME >".
        self.open_menu()
        before = self.x.grab(*MENU)
        self.press("Down")
        mark = self.x.wait_for(lambda: changed_box(before, self.x.grab(*MENU), MENU[2]), 3)
        self.shot("main-marked")
        self.assertIsNotNone(mark, "Down drew nothing")
        left, top, width, height = (v // 15 for v in START_GAME)
        self.assertTrue(left - 4 <= mark[0] <= left and top - 4 <= mark[1] <= top, mark)
        self.assertTrue(left + width <= mark[2] <= left + width + 4 and top + height <= mark[3] <= top + height + 4,
                        mark)

        self.press("Return")
        self.expect(MODES)
        self.press("Down", "Down", "Return")
        self.expect(LANES)
        self.shot("vlns")
        self.press("Escape")
        self.expect(MENU)
        self.press("Escape")
        self.assertEqual(self.x.wait_exit(5), 0, "Escape on the title menu did not end the game")

    def test_every_screen_reached_and_left_by_keys_alone(self):
        # Each entry of the menu in turn, each game and back; the credits' END by keys.
        self.open_menu()
        roads = [
            [("Down Down space", TRAINING)],  # Space and the keypad's Enter click as Return does
            [("Down Down Down Down KP_Enter", SCORES)],
            [("Down Return", MODES), ("Down Down Down Return", SPRINT)],
            [("Tab Return", MODES), ("Tab Tab Return", LANES)],
        ]
        for road in roads:
            for keys, screen in road:
                self.press(*keys.split())
                self.expect(screen)
            self.press("Escape")
            self.expect(MENU)

        # The mode select's own Escape, then the battle game: map, level 1, the spell, back.
        self.press("Down", "Return")
        self.expect(MODES)
        self.press("Escape")
        self.expect(MENU)
        self.press("Down", "Return")
        self.expect(MODES)
        self.press("Down", "Return")
        self.expect(MAP)
        self.press("Down", "Return")
        self.expect(BATTLE)
        self.press("space")
        self.press("Escape")
        self.expect(MAP)
        self.press("Escape")
        self.expect(MENU)

        # The information screen: "OK!" grows it; Tab reaches the address box and leaves it.
        self.press("Down", "Down", "Down", "Return")
        self.expect(INFO)
        self.press("Right", "Return")
        self.expect(INFO_WEB)
        self.press("Tab", "Tab")
        self.shot("info-address")
        self.press("shift+Tab", "Escape")
        self.expect(MENU)

        # The credits: END comes into reach as the roll grows to it, about 14 s.
        self.press("Up", "Up", "Return")  # the first key marks the first entry, the next wraps to the last
        self.expect(CREDITS_WHOLE, timeout=25, alone=False)
        self.press("Down")
        self.shot("ending-marked")
        self.press("Return")
        self.assertEqual(self.x.wait_exit(5), 0, "END by keys did not end the game")


class HomePage(unittest.TestCase):
    def test_the_home_page_names_the_keys_played_here(self):
        # The keys section of the game's home page tells the player the keys this suite plays by.
        with open(HOME_PAGE, encoding="utf-8") as f:
            page = f.read()
        section = re.search(r'<section id="keys">(.*?)</section>', page, re.S)
        self.assertIsNotNone(section, "no keys section")
        keys = re.findall(r"<kbd>(.*?)</kbd>", section.group(1))
        for key in ("↑", "↓", "←", "→", "Tab", "Shift+Tab", "Enter", "Space", "Esc"):
            self.assertIn(key, keys)
        self.assertRegex(section.group(1), r"バトルでは <kbd>Space</kbd> が <b>HP UP</b>")


if __name__ == "__main__":
    BINDIR = sys.argv.pop(1)
    unittest.main()
