"""The statistics screen of the real program as a screen reader finds it: reached by keyboard
from the score screen, its charts and its keyboard read as text over the accessibility bus
(AT-SPI), in the designs' Japanese and in English.

Usage: dbus-run-session -- test_statistics.py BINDIR
"""
import calendar
import os
import re
import sqlite3
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import XSession  # noqa: E402
import test_a11y  # noqa: E402
from test_a11y import accessible_window, walk  # noqa: E402

BINDIR = None
SCHEMA_SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "history", "schema.cpp")
STATS = (100, 44, 600, 512)
pyatspi = None


def make_history(path):
    """Three days of two sprints each, two letters' totals and one confused pair, made from the
    game's own schema."""
    with open(SCHEMA_SOURCE, encoding="utf-8") as f:
        schema = re.search(r'R"sql\((.*?)\)sql"', f.read(), re.S).group(1)
    db = sqlite3.connect(path)
    db.executescript(schema)
    db.execute("PRAGMA user_version = 1")
    noon = calendar.timegm((2026, 12, 1, 12, 0, 0))
    db.executemany("INSERT INTO games (started, mode, seconds, score, strokes, misses, level, outcome) "
                   "VALUES (?, 'sprint', 60, ?, 20, 1, 1, 'over')",
                   [(noon + day * 86400 + game * 600, 1000 + day * 100 + game * 10)
                    for day in range(3) for game in range(2)])
    db.executemany("INSERT INTO letter_totals VALUES (?, ?, ?, ?, ?)", [("A", 10, 10, 10, 4000), ("S", 10, 8, 8, 8000)])
    db.execute("INSERT INTO confusion_totals VALUES ('T', 'R', 12)")
    db.commit()
    db.close()


class Statistics(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        global pyatspi
        cls.bus = test_a11y.start_accessibility_bus()
        import pyatspi as module
        pyatspi = module
        pyatspi.setTimeout(10000, 15000)

    @classmethod
    def tearDownClass(cls):
        test_a11y.stop_accessibility_bus(cls.bus)

    def start(self, language):
        self.x = XSession(BINDIR)
        self.addCleanup(self.x.close)
        self.x.env.update(QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1", TZ="UTC0")
        if language:
            self.x.env.update(LANG=language, LC_MESSAGES=language)
        make_history(os.path.join(self.x.progdir, "history.sqlite"))
        self.x.start()

    def window(self, name, timeout=10):
        w = accessible_window(self.x, name, timeout)
        self.assertIsNotNone(w, "no accessible window " + name)
        return w

    def focus(self, window, name):
        """Waits until the button of that name has the focus (the keyboard mark)."""
        button = next((b for b in walk(window) if b.getRole() == pyatspi.ROLE_PUSH_BUTTON and b.name == name), None)
        self.assertIsNotNone(button, "no button " + name)
        self.assertTrue(self.x.wait_for(lambda: button.getState().contains(pyatspi.STATE_FOCUSED), 5),
                        name + " never took the mark")

    def open_by_keyboard(self):
        """Title menu, score screen, statistics: arrows, Tab and Return only."""
        menu = self.window("main", timeout=20)
        self.x.key("Down", "Down", "Down", "Down")
        self.focus(menu, "< YOUR SCORE >")
        self.x.key("Return")
        scores = self.window("yscore")
        self.x.key("Tab")
        self.focus(scores, "STATISTICS")
        self.x.key("Return")
        stats = self.window("stats")
        self.assertIsNotNone(self.x.wait_window(STATS), "no statistics window at its place")
        return stats

    def charts(self, window):
        return {c.name.split(":")[0]: c.name for c in walk(window) if c.getRole() == pyatspi.ROLE_CHART}

    def read(self, window, wanted):
        """The charts once the history's figures have filled them in: name before the colon to
        the whole name."""
        filled = self.x.wait_for(lambda: (lambda c: c if all(k in c and wanted[k] in c[k] for k in wanted) else None)(
            self.charts(window)), 10, step=0.1)
        self.assertIsNotNone(filled, "never read: %r; last %r" % (wanted, self.charts(window)))
        return filled

    def texts(self, window):
        return [t.name for t in walk(window) if t.getRole() == pyatspi.ROLE_LABEL]

    def test_in_english_each_chart_and_the_keyboard_read_as_their_figures(self):
        self.start("en_US.UTF-8")
        stats = self.open_by_keyboard()
        charts = self.read(stats, {
            "ZEVORUVI TYPE": "Games 6  best 1210  last 1210. Best of each day: 2026-12-01 1010, 2026-12-02 1110, "
                             "2026-12-03 1210",
            "Speed and accuracy of each key": "A 400 ms 100%, S 1000 ms 80%"})
        self.assertEqual(charts["VRLN'S1 SYSTEM"], "VRLN'S1 SYSTEM: No games yet")
        self.assertEqual(len(charts), 5, charts)
        self.assertIn("R pressed for T (12 times)", self.texts(stats))
        self.assertIn("Games 6  best 1210  last 1210", self.texts(stats))
        self.assertTrue(self.x._run("xdotool", "search", "--name", "^VORLANE 2 - Statistics$").split(),
                        "no window named VORLANE 2 - Statistics")
        self.x.keep_shot("statistics-en")
        # Escape is the close box: back to the scores.
        self.x.key("Escape")
        self.window("yscore")
        self.assertTrue(self.x.wait_for(lambda: not any(w.geometry == STATS for w in self.x.windows()), 5))

    def test_in_the_designs_japanese_the_same_figures_read_in_japanese(self):
        self.start(None)
        stats = self.open_by_keyboard()
        self.read(stats, {
            "ZEVORUVI TYPE": "ゲーム数 6  最高 1210  最後 1210。日ごとの最高: 2026-12-01 1010",
            "キーの速さと正確さ": "A 400 ミリ秒 100%, S 1000 ミリ秒 80%"})
        self.assertIn("T のかわりに R (12 回)", self.texts(stats))
        self.assertTrue(self.x._run("xdotool", "search", "--name", "^VORLANE 2 - 統計$").split())
        self.x.keep_shot("statistics-ja")


if __name__ == "__main__":
    BINDIR = sys.argv.pop(1)
    unittest.main(verbosity=2)
