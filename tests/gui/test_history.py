"""The play history of the real program: a sprint played under a private Xvfb is listed
by `vorlane2 --history` with the score the game stored, and its letters are timed from
their paint to the key; a game in play when the session ends is kept; a damaged history is
set aside, a locked one never holds a game.

Usage: test_history.py BINDIR    (the folder holding the built vorlane2)
"""
import csv
import io
import os
import signal
import sqlite3
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_e2e  # noqa: E402
from xsession import XSession  # noqa: E402


class History(unittest.TestCase):
    # A player's steps, as the walks take them.
    expect, go, to_menu = test_e2e.Walk.expect, test_e2e.Walk.go, test_e2e.Walk.to_menu
    score_file, type_passes = test_e2e.Walk.score_file, test_e2e.Walk.type_passes

    def setUp(self):
        self.x = XSession(test_e2e.BINDIR)

    def tearDown(self):
        self.x.close()

    def history(self, *args):
        env = {k: v for k, v in self.x.env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        r = subprocess.run([os.path.join(self.x.progdir, "vorlane2"), "--history", *args], env=env,
                           capture_output=True, text=True, timeout=30)
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        return list(csv.DictReader(io.StringIO(r.stdout)))

    def test_a_played_sprint_and_a_closed_lanes_game_are_listed_as_stored(self):
        menu = self.to_menu()
        modes = self.go(menu, "main", "start", "gemenu")
        self.go(modes, "gemenu", "sprint", "zevoruvi")
        self.type_passes(test_e2e.ALPHABET, 4)  # well short of the 150 strokes that roll the credits
        menu = self.expect("main", timeout=63 + 10)
        stored = int(self.score_file("hitscore.vrln"))
        self.assertGreater(stored, 0)

        modes = self.go(menu, "main", "start", "gemenu")
        lanes = self.go(modes, "gemenu", "lanes", "vlns")
        time.sleep(1)
        self.go(lanes, "vlns", "close", "main")

        games = self.x.wait_for(lambda: (lambda g: g if len(g) == 2 else None)(self.history()), 3)
        self.assertIsNotNone(games, self.history())
        sprint, lanes = games
        self.assertEqual((sprint["mode"], sprint["outcome"], int(sprint["score"]), int(sprint["strokes"])),
                         ("sprint", "over", stored, stored // 50))
        self.assertAlmostEqual(float(sprint["seconds"]), 60, delta=0.5)
        self.assertEqual((lanes["mode"], lanes["outcome"], lanes["score"]), ("lanes", "closed", "0"))
        self.assertRegex(sprint["started"], r"\A\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ\Z")
        self.assertLessEqual(sprint["started"], lanes["started"])

        # Letters typed on show were timed from their paint to the key event's own time.
        letters = [r for r in self.history("--letters") if r["mode"] == "sprint"]
        struck = sum(int(r["struck"]) for r in letters)
        timed = sum(int(r["timed"]) for r in letters)
        total = sum(int(r["total_ms"]) for r in letters)
        self.assertEqual(struck, stored // 50)
        self.assertGreater(timed, 0, letters)
        self.assertLess(total / timed, 5000, letters)

    def test_a_game_in_play_when_the_session_ends_is_kept_as_closed(self):
        # A logout or a kill (SIGTERM), or the display gone, during a lanes game: the program
        # ends as that way says and the game is in the history, closed, with the time it ran.
        for how, status in (("SIGTERM", -signal.SIGTERM), ("display lost", 1)):
            with self.subTest(how):
                if how != "SIGTERM":
                    self.x.close()
                    self.x = XSession(test_e2e.BINDIR)
                menu = self.to_menu()
                modes = self.go(menu, "main", "start", "gemenu")
                self.go(modes, "gemenu", "lanes", "vlns")
                time.sleep(2)
                if how == "SIGTERM":
                    self.x.proc.send_signal(signal.SIGTERM)
                else:
                    self.x.xvfb.kill()
                self.assertEqual(self.x.proc.wait(timeout=10), status)
                games = self.history()
                self.assertEqual([(g["mode"], g["outcome"]) for g in games], [("lanes", "closed")])
                self.assertAlmostEqual(float(games[0]["seconds"]), 2, delta=test_e2e.SLACK + 0.5)

    def program_log(self):
        self.x.log.flush()
        with open(os.path.join(self.x.tmp, "program.log")) as f:
            return f.read()

    def test_a_damaged_history_is_set_aside_and_a_locked_one_never_holds_the_game(self):
        db = os.path.join(self.x.progdir, "history.sqlite")
        with open(db, "wb") as f:
            f.write(b"\x5a" * 5000)
        menu = self.to_menu()
        modes = self.go(menu, "main", "start", "gemenu")
        lanes = self.go(modes, "gemenu", "lanes", "vlns")
        menu = self.go(lanes, "vlns", "close", "main")
        games = self.x.wait_for(lambda: self.history() or None, 3)
        self.assertEqual([(g["mode"], g["outcome"]) for g in games or []], [("lanes", "closed")])
        aside = [n for n in os.listdir(self.x.progdir) if n.startswith("history.sqlite.damaged-")]
        self.assertEqual(len(aside), 1, os.listdir(self.x.progdir))
        with open(os.path.join(self.x.progdir, aside[0]), "rb") as f:
            self.assertEqual(f.read(), b"\x5a" * 5000)
        said = [l for l in self.program_log().splitlines() if "history" in l]
        self.assertEqual(len(said), 1, said)
        self.assertIn("set aside as", said[0])

        # Another program holds the database for the whole of a lost lanes game: the game
        # ends on time and stores its score; only its record is lost, in one line.
        other = sqlite3.connect(db, isolation_level=None)
        other.execute("BEGIN EXCLUSIVE")
        modes = self.go(menu, "main", "start", "gemenu")
        self.go(modes, "gemenu", "lanes", "vlns")
        opened = time.monotonic()
        self.expect("gameover", timeout=19.6 + 5)
        self.assertLess(abs(time.monotonic() - opened - 19.6), test_e2e.SLACK)
        self.assertEqual(self.score_file("vlnscore.vrln"), b"0\r\n")
        self.assertTrue(self.x.wait_for(lambda: "another program holds it" in self.program_log(), 8),
                        self.program_log())
        other.execute("COMMIT")
        other.close()
        self.assertEqual(len(self.history()), 1)


if __name__ == "__main__":
    test_e2e.BINDIR = sys.argv.pop(1)
    unittest.main(verbosity=2)
