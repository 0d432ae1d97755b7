"""The player's walk through the start of the game, on the real program under
a private Xvfb: logo, title menu, mode select and back, dragging the title
strip, the close box, and the credits with END.

Usage: walk.py BINDIR    (the folder holding the built vorlane2)
Set VL_GUI_SHOTS to a folder to keep screenshots of what the walk saw.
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

# Window geometries in pixels: twips / 15.
LOGO = (238, 233, 396, 117)
MENU = (204, 183, 394, 250)
MODES = (204, 167, 383, 196)
SPRINT = (323, 183, 220, 271)
CREDITS_X, CREDITS_Y, CREDITS_W = 68, 17, 686


def centre(window, left, top, width, height):
    """Desktop point at the middle of a control given in twips inside a window."""
    return (window.x + (left + width // 2) // 15, window.y + (top + height // 2) // 15)


class Walk(unittest.TestCase):
    def setUp(self):
        self.x = XSession(BINDIR)

    def tearDown(self):
        self.x.close()

    def shot(self, name):
        self.x.keep_shot(name)

    def open_menu(self):
        """Starts the program; returns the title menu once it shows, and how long after the logo."""
        self.x.start()
        logo = self.x.wait_window(LOGO, timeout=15)
        self.assertIsNotNone(logo, "no logo at %s: %s" % (LOGO, self.x.windows()))
        seen = time.monotonic()
        self.shot("oxbes")
        menu = self.x.wait_window(MENU, timeout=2.2 + 3)
        self.assertIsNotNone(menu, "no title menu at %s: %s" % (MENU, self.x.windows()))
        return menu, time.monotonic() - seen

    def test_logo_menu_modes_drag_and_close_box(self):
        # The logo gives way to the title menu after 2.2 s; the mode select opens and
        # closes back to the menu; the title strip drags the menu; the close box ends the run.
        menu, after = self.open_menu()
        self.assertLess(abs(after - 2.2), SLACK, "title menu %.2f s after the logo" % after)
        self.assertEqual([w.geometry for w in self.x.windows()], [MENU], "the logo closes as the menu opens")
        self.shot("main")

        self.x.click(*centre(menu, 600, 1680, 2295, 375))  # "< START GAME >"
        modes = self.x.wait_window(MODES)
        self.assertIsNotNone(modes, "no mode select: %s" % self.x.windows())
        self.assertEqual([w.geometry for w in self.x.windows()], [MODES])
        self.shot("gemenu")
        self.x.click(*centre(modes, 5400, 120, 135, 135))  # its close box
        menu = self.x.wait_window(MENU)
        self.assertIsNotNone(menu, "the close box did not bring the menu back: %s" % self.x.windows())

        # Dragging the background does nothing; dragging the title strip moves the window.
        self.x.drag(menu.x + 30, menu.y + 150, menu.x + 90, menu.y + 190)
        time.sleep(0.3)
        self.assertEqual([w.geometry for w in self.x.windows()], [MENU])
        self.x.drag(menu.x + 150, menu.y + 10, menu.x + 210, menu.y + 60)
        moved = (MENU[0] + 60, MENU[1] + 50, MENU[2], MENU[3])
        menu = self.x.wait_window(moved)
        self.assertIsNotNone(menu, "the title strip did not move the menu: %s" % self.x.windows())
        self.shot("main-moved")

        self.x.click(*centre(menu, 5640, 120, 135, 135))  # the close box ends the program
        self.assertEqual(self.x.wait_exit(5), 0)

    def test_letter_keys_strike_with_and_without_shift(self):
        # Letter keys reach the sprint as their capital's code whatever Shift says: every
        # pass over A to Z strikes the letter on show at least once, so the score moves.
        menu, _ = self.open_menu()
        self.x.click(*centre(menu, 600, 1680, 2295, 375))  # "< START GAME >"
        modes = self.x.wait_window(MODES)
        self.assertIsNotNone(modes)
        self.x.click(*centre(modes, 1320, 2160, 3375, 375))  # "< ZEVORUVI TYPE >"
        sprint = self.x.wait_window(SPRINT)
        self.assertIsNotNone(sprint, "no sprint: %s" % self.x.windows())
        score = (sprint.x + 1200 // 15, sprint.y + 2160 // 15, 1815 // 15, 375 // 15)  # `scr`
        letters = [chr(c) for c in range(ord("a"), ord("z") + 1)]
        for keys in (letters, ["shift+" + c for c in letters]):
            before = self.x.grab(*score)
            self.x.key(*keys)
            self.assertTrue(self.x.wait_for(lambda: self.x.grab(*score) != before, timeout=3),
                            "the score did not move after typing %s .. %s" % (keys[0], keys[-1]))
        self.shot("zevoruvi")
        self.x.click(*centre(sprint, 3000, 120, 135, 135))  # its close box
        self.assertIsNotNone(self.x.wait_window(MENU), "the close box did not bring the menu back")

    def test_credits_roll_over_a_deaf_menu_and_end(self):
        # The credits open over the menu, which then takes no clicks; they grow to
        # 580 px in 15.6 s; "END" ends the program.
        menu, _ = self.open_menu()
        self.x.watch_maps()
        self.x.click(*centre(menu, 3840, 3150, 1815, 255))  # the credits link
        credits = self.x.wait_for(
            lambda: next((w for w in self.x.windows() if (w.x, w.y, w.w) == (CREDITS_X, CREDITS_Y, CREDITS_W)), None),
            timeout=5, step=0.01)
        self.assertIsNotNone(credits, "no credits: %s" % self.x.windows())
        # Polling the X server takes a moment: date the opening back by the steps already rolled.
        opened = time.monotonic() - (credits.h * 15 - 900) / 50 * 0.1
        # What the player first sees is the window as it was mapped, however late this looks.
        mapped = [w.geometry for w in self.x.maps() if w.id == credits.id]
        self.assertEqual(mapped, [(CREDITS_X, CREDITS_Y, CREDITS_W, 60)], "the credits open as a thin strip")

        # The menu is still on screen but deaf: "< START GAME >" opens nothing.
        self.x.click(*centre(menu, 600, 1680, 2295, 375))
        time.sleep(0.5)
        geoms = [w.geometry for w in self.x.windows()]
        self.assertIn(MENU, geoms)
        self.assertNotIn(MODES, geoms)
        self.shot("ending-early")

        def height():
            return self.x.height(credits)

        self.assertTrue(self.x.wait_for(lambda: height() >= 580, timeout=15.6 + 5, step=0.01),
                        "the credits stopped at %d px" % height())
        took = time.monotonic() - opened
        self.assertLess(abs(took - 15.6), SLACK, "the roll took %.2f s" % took)
        time.sleep(0.3)
        self.assertEqual(height(), 580, "the roll stops at 580 px")
        self.shot("ending")

        credits = next(w for w in self.x.windows() if (w.x, w.y) == (CREDITS_X, CREDITS_Y))
        self.x.click(*centre(credits, 5040, 7800, 1095, 495))  # "END"
        self.assertEqual(self.x.wait_exit(5), 0)


@unittest.skipUnless(shutil.which("openbox"), "openbox is not installed")
class UnderAWindowManager(unittest.TestCase):
    def setUp(self):
        self.x = XSession(BINDIR, window_manager="openbox")

    def tearDown(self):
        self.x.close()

    def test_windows_stand_and_move_exactly_and_the_drag_ends_with_the_button(self):
        # A window manager places nothing of ours: windows open at their positions, the
        # title strip drags the menu exactly, and the drag ends when the button is let go.
        self.x.start()
        seen = []  # every window looked at on the way, for a failure to say what stood where

        def logo():
            shown = self.x.windows()
            seen.extend(w for w in shown if w.geometry not in [s.geometry for s in seen])
            return next((w for w in shown if w.geometry == LOGO), None)
        self.assertIsNotNone(self.x.wait_for(logo, 15), "no logo; seen: %s" % seen)
        menu = self.x.wait_window(MENU, timeout=5)
        self.assertIsNotNone(menu, "no title menu: %s" % self.x.windows())
        self.x.drag(menu.x + 150, menu.y + 10, menu.x + 210, menu.y + 60)
        moved = (MENU[0] + 60, MENU[1] + 50, MENU[2], MENU[3])
        menu = self.x.wait_window(moved)
        self.assertIsNotNone(menu, "the title strip did not move the menu: %s" % self.x.windows())
        self.x.move_to(20, 20)  # the pointer goes; the window stays
        time.sleep(0.3)
        self.assertEqual([w.geometry for w in self.x.windows()], [moved])
        self.x.click(*centre(menu, 600, 1680, 2295, 375))  # "< START GAME >"
        modes = self.x.wait_window(MODES)
        self.assertIsNotNone(modes, "no mode select where it belongs: %s" % self.x.windows())
        self.x.click(*centre(modes, 5400, 120, 135, 135))
        menu = self.x.wait_window(MENU)
        self.assertIsNotNone(menu, "the menu did not come back to its place: %s" % self.x.windows())
        self.x.click(*centre(menu, 5640, 120, 135, 135))
        self.assertEqual(self.x.wait_exit(5), 0)


if __name__ == "__main__":
    BINDIR = sys.argv.pop(1)
    unittest.main(verbosity=2)
