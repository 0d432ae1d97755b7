"""The real program under the keyboard layouts players use, keys pressed by their X
keycodes as a keyboard sends them (XTEST), the layouts switched with setxkbmap while the
program runs. In the sprint and the lanes game every letter key of each layout is pressed,
with Shift or without, while the screen reader's view says which letters are on show: a key
strikes exactly when its letter is on show. Keys the rule gives no letter must not strike,
whatever Latin letter they type. The address box under a Russian layout takes Cyrillic text.

Usage: dbus-run-session -- test_layouts.py BINDIR
"""
import ctypes
import os
import random
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import XSession, stop  # noqa: E402
from test_a11y import accessible_window, start_accessibility_bus, stop_accessibility_bus, walk  # noqa: E402

BINDIR = None
pyatspi = None  # imported once the accessibility bus is up

# X keycodes (evdev, as Xvfb and every Linux desktop number them) of the three letter rows,
# then the key left of Return on a 105-key keyboard.
ROWS = [range(24, 36), range(38, 49), range(52, 62), [51]]
SHIFT, CAPS = 50, 66

# Each layout, its variant, the active group, and its letters along the rows ('.' none).
US = ("QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM")
LAYOUTS = [
    ("us", "", 0, US),
    ("fr", "", 0, ("AZERTYUIOP", "QSDFGHJKLM", "WXCVBN")),
    ("de", "", 0, ("QWERTZUIOP", "ASDFGHJKL", "YXCVBNM")),
    ("us", "dvorak", 0, ("...PYFGCRL", "AOEUIDHTNS", ".QJKXBMWVZ")),
    ("jp", "", 0, US),
    ("ru", "", 0, US),
    ("gr", "", 0, US),
    ("il", "", 0, US),
    ("th", "", 0, US),
    ("us,ru", ",", 0, US),
    ("us,ru", ",", 1, US),
]
# Layouts at the rule's edges, in the sprint. Each names the keys (keycodes pressed in
# order, released the other way) it must be seen to strike, or not, while their letter is on
# show: ı/I and i/İ both strike I, with Shift or not and beside a Russian group too; letters a
# layout lacks (az's W) or keeps behind AltGr (epo, tm) at their US places; keys the rule
# gives no letter strike nothing, whatever they type (Neo's Mod3 + ß types ſ, fr(geo)'s
# Shift + the key after L types M, mm(mnw)'s Shift + the key after 0 types x).
TR = ("QWERTYUIOP..", "ASDFGHJKL.I", "ZXCVBNM")
AZ = ("QWERTYUIOP", "ASDFGHJKLI", "ZXCVBNM")
EDGES = [
    ("tr", "", 0, TR, [((SHIFT, 48), "I", True), ((31,), "I", True)]),
    ("tr,ru", ",", 0, TR, [((31,), "I", True), ((SHIFT, 48), "I", True)]),
    ("tr", "f", 0, ("FG.IODRNHPQW", "UIEA.TKMLY", "J.VC.ZSB", "X"), [((SHIFT, 39), "I", True), ((51,), "X", True)]),
    ("az", "", 0, AZ, [((SHIFT, 31), "I", True), ((25,), "W", True)]),
    ("az,ru", ",", 0, AZ, [((47,), "I", True), ((SHIFT, 25), "W", True)]),
    ("epo", "", 0, US, [((24,), "Q", True), ((SHIFT, 53), "X", True)]),
    ("tm", "", 0, US, [((54,), "C", True), ((SHIFT, 55), "V", True)]),
    ("de", "neo", 0, ("XVLCWKHGFQ", "UIAEOSNRTDY", "...PZBM..J"), [((CAPS, 34), "S", False)]),
    ("fr", "geo", 0, US, [((SHIFT, 47), "M", False)]),
    ("mm", "mnw", 0, US, [((SHIFT, 20), "X", False)]),
]
RU_WORD = ([42, 43, 56, 40, 28, 57], "привет")  # the keys G H B D T N


def letter_keys(rows):
    """(letter, X keycode) of each letter key of a layout; a letter may be on two keys."""
    return [(letter, code) for codes, letters in zip(ROWS, rows) for code, letter in zip(codes, letters)
            if letter != "."]


def keycodes(rows):
    """Letter -> an X keycode that types it under a layout."""
    return dict(letter_keys(rows))


def press_keycodes(x, codes):
    """Presses keys by their X keycodes in order and releases them the other way round, as
    a player holds Shift (or another level's key) and strikes."""
    dpy = x._xlib()
    for code in codes:
        x._xtst.XTestFakeKeyEvent(dpy, ctypes.c_uint(code), True, ctypes.c_ulong(0))
    for code in reversed(codes):
        x._xtst.XTestFakeKeyEvent(dpy, ctypes.c_uint(code), False, ctypes.c_ulong(0))
    x._x11.XSync(dpy, False)


def points(score):
    """The score a game shows, or None once its window is gone."""
    try:
        return int(score.name)
    except Exception:
        return None


def name(layout):
    return "%s(%s)#%d" % layout[:3]


class Player:
    """A player who reads the screens through AT-SPI (the accessibility bus up) on self.x."""
    @classmethod
    def setUpClass(cls):
        global pyatspi
        cls.bus = start_accessibility_bus()
        import pyatspi as module
        pyatspi = module

    @classmethod
    def tearDownClass(cls):
        stop_accessibility_bus(cls.bus)

    def session(self):
        self.x = XSession(BINDIR)
        self.x.env.update(QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
        self.x.set_layout("us")
        self.addCleanup(self.x.close)

    def window(self, name, timeout=10):
        w = accessible_window(self.x, name, timeout)
        if w is None:
            apps = [(a.name, [a.getChildAtIndex(i).name for i in range(a.childCount)])
                    for a in pyatspi.Registry.getDesktop(0) if a is not None]
            self.fail("no accessible window %s; on screen %s; accessible %s" % (name, self.x.windows(), apps))
        return w

    def press(self, window, caption):
        button = next(b for b in walk(window) if b.getRole() == pyatspi.ROLE_PUSH_BUTTON and b.name == caption)
        button.queryAction().doAction(0)

    def open_game(self, entry, screen):
        menu = self.window("main", timeout=20)
        self.press(menu, "< START GAME >")
        self.press(self.window("gemenu"), entry)
        game = self.window(screen)
        nodes = list(walk(game))
        after = nodes[[n.name for n in nodes].index("SCORE"):]
        score = next(n for n in after if n.name.isdigit())  # the first number after its title
        letters = [n for n in nodes if len(n.name) == 1 and "A" <= n.name <= "Z"]
        self.assertTrue(letters, "no letter on show in " + screen)
        return score, letters

    def address_box(self):
        """The information screen's address box, focused, from the title menu."""
        self.press(self.window("main", timeout=20), "< INFOMATION >")
        self.press(self.window("info"), "OK!")
        box = self.x.wait_for(lambda: next((t for t in walk(self.window("info")) if t.getRole() == pyatspi.ROLE_TEXT
                                            and t.getState().contains(pyatspi.STATE_EDITABLE)), None), 10, step=0.1)
        self.assertIsNotNone(box, "no address box")
        box.queryComponent().grabFocus()
        self.assertTrue(self.x.wait_for(lambda: box.getState().contains(pyatspi.STATE_FOCUSED), 3))
        return box


class Layouts(Player, unittest.TestCase):
    def setUp(self):
        self.session()

    def strike_every_key(self, layout, score, letters):
        """Sets the layout, then presses each of its letter keys in a random order and the key
        of a letter on show a few times more. Returns (strikes expected, strikes seen); a game
        that ends meanwhile (the lanes lost) ends the count."""
        layouts, variants, group, rows = layout[:4]
        self.x.set_layout(layouts, variants, group)
        codes = letter_keys(rows)
        start = last = points(score)
        expected = 0

        def press(letter, code):
            """A letter key, with Shift or without; True while the game goes on."""
            nonlocal expected, last
            shown = [t.name for t in letters]
            before = points(score)
            if before is None:
                return False
            last = before
            if code is None:
                letter, code = random.choice([c for c in codes if c[0] in shown])
            press_keycodes(self.x, [SHIFT, code] if random.random() < 0.5 else [code])
            if letter in shown:
                expected += 1
                if self.x.wait_for(lambda: points(score) != before, 3):
                    # The next letter is on show at the next refresh (a repeat looks the same).
                    self.x.wait_for(lambda: [t.name for t in letters] != shown, 0.2, step=0.01)
            return True

        order = codes + [(None, None)] * 3  # None: a key of a letter on show
        random.shuffle(order)
        for letter, code in order:
            if not press(letter, code):
                break
        for keys, target, strikes in (layout[4] if len(layout) > 4 else []):
            # Letters on show are struck until the target comes up (some 26 strikes; 250
            # miss it once in 18000 tries), then its keys are pressed.
            for _ in range(250):
                shown = [t.name for t in letters]
                if target in shown:
                    before = points(score)
                    press_keycodes(self.x, keys)
                    if strikes:
                        expected += 1
                        self.x.wait_for(lambda: points(score) != before, 3)
                        self.x.wait_for(lambda: [t.name for t in letters] != shown, 0.2, step=0.01)
                    break
                self.assertTrue(press(None, None), "%s: the game ended before %s came up" % (name(layout), target))
            else:
                self.fail("%s: %s never came up" % (name(layout), target))
        time.sleep(0.3)  # a strike that should not have been would show by now
        per_strike = 50 if len(letters) == 1 else 100
        return expected, ((points(score) or last) - start) // per_strike

    def play_every_layout(self, entry, screen, layouts):
        table = {}
        # Four layouts, or those with two keys to wait for: well inside the sprint's minute.
        chunks = [[]]
        for layout in layouts:
            if len(chunks[-1]) == 4 or sum(len(lt[4]) for lt in chunks[-1] + [layout] if len(lt) > 4) > 2:
                chunks.append([])
            chunks[-1].append(layout)
        for chunk in chunks:
            self.x.start()
            game = None
            for layout in chunk:
                if game is None or points(game[0]) is None:
                    self.x.set_layout("us")
                    game = self.open_game(entry, screen)
                table[name(layout)] = self.strike_every_key(layout, *game)
            if points(game[0]) is not None:  # Escape leaves the game under any layout
                self.x.key("Escape")
                self.window("main")
            stop(self.x.proc)
        print("\n%s: strikes expected/seen per layout: %s" % (screen, table), file=sys.stderr)
        for layout, (expected, seen) in table.items():
            self.assertGreaterEqual(expected, 3, layout)
            self.assertEqual(seen, expected, "%s: %s" % (layout, table))

    def test_sprint_strikes_under_every_layout(self):
        self.play_every_layout("< ZEVORUVI TYPE >", "zevoruvi", LAYOUTS + EDGES)

    def test_lanes_strike_under_every_layout(self):
        self.play_every_layout("< vorlane 1 system >", "vlns", LAYOUTS)

    def test_the_address_box_takes_the_layouts_text(self):
        # Russian keys type Cyrillic into the information screen's address box.
        self.x.start()
        box = self.address_box()
        self.x.set_layout("us,ru", ",", 1)
        keys, word = RU_WORD
        for code in keys:
            self.x.press_keycode(code)
        text = box.queryText()
        typed = self.x.wait_for(lambda: word in text.getText(0, -1), 3)
        self.assertTrue(typed, "the box holds %r" % text.getText(0, -1))


if __name__ == "__main__":
    BINDIR = sys.argv.pop(1)
    unittest.main()
