"""Hostile files beside the real program under a private Xvfb: pictures and score files that
are FIFOs, a picture slow to decode, a picture cut in its pixels, a zero file-size limit at a
store, and a store whose disk stalls.

Usage: test_files.py BINDIR    (the folder holding the built vorlane2)

The stalled disk is the program run under strace, which holds every fsync for some seconds.
"""
import os
import shutil
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from slow_jpeg import slow_jpeg  # noqa: E402
from xsession import XSession  # noqa: E402

BINDIR = None
SLACK = 0.5  # a GUI test that looks at a clock allows half a second

LOGO = (238, 233, 396, 117)
MENU = (204, 183, 394, 250)
MODES = (204, 167, 383, 196)
LANES = (170, 150, 461, 341)
LEVELS = (187, 133, 423, 317)
SCORES = (204, 217, 361, 169)
NOTICE = (221, 183, 361, 215)
FACE = (0xF0, 0xF0, 0xF0)
BLACK = (0, 0, 0)
STALL = 6  # seconds every fsync is held on the stalled disk


def centre(window, left, top, width, height):
    """Desktop point at the middle of a control given in twips inside a window."""
    return (window.x + (left + width // 2) // 15, window.y + (top + height // 2) // 15)


def wrap(x, *prefix):
    """Starts the program through a shell line (a limit, a tracer) instead of directly."""
    real = os.path.join(x.progdir, "vorlane2.real")
    os.rename(os.path.join(x.progdir, "vorlane2"), real)
    with open(os.path.join(x.progdir, "vorlane2"), "w") as f:
        f.write("#!/bin/sh\n%s\n" % " ".join(list(prefix) + ['"%s"' % real]))
    os.chmod(os.path.join(x.progdir, "vorlane2"), 0o755)


def place(x, name, data):
    """Puts data as the file name beside the program: bytes, "fifo", or None for no file."""
    path = os.path.join(x.progdir, name)
    if os.path.lexists(path):
        os.remove(path)
    if data == "fifo":
        os.mkfifo(path)
    elif data is not None:
        with open(path, "wb") as f:
            f.write(data)


def state(x):
    try:
        with open(os.path.join(x.tmp, "program.log"), errors="replace") as f:
            log = f.read()[-800:]
    except OSError:
        log = ""
    return "windows %s, exit %s, log: %s" % (x.windows(), x.wait_exit(0), log)


class Pictures(unittest.TestCase):
    def visit(self, x):
        """Logo, title menu, mode select, level map at once: the colours of spots, and when the
        menu came after the start."""
        started = time.monotonic()
        x.start()
        self.assertIsNotNone(x.wait_window(LOGO, timeout=15), "no logo: " + state(x))
        menu = x.wait_window(MENU, timeout=2.2 + 5)
        self.assertIsNotNone(menu, "no title menu: " + state(x))
        seen = {"menu after": time.monotonic() - started}
        time.sleep(0.3)
        seen.update({"main top": x.pixel(menu.x + 7, menu.y + 40), "main": x.pixel(menu.x + 7, menu.y + 200)})
        x.click(*centre(menu, 600, 1680, 2295, 375))  # "< START GAME >"
        modes = x.wait_window(MODES)
        self.assertIsNotNone(modes, "no mode select: %s" % x.windows())
        x.click(*centre(modes, 1200, 600, 3735, 375))  # "< VOV EVEVEV Lite >"
        clicked = time.monotonic()
        levels = x.wait_window(LEVELS)
        self.assertIsNotNone(levels, "no level map: %s" % x.windows())
        self.assertLess(time.monotonic() - clicked, SLACK, "the level map came late")
        time.sleep(0.3)
        seen["rpmap"] = x.pixel(levels.x + 13, levels.y + 266)
        self.assertTrue(x.running())
        return seen

    def test_fifo_slow_and_cut_pictures_show_the_back_colour_and_never_hold_the_game(self):
        # A FIFO is not read at all; a picture slow to decode is given up after its budget;
        # a picture cut in its pixels shows what decodes and the back colour for the rest.
        # The menu comes when it does with the shipped pictures, and the level map at once,
        # whatever the files.
        with open(os.path.join(BINDIR, "fback.jpg"), "rb") as f:
            fback = f.read()
        with open(os.path.join(BINDIR, "spcity.jpg"), "rb") as f:
            spcity = f.read()
        slow = slow_jpeg(5700, 20000)
        x = XSession(BINDIR)
        try:
            menu_after = self.visit(x)["menu after"]
        finally:
            x.close()
        cases = [
            ("fifo", "fifo", "fifo", {"main top": FACE, "main": FACE, "rpmap": BLACK}),
            ("slow to decode", slow, slow, {"main top": FACE, "main": FACE, "rpmap": BLACK}),
            ("cut in the pixels", fback[:len(fback) // 8], spcity[:len(spcity) // 8], {"main": FACE, "rpmap": BLACK}),
        ]
        for what, fback_data, spcity_data, want in cases:
            with self.subTest(what):
                x = XSession(BINDIR)
                try:
                    place(x, "fback.jpg", fback_data)
                    place(x, "spcity.jpg", spcity_data)
                    seen = self.visit(x)
                    self.assertLess(abs(seen["menu after"] - menu_after), SLACK,
                                    "the menu came %.2f s after the start, %.2f s with the shipped pictures" % (
                                        seen["menu after"], menu_after))
                    got = {k: seen[k] for k in want}
                    self.assertEqual(got, want, "spots seen: %s" % seen)
                    if what == "slow to decode":
                        time.sleep(4)  # past the budget: the back colour stands
                        levels = x.wait_window(LEVELS)
                        self.assertEqual(x.pixel(levels.x + 13, levels.y + 266), BLACK)
                    if what == "cut in the pixels":
                        self.assertNotEqual(seen["main top"], FACE, "nothing of the cut picture shows")
                finally:
                    x.close()


class Scores(unittest.TestCase):
    def to_menu(self, x):
        x.start()
        menu = x.wait_window(MENU, timeout=15)
        self.assertIsNotNone(menu, "no title menu: " + state(x))
        return menu

    def score_screen(self, x, menu):
        """Opens the score screen at once; the picture of its lanes score, and the menu again."""
        x.click(*centre(menu, 3120, 2760, 2295, 375))  # "< YOUR SCORE >"
        clicked = time.monotonic()
        scores = x.wait_window(SCORES)
        self.assertIsNotNone(scores, "no score screen: " + state(x))
        self.assertLess(time.monotonic() - clicked, SLACK, "the score screen came late")
        time.sleep(0.3)
        pixels = x.grab(scores.x + 600 // 15, scores.y + 1920 // 15, 1935 // 15, 375 // 15)
        x.click(*centre(scores, 5160, 120, 135, 135))  # its close box
        menu = x.wait_window(MENU)
        self.assertIsNotNone(menu, "no menu after the score screen: " + state(x))
        return pixels, menu

    def lanes_to_game_over(self, x, menu):
        """Lanes left alone lose and store 0; the notice gives the menu back 2 s later, on time."""
        x.click(*centre(menu, 600, 1680, 2295, 375))  # "< START GAME >"
        modes = x.wait_window(MODES)
        self.assertIsNotNone(modes)
        x.click(*centre(modes, 480, 1320, 4935, 375))  # "< vorlane 1 system >"
        self.assertIsNotNone(x.wait_window(LANES))
        self.assertIsNotNone(x.wait_window(NOTICE, timeout=19.6 + 5), "no game over: " + state(x))
        seen = time.monotonic()
        menu = x.wait_window(MENU, timeout=2 + 3)
        self.assertIsNotNone(menu, "no menu after the notice: " + state(x))
        self.assertLess(abs(time.monotonic() - seen - 2), SLACK, "the notice did not last 2 s")
        return menu

    def record(self, x):
        with open(os.path.join(x.progdir, "vlnscore.vrln"), "rb") as f:
            return f.read()

    def temporaries(self, x):
        return [n for n in os.listdir(x.progdir) if n.endswith(".tmp")]

    def test_a_fifo_score_file_reads_as_missing_at_once(self):
        x = XSession(BINDIR)
        try:
            place(x, "vlnscore.vrln", "fifo")
            menu = self.to_menu(x)
            self.score_screen(x, menu)
            self.assertTrue(x.running())
        finally:
            x.close()

    def test_a_store_under_a_zero_file_size_limit_or_on_a_stalled_disk_never_holds_the_game(self):
        # Under `ulimit -f 0` the store fails like a full disk: 6000 stands and the game runs on.
        # With every fsync held for seconds, the game goes on as usual; the score screen shows
        # the new 0 while the file still holds 6000, and the file gets it whole later.
        x = XSession(BINDIR)
        try:
            wrap(x, "ulimit -f 0;", "exec")
            place(x, "vlnscore.vrln", b"6000\r\n")
            menu = self.lanes_to_game_over(x, self.to_menu(x))
            self.assertTrue(x.running(), state(x))
            self.assertEqual(self.record(x), b"6000\r\n")
            self.assertEqual(self.temporaries(x), [])
            old, menu = self.score_screen(x, menu)
        finally:
            x.close()

        strace = shutil.which("strace")
        if not strace:
            self.skipTest("no strace to stall the disk")
        x = XSession(BINDIR)
        try:
            wrap(x, "exec", strace, "-f", "--seccomp-bpf", "-qq", "-o", "/dev/null", "-e", "trace=fsync",
                 "-e", "inject=fsync:delay_enter=%ds" % STALL)
            place(x, "vlnscore.vrln", b"6000\r\n")
            menu = self.lanes_to_game_over(x, self.to_menu(x))
            new, menu = self.score_screen(x, menu)
            self.assertEqual(self.record(x), b"6000\r\n", "the write was not held: the test proves nothing")
            self.assertNotEqual(new, old, "the score screen shows the old score while the new one is on its way")
            self.assertIsNotNone(x.wait_for(lambda: self.record(x) == b"0\r\n", timeout=STALL * 3),
                                 "the new score never reached the file")
            again, menu = self.score_screen(x, menu)
            self.assertEqual(again, new)
            self.assertEqual(self.temporaries(x), [])
        finally:
            x.close()


if __name__ == "__main__":
    BINDIR = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
