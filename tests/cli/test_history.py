"""`vorlane2 --history`: the play history as CSV, read from the folder the game keeps it in,
without a display.

Usage: test_history.py PROGRAM
"""
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import unittest

PROGRAM = None
FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "history_fixture.sql")
GAMES = "started,mode,seconds,score,strokes,misses,level,outcome\n"
LETTERS = "started,mode,letter,shown,struck,timed,total_ms,pressed\n"


class History(unittest.TestCase):
    def setUp(self):
        # A copy run from its own folder keeps its history there, as it keeps its scores.
        self.tmp = tempfile.mkdtemp(prefix="vorlane2-history-")
        self.bindir = os.path.join(self.tmp, "bin")
        os.mkdir(self.bindir)
        shutil.copy2(PROGRAM, self.bindir)
        self.db = os.path.join(self.bindir, "history.sqlite")

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def run_program(self, *args):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        env.update(HOME=self.tmp, XDG_DATA_HOME=os.path.join(self.tmp, "data"))
        return subprocess.run([os.path.join(self.bindir, "vorlane2"), *args], env=env, capture_output=True,
                              text=True, timeout=30)

    def fixture(self):
        with open(FIXTURE) as f, sqlite3.connect(self.db) as db:
            db.executescript(f.read())

    def test_without_a_history_only_the_header_is_printed(self):
        for args, header in ((["--history"], GAMES), (["--history", "--letters"], LETTERS)):
            r = self.run_program(*args)
            self.assertEqual((r.returncode, r.stdout, r.stderr), (0, header, ""), args)
        self.assertFalse(os.path.exists(self.db))  # reading never makes one

    def test_every_game_oldest_first_and_each_games_letters(self):
        self.fixture()
        r = self.run_program("--history")
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        self.assertEqual(r.stdout, GAMES +
                         "2026-05-28T20:26:40Z,sprint,60,1500,30,4,0,over\n"
                         "2026-09-21T14:13:20Z,battle,12.34,50,10,2,1,won\n"
                         "2027-01-15T08:00:00Z,lanes,19.6,0,0,0,1,closed\n")
        r = self.run_program("--history", "--letters")
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        self.assertEqual(r.stdout, LETTERS +
                         "2026-05-28T20:26:40Z,sprint,Q,5,5,5,2000,\n"
                         "2026-09-21T14:13:20Z,battle,A,1,1,0,0,\n"
                         "2026-09-21T14:13:20Z,battle,T,3,2,2,800,R=2;Y=1\n")

    def test_a_damaged_history_is_one_line_and_status_1(self):
        with open(self.db, "wb") as f:
            f.write(b"\x5a" * 5000)
        r = self.run_program("--history")
        self.assertEqual((r.returncode, r.stdout), (1, GAMES))
        self.assertEqual(len(r.stderr.splitlines()), 1, r.stderr)
        self.assertTrue(r.stderr.startswith("vorlane2: the history "), r.stderr)
        with open(self.db, "rb") as f:
            self.assertEqual(f.read(), b"\x5a" * 5000)  # reading sets nothing aside

    def test_letters_alone_is_a_bad_option(self):
        r = self.run_program("--letters")
        self.assertEqual((r.returncode, r.stdout), (2, ""))
        self.assertIn("--letters goes with --history", r.stderr)


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main(verbosity=2)
