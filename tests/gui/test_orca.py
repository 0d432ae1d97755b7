"""The game played by ear with the distribution's own screen reader: Orca runs on a private
desktop (see orca_session.py) and the test hears only what Orca speaks, as its debug log
writes it, and types only the letters it heard.

Qt turns its accessibility on by itself, because the accessibility bus says a screen reader
runs, as on a player's desktop: nothing here forces it.

Usage: dbus-run-session -- test_orca.py BINDIR
"""
import os
import re
import shutil
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from orca_session import OrcaSession  # noqa: E402

BINDIR = None
LETTER = r"([A-Z])\.?"  # how Orca speaks a letter that takes the focus
# Several things at once (the lanes' first three letters, a letter and a level up) come as one line.
LANES = r"(?:[A-Z]|LEVEL \d+|MISS \d+)(?:\. (?:[A-Z]|LEVEL \d+|MISS \d+))*\.?"


def qt_version():
    """The Qt the program runs on, as its accessibility bridge tells."""
    import pyatspi
    app = next(a for a in pyatspi.Registry.getDesktop(0) if a is not None and a.name == "vorlane2")
    return tuple(int(n) for n in app.toolkitVersion.split(".")[:2])


def parts(text):
    return [t for t in (p.strip() for p in text.rstrip(".").split(". ")) if t]


class PlayedByEar(unittest.TestCase):
    def start(self, lang):
        self.x = OrcaSession(BINDIR, lang=lang)
        self.addCleanup(self.x.close)
        self.x.start_reader()
        self.x.heard()
        self.x.start()

    def tearDown(self):
        # What Orca heard and said, and what the game wrote, for a failure: VL_GUI_SHOTS names a
        # folder to keep them in.
        folder = os.environ.get("VL_GUI_SHOTS")
        if folder and hasattr(self, "x"):
            os.makedirs(folder, exist_ok=True)
            name = os.path.join(folder, self.id().split(".")[-1])
            with open(name + ".orca.log", "w") as f:
                f.write(self.x.log_text())
            shutil.copyfile(os.path.join(self.x.tmp, "program.log"), name + ".program.log")

    def assert_game_quiet(self):
        """The reader's questions about objects of closed screens leave no trace in the game's output."""
        with open(os.path.join(self.x.tmp, "program.log"), errors="replace") as f:
            lines = [line for line in f if "Could not find accessible" in line]
        self.assertEqual(lines[:3], [], "%d such lines" % len(lines))

    def hear(self, pattern, timeout, what=None):
        s = self.x.hear(pattern, timeout)
        self.assertIsNotNone(s, "not heard: %s; heard %r" % (what or pattern, self.x.spoken()[-30:]))
        return s

    def choose(self, entry):
        self.assertTrue(self.x.choose(entry), "never heard %s; heard %r" % (entry, self.x.spoken()[-30:]))

    def test_the_sprint_played_by_ear_scores_and_its_result_is_heard(self):
        # A Japanese session: the windows go by their Japanese titles.
        self.start("ja_JP.UTF-8")
        self.hear(r"VORLANE 2\b.*", 20, "the title menu")
        self.choose("< START GAME >")
        self.hear(r"VORLANE 2 - ゲームモード選択.*", 10, "the mode select by its title")
        self.choose("< ZEVORUVI TYPE >")
        self.hear(r"VORLANE 2 - ZEVORUVI TYPE.*", 10, "the sprint by its title")
        letters, typed, result = 0, 0, None
        end = time.monotonic() + 75
        while result is None and time.monotonic() < end:
            s = self.x.hear(LETTER + r"|あなたの成績.*", 5)
            if s is None:
                break
            if s.text.startswith("あなたの成績"):
                result, notice = s.text, s.notice
                break
            letters += 1
            self.x.key(s.text[0].lower())
            typed += 1
        self.assertIsNotNone(result, "the result was not heard; heard %r" % self.x.spoken()[-30:])
        m = re.match(r"あなたの成績 ?(\d+)回 ?(\w+)", result)
        self.assertIsNotNone(m, result)
        strokes = int(m.group(1))
        # Every letter after the first was heard because the one before it was struck (a letter
        # drawn again is heard again): each letter heard struck, the last perhaps too late.
        self.assertGreaterEqual(strokes, 10, "played by ear, the sprint scored too little: %s" % result)
        self.assertIn(strokes, (typed - 1, typed), "%s after %d letters heard and typed" % (result, typed))
        self.assertEqual([s.text for s in self.x.spoken() if s.text.startswith("あなたの成績")], [result],
                         "the result is said once")
        if qt_version() < (6, 8):  # later, an announcement, which readers speak wherever the focus is
            self.assertTrue(notice, "a result is a notice, said wherever the focus is")
        self.assert_game_quiet()

    def test_the_lanes_level_up_and_game_over_then_the_scores_are_heard(self):
        # An English session: the windows go by their English titles.
        self.start("en_US.UTF-8")
        self.hear(r"VORLANE 2\b.*", 20, "the title menu")
        self.choose("< START GAME >")
        self.hear(r"VORLANE 2 - Game mode select.*", 10, "the mode select by its title")
        self.choose("< vorlane 1 system >")
        self.hear(r"VORLANE 2 - vorlane 1 system.*", 10, "the lanes by their title")
        # Each letter is heard as it enters its lane; typing what is heard reaches 3000.
        level = None
        end = time.monotonic() + 60
        while level is None and time.monotonic() < end:
            s = self.x.hear(LANES, 5)
            self.assertIsNotNone(s, "no letter heard; heard %r" % self.x.spoken()[-30:])
            for part in parts(s.text):
                if len(part) == 1:
                    self.x.key(part.lower())
                elif part == "LEVEL 2":
                    level = part
        self.assertIsNotNone(level, "LEVEL 2 was not heard")
        # Then the player stops: four misses, each heard once and in order, and the game is over
        # (the last miss and the game over may come as one).
        self.hear(r"(?:MISS 0\. )?GAME OVER\.?", 60, "GAME OVER")
        said = [p for s in self.x.spoken() for p in parts(s.text)]
        self.assertEqual(said.count("LEVEL 2"), 1, "LEVEL 2 is said once")
        misses = [p for p in said if p.startswith("MISS ")]
        self.assertEqual(misses[:3], ["MISS 3", "MISS 2", "MISS 1"], said)
        self.assertEqual(len(misses), len(set(misses)), said)
        self.hear(r"VORLANE 2\b.*", 10, "the title menu again")
        self.choose("< YOUR SCORE >")
        scores = self.hear(r".*VRLN'S1 SYSTEM.*ZEVORUVI TYPE.*", 10, "both scores")
        self.assertRegex(scores.text, r"VRLN'S1 SYSTEM\D*3\d00\b", "the lanes score just made")
        self.assert_game_quiet()

    def test_a_battle_won_by_ear_is_heard(self):
        self.start(None)
        self.hear(r"VORLANE 2\b.*", 20, "the title menu")
        self.choose("< START GAME >")
        self.choose("< VOV EVEVEV Lite >")
        self.hear(r"VORLANE 2 - VOV EVEVEV Lite\.?.*", 10, "the level map by its title")
        self.choose("LEVEL 1")
        self.hear(r"VORLANE 2 - VOV EVEVEV Lite バトル.*", 10, "the battle by its title")
        won = None
        end = time.monotonic() + 60
        while won is None and time.monotonic() < end:
            s = self.x.hear(LETTER + r"|.*CLEAR!!.*", 5)
            self.assertIsNotNone(s, "no letter heard; heard %r" % self.x.spoken()[-30:])
            if "CLEAR" in s.text:
                won = s.text
            else:
                self.x.key(s.text[0].lower())
        self.assertEqual((won or "").rstrip("."), "LEVEL1 CLEAR!!", "the win was not heard")
        time.sleep(1)
        self.assertEqual(sum("CLEAR" in s.text for s in self.x.spoken()), 1, "the win is said once")
        self.assert_game_quiet()


if __name__ == "__main__":
    BINDIR = sys.argv.pop(1)
    unittest.main(verbosity=2)
