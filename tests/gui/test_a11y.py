"""The real program as a screen reader sees it: on a private session bus with the
accessibility bus running, under a private Xvfb, read and driven through AT-SPI.

Usage: dbus-run-session -- test_a11y.py BINDIR
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import XSession  # noqa: E402

BINDIR = None
LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
MENU = (204, 183, 394, 250)
SPRINT = (323, 183, 220, 271)
ENTRIES = ["< START GAME >", "< TRANING >", "< INFOMATION >", "< YOUR SCORE >", "< CREDITS >"]
pyatspi = None  # imported once the accessibility bus is up
# The windows go by their titles, in the session's language: the designs' Japanese, or English.
TITLES = {"main": ("VORLANE 2",), "gemenu": ("VORLANE 2 - ゲームモード選択", "VORLANE 2 - Game mode select"),
          "zevoruvi": ("VORLANE 2 - ZEVORUVI TYPE",), "vlns": ("VORLANE 2 - vorlane 1 system",),
          "trng": ("VORLANE 2 - タイプトレーニング", "VORLANE 2 - Typing training"),
          "info": ("VORLANE 2 - ソフト情報", "VORLANE 2 - About this software"),
          "ending": ("VORLANE 2 - クレジット", "VORLANE 2 - Credits"),
          "yscore": ("VORLANE 2 - あなたのスコア", "VORLANE 2 - Your score"),
          "stats": ("VORLANE 2 - 統計", "VORLANE 2 - Statistics"),
          "gameover": ("VORLANE 2 - ゲームオーバー", "VORLANE 2 - Game over"),
          "rpmap": ("VORLANE 2 - VOV EVEVEV Lite",),
          "rpgtyp": ("VORLANE 2 - VOV EVEVEV Lite バトル", "VORLANE 2 - VOV EVEVEV Lite battle")}


def pump(seconds):
    """Runs the accessibility events' main loop for a while."""
    from gi.repository import GLib
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while context.pending():
            context.iteration(False)
        time.sleep(0.01)


def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def accessible_window(x, name, timeout):
    """The program's accessible window of that screen (by its title) once it is there, else
    None. Called once the accessibility bus is up, so pyatspi may be imported."""
    import pyatspi

    def find():
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == "vorlane2":
                for i in range(app.childCount):
                    w = app.getChildAtIndex(i)
                    # The opening logo goes by the game's name too: the title menu is the one with entries.
                    if w is not None and w.name in TITLES.get(name, (name,)) and \
                            (name != "main" or any(c.name == "< START GAME >" for c in walk(w))):
                        return w
        return None
    return x.wait_for(find, timeout, step=0.1)


def start_accessibility_bus():
    """The accessibility bus on the session bus, once it answers; pyatspi may be imported then.
    Its socket goes in a folder of its own: by default every bus of one user takes the same
    path, and a second suite running beside this one would take the bus over."""
    folder = tempfile.mkdtemp(prefix="vorlane2-a11y-")
    bus = subprocess.Popen([LAUNCHER, "--launch-immediately"], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, env=dict(os.environ, XDG_RUNTIME_DIR=folder))
    # Asked for its address before the launcher holds its name, the session bus would start
    # one of its own in the shared folder, where another suite's takes it over: ask only
    # whether the name has its owner.
    ask = ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
           "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"]
    deadline = time.monotonic() + 10
    while "boolean true" not in subprocess.run(ask, capture_output=True, text=True).stdout:
        if time.monotonic() > deadline:
            raise RuntimeError("no accessibility bus")
        time.sleep(0.1)
    bus.folder = folder
    return bus


def stop_accessibility_bus(bus):
    bus.terminate()
    bus.wait()
    shutil.rmtree(bus.folder, ignore_errors=True)


class ScreenReader(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        global pyatspi
        cls.bus = start_accessibility_bus()
        import pyatspi as module
        pyatspi = module
        # The library gives up on a reply after 800 ms; on a loaded machine the program (or the
        # registry) answers later, and a call that gave up reads as a window that is not there.
        pyatspi.setTimeout(10000, 15000)

    @classmethod
    def tearDownClass(cls):
        stop_accessibility_bus(cls.bus)

    def setUp(self):
        self.x = XSession(BINDIR)
        self.x.env.update(QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")

    def tearDown(self):
        self.x.close()

    def window(self, name, timeout=10):
        """The program's accessible window of that name, once it is there."""
        w = accessible_window(self.x, name, timeout)
        self.assertIsNotNone(w, "no accessible window " + name)
        return w

    def window_names(self):
        return [w.name for app in pyatspi.Registry.getDesktop(0) if app is not None and app.name == "vorlane2"
                for w in (app.getChildAtIndex(i) for i in range(app.childCount)) if w is not None]

    def buttons(self, window):
        return {b.name: b for b in walk(window) if b.getRole() == pyatspi.ROLE_PUSH_BUTTON}

    def application(self):
        return next(a for a in pyatspi.Registry.getDesktop(0) if a is not None and a.name == "vorlane2")

    def qt_version(self):
        """The Qt the program runs on, as its accessibility bridge tells."""
        return tuple(int(n) for n in self.application().toolkitVersion.split(".")[:2])

    def open_game(self, entry, screen):
        """From the title menu through the mode select to a game, by the screen reader's presses."""
        self.buttons(self.window("main", timeout=20))["< START GAME >"].queryAction().doAction(0)
        self.buttons(self.window("gemenu"))[entry].queryAction().doAction(0)
        return self.window(screen)

    def letters(self, window, count):
        """The labels that show a letter to type, top to bottom."""
        found = self.x.wait_for(lambda: [t for t in walk(window) if len(t.name) == 1 and t.name.isupper()]
                                if sum(1 for t in walk(window) if len(t.name) == 1 and t.name.isupper()) == count
                                else None, 5, step=0.1)
        self.assertIsNotNone(found, "no letters to type")
        return found

    def hear(self):
        """Starts listening to what the game says: from Qt 6.8 on its announcements, before it the
        name of each object that takes the focus (letters) or shows as a notice (the rest).
        Returns the list that fills with (text, assertive or None)."""
        heard = []
        if self.qt_version() >= (6, 8):
            def listen(event):
                heard.append((event.any_data, event.detail1 == 2))
            kinds = ["object:announcement"]
        else:
            def listen(event):
                if event.detail1 == 1 and (event.type.endswith("focused") or
                                           event.source.getRole() == pyatspi.ROLE_NOTIFICATION):
                    heard.append((event.source.name, None))
            kinds = ["object:state-changed:focused", "object:state-changed:showing"]
        for kind in kinds:
            pyatspi.Registry.registerEventListener(listen, kind)
            self.addCleanup(pyatspi.Registry.deregisterEventListener, listen, kind)
        pump(1.0)  # the program learns that someone listens
        return heard

    def assert_heard(self, heard, text, assertive, timeout):
        """The text was said, with its urgency on Qt 6.8, or by an object that took the focus before."""
        end = time.monotonic() + timeout
        # Before Qt 6.8 what is said at once with new letters comes as one text, the letters first.
        def said_in(h):
            return h[0] == text or (h[1] is None and text in (h[0] or "").split(". "))
        while time.monotonic() < end and not any(said_in(h) for h in heard):
            pump(0.1)
        said = [h for h in heard if said_in(h)]
        self.assertTrue(said, "not heard: %r; heard %r" % (text, heard))
        if self.qt_version() >= (6, 8):
            self.assertEqual(said[0][1], assertive, heard)

    def test_menu_entries_by_caption_and_a_press_opens_the_mode_select(self):
        # The title menu's entries are buttons named by their captions; the mark is the focus.
        self.x.start()
        menu = self.window("main", timeout=20)
        entries = self.buttons(menu)
        for caption in ENTRIES:
            self.assertIn(caption, entries)
        self.assertEqual(entries["< START GAME >"].description, "ゲームモード選択画面に行く")
        self.assertIn("- VORLANE 2 -", [t.name for t in walk(menu) if t.getRole() == pyatspi.ROLE_LABEL])
        self.assertIsNotNone(self.x.wait_window(MENU))
        self.x.key("Down")
        start = entries["< START GAME >"]
        self.assertTrue(self.x.wait_for(lambda: start.getState().contains(pyatspi.STATE_FOCUSED), 3),
                        "the mark is not the focused object")

        action = start.queryAction()
        self.assertEqual(action.getName(0).lower(), "press")
        action.doAction(0)
        modes = self.window("gemenu")
        self.assertIn("< ZEVORUVI TYPE >", self.buttons(modes))

    def assertUsable(self, button, usable):
        """Sensitive and enabled with a press that works, or neither and a press refused."""
        states = button.getState()
        for state in (pyatspi.STATE_SENSITIVE, pyatspi.STATE_ENABLED):
            self.assertEqual(states.contains(state), usable, "%s: %s" % (button.name, pyatspi.stateToString(state)))
        if not usable:
            action = button.queryAction()
            self.assertEqual(action.nActions, 0, button.name)
            # With no action offered the bridge answers the call with an error.
            from gi.repository import GLib
            try:
                answered = action.doAction(0)
            except GLib.Error:
                answered = False
            self.assertFalse(answered, "%s: a press answered true" % button.name)

    def test_a_covered_screen_and_controls_out_of_reach_offer_no_press(self):
        self.x.start()
        menu = self.window("main", timeout=20)
        entries = self.buttons(menu)
        for b in entries.values():
            self.assertUsable(b, True)
        self.assertTrue(entries["< CREDITS >"].queryAction().doAction(0))
        credits = self.window("ending")
        # The menu under the credits: every button, its close box too, refused.
        self.assertEqual(set(entries), set(ENTRIES) | {"Close"})
        for b in entries.values():
            self.assertUsable(b, False)
        # "END" lies below the credits' growing edge until the roll reaches it.
        end = self.buttons(credits)["END"]
        self.assertUsable(end, False)
        told = []
        def listen(event):
            if event.source == end and event.detail1 == 1:
                told.append(event.type)
        pyatspi.Registry.registerEventListener(listen, "object:state-changed:sensitive")
        self.addCleanup(pyatspi.Registry.deregisterEventListener, listen, "object:state-changed:sensitive")
        pump(1.0)
        self.assertTrue(self.x.running(), "a refused press ended the game")
        self.assertFalse(set(TITLES["gemenu"]) & set(self.window_names()), "a refused press opened the mode select")
        # The roll brings "END" into the window 13.9 s after the credits open: a screen reader is told.
        end_by = time.monotonic() + 20
        while not told and time.monotonic() < end_by:
            pump(0.1)
        self.assertTrue(told, "no word that END became usable")
        self.assertUsable(end, True)
        for b in entries.values():
            self.assertUsable(b, False)
        self.assertTrue(end.queryAction().doAction(0))
        self.assertIsNotNone(self.x.wait_exit(5), "END did not end the game")

    def test_tooltips_and_descriptions_are_in_the_sessions_language(self):
        # Japanese as designed in a Japanese session and with no language (C); English otherwise.
        japanese = ({"< START GAME >": "ゲームモード選択画面に行く", "< TRANING >": "タイプトレーニング",
                     "< INFOMATION >": "ソフト情報", "< CREDITS >": "クレジット"},
                    ["RPGっぽいタイピング。白熱のリアルタイムバトル", "前作VORLANEのシステムのタイプモード",
                     "６０秒間でどれだけタイプできるかを計ります。"])
        english = ({"< START GAME >": "Go to the game mode select", "< TRANING >": "Typing training",
                    "< INFOMATION >": "About this software", "< CREDITS >": "Credits"},
                   ["RPG-style typing. Red-hot real-time battles", "The typing mode of the first VORLANE",
                    "How much can you type in 60 seconds?"])
        for lang, (tips, about) in (("en_US.UTF-8", english), ("ja_JP.UTF-8", japanese), ("C.UTF-8", japanese)):
            with self.subTest(lang=lang):
                self.x.close()
                self.setUp()
                for name in ("LANGUAGE", "LC_ALL", "LC_MESSAGES"):
                    self.x.env.pop(name, None)
                self.x.env["LANG"] = lang
                self.x.start()
                entries = self.buttons(self.window("main", timeout=20))
                self.assertEqual({c: entries[c].description for c in tips}, tips)
                entries["< START GAME >"].queryAction().doAction(0)
                modes = self.window("gemenu")
                labels = [t.name for t in walk(modes) if t.getRole() == pyatspi.ROLE_LABEL]
                for text in about:
                    self.assertIn(text, labels)

    def test_each_new_sprint_letter_is_said_by_its_name(self):
        # Strike the letter the screen reader reads; each new letter is said: an announcement
        # from Qt 6.8 on, before it an object that takes the focus, named by it.
        self.x.start()
        self.buttons(self.window("main", timeout=20))["< START GAME >"].queryAction().doAction(0)
        self.buttons(self.window("gemenu"))["< ZEVORUVI TYPE >"].queryAction().doAction(0)
        sprint = self.window("zevoruvi")
        self.letters(sprint, 1)
        self.assertIsNotNone(self.x.wait_window(SPRINT), "the sprint is not shown")
        heard = self.hear()
        strikes = 0
        for _ in range(5):
            self.x.key(self.letters(sprint, 1)[0].name.lower())
            strikes += 1
            pump(0.3)
        # The same letter drawn again is said again: every strike shows a letter.
        said = [h[0] for h in heard]
        self.assertGreaterEqual(len(said), 5, heard)
        self.assertTrue(all(len(n) == 1 and n.isupper() for n in said), heard)
        if self.qt_version() >= (6, 8):
            self.assertEqual([h[1] for h in heard], [False] * len(heard), "letters wait their turn")
        score = [t.name for t in walk(sprint) if t.name.isdigit()]
        self.assertIn(str(50 * strikes), score)

    def test_the_sprints_result_is_heard_when_its_time_runs_out(self):
        # Strokes and rank, assertive, 60 s after the sprint opened.
        self.x.start()
        sprint = self.open_game("< ZEVORUVI TYPE >", "zevoruvi")
        self.letters(sprint, 1)
        heard = self.hear()
        opened = time.monotonic() - 1.0
        strokes = 0
        for _ in range(3):
            self.x.key(self.letters(sprint, 1)[0].name.lower())
            strokes += 1
            self.assertTrue(self.x.wait_for(lambda: str(strokes) in [t.name for t in walk(sprint)], 2, step=0.05))
        self.assertEqual([h for h in heard if h[0] and len(h[0]) > 1], [], "said something besides letters during the run")
        self.assert_heard(heard, "あなたの成績 %d回 POOR" % strokes, True, timeout=70 - (time.monotonic() - opened))

    def test_a_level_up_of_the_lanes_is_heard(self):
        # Thirty strikes reach 3000: "LEVEL 2", polite.
        self.x.start()
        lanes = self.open_game("< vorlane 1 system >", "vlns")
        self.letters(lanes, 3)
        heard = self.hear()
        score = next(t for t in walk(lanes) if t.name == "0")
        end = time.monotonic() + 30
        while int(score.name) < 3000 and time.monotonic() < end:
            for row in self.letters(lanes, 3):
                self.x.key(row.name.lower())
            pump(0.05)
        self.assertGreaterEqual(int(score.name), 3000)
        self.assert_heard(heard, "LEVEL 2", False, timeout=3)


if __name__ == "__main__":
    BINDIR = sys.argv.pop(1)
    unittest.main()
