"""Bad files beside the real program under a private Xvfb: broken background pictures,
and a read-only program folder.

Usage: test_reliability.py BINDIR    (the folder holding the built vorlane2)

The read-only folder is a read-only bind mount in a mount namespace of this test's own
(as root a plain chmod stops nothing); where that is not permitted the test is skipped.
"""
import ctypes
import os
import struct
import subprocess
import sys
import time
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import XSession  # noqa: E402

BINDIR = None

# Window geometries in pixels: twips / 15.
LOGO = (238, 233, 396, 117)
MENU = (204, 183, 394, 250)
MODES = (204, 167, 383, 196)
LEVELS = (187, 133, 423, 317)
SPRINT = (323, 183, 220, 271)
SCORES = (204, 217, 361, 169)
FACE = (0xF0, 0xF0, 0xF0)
BLACK = (0, 0, 0)


def centre(window, left, top, width, height):
    """Desktop point at the middle of a control given in twips inside a window."""
    return (window.x + (left + width // 2) // 15, window.y + (top + height // 2) // 15)


def private_mounts():
    """Gives this process (and what it starts) mounts of its own; False where not permitted."""
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.unshare(0x00020000) != 0:  # CLONE_NEWNS
        return False
    return subprocess.run(["mount", "--make-rprivate", "/"], capture_output=True).returncode == 0


def state(x):
    """What the program was doing, for a failure message."""
    try:
        with open(os.path.join(x.tmp, "program.log")) as f:
            log = f.read()[-800:]
    except OSError:
        log = ""
    return "windows %s, exit %s, log: %s" % (x.windows(), x.wait_exit(0), log)


def rss_mb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    return 0.0


def huge_jpeg(real, side=60000):
    """The real picture with its frame header claiming side x side pixels."""
    data = bytearray(real)
    i = 2
    while i + 9 < len(data):
        if data[i] != 0xFF:
            raise ValueError("not a marker at %d" % i)
        marker = data[i + 1]
        length = struct.unpack(">H", data[i + 2:i + 4])[0]
        if marker in (0xC0, 0xC1, 0xC2):
            data[i + 5:i + 9] = struct.pack(">HH", side, side)
            return bytes(data)
        i += 2 + length
    raise ValueError("no frame header")


def huge_png():
    """A PNG header claiming 60000 x 60000 true-colour pixels, and no pixels."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    ihdr = struct.pack(">IIBBBBB", 60000, 60000, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IEND", b"")


class BadPictures(unittest.TestCase):
    # Each case breaks both background pictures the same way. The program starts, the title
    # menu, the mode select and the level map open with their back colour where the picture
    # would be, and the resident memory stays that of a normal run (printed, for the record).
    # A picture cut in the middle of its pixels shows what decodes and the back colour below
    # (test_files.py looks at both sides of the cut); here only that the game runs on.
    def cases(self, real_fback, real_spcity):
        yield "missing", None, None, True
        yield "empty", b"", b"", True
        yield "truncated in the header", real_fback[:200], real_spcity[:200], True
        yield "not a picture", b"score 7500\r\n" * 40, b"\x00\x01garbage" * 100, True
        yield "huge jpeg header", huge_jpeg(real_fback), huge_jpeg(real_spcity), True
        yield "huge png header", huge_png(), huge_png(), True
        # 6000 x 6000 at 4 bytes a pixel would be 137 MB; only the part a screen shows is
        # decoded, and the pixels the header promises but the data lacks show the back colour.
        yield "137 MB jpeg header", huge_jpeg(real_fback, 6000), huge_jpeg(real_spcity, 6000), True
        yield "cut in the pixels", real_fback[:len(real_fback) // 3], real_spcity[:len(real_spcity) // 3], False

    def visit(self, x):
        """Logo, title menu, mode select, level map; the colour at a bare spot of each, and the memory."""
        x.start()
        self.assertIsNotNone(x.wait_window(LOGO, timeout=15), "no logo: " + state(x))
        menu = x.wait_window(MENU, timeout=6)
        self.assertIsNotNone(menu, "no title menu: " + state(x))
        time.sleep(0.3)
        seen = {"main": x.pixel(menu.x + 7, menu.y + 200)}
        x.click(*centre(menu, 600, 1680, 2295, 375))  # "< START GAME >"
        modes = x.wait_window(MODES)
        self.assertIsNotNone(modes, "no mode select: %s" % x.windows())
        time.sleep(0.3)
        seen["gemenu"] = x.pixel(modes.x + 13, modes.y + 180)
        x.click(*centre(modes, 1200, 600, 3735, 375))  # "< VOV EVEVEV Lite >"
        levels = x.wait_window(LEVELS)
        self.assertIsNotNone(levels, "no level map: %s" % x.windows())
        time.sleep(0.3)
        seen["rpmap"] = x.pixel(levels.x + 13, levels.y + 266)
        self.assertTrue(x.running())
        return seen, rss_mb(x.proc.pid)

    def test_broken_background_pictures_leave_the_back_colour(self):
        with open(os.path.join(BINDIR, "fback.jpg"), "rb") as f:
            real_fback = f.read()
        with open(os.path.join(BINDIR, "spcity.jpg"), "rb") as f:
            real_spcity = f.read()

        # The good pictures first: the spots looked at are covered by them.
        x = XSession(BINDIR)
        try:
            good, good_rss = self.visit(x)
        finally:
            x.close()
        self.assertNotEqual(good["main"], FACE, "the spot on main shows no picture even with a good one")
        self.assertNotEqual(good["rpmap"], BLACK, "the spot on the level map shows no picture even with a good one")
        print("good pictures: VmRSS %.1f MB" % good_rss)

        for what, fback, spcity, back_colour in self.cases(real_fback, real_spcity):
            with self.subTest(what):
                x = XSession(BINDIR)
                try:
                    for name, data in (("fback.jpg", fback), ("spcity.jpg", spcity)):
                        path = os.path.join(x.progdir, name)
                        os.remove(path)
                        if data is not None:
                            with open(path, "wb") as f:
                                f.write(data)
                    seen, rss = self.visit(x)
                    print("%s: VmRSS %.1f MB" % (what, rss))
                    if back_colour:
                        self.assertEqual(seen, {"main": FACE, "gemenu": FACE, "rpmap": BLACK})
                finally:
                    x.close()


class ReadOnlyProgramFolder(unittest.TestCase):
    # The program's folder cannot be written: a sprint's score goes to the player's data
    # folder, and the score screen shows it there.
    def setUp(self):
        if not PRIVATE_MOUNTS:
            self.skipTest("mounting is not permitted here")
        self.x = XSession(BINDIR)
        self.data = os.path.join(self.x.tmp, "data")
        self.x.env["XDG_DATA_HOME"] = self.data
        os.makedirs(os.path.join(self.data, "vorlane2"))
        with open(os.path.join(self.data, "vorlane2", "hitscore.vrln"), "wb") as f:
            # An older score, so a change on the score screen can be seen: one no sprint makes
            # (strokes score 50 each; a run that made 6000 looked like nothing stored).
            f.write(b"6025\r\n")
        d = self.x.progdir
        subprocess.run(["mount", "--bind", d, d], check=True)
        subprocess.run(["mount", "-o", "remount,bind,ro", d], check=True)
        self.assertFalse(os.access(d, os.W_OK))

    def tearDown(self):
        if self.x.running():
            self.x.proc.terminate()
            self.x.wait_exit(5)
        subprocess.run(["umount", self.x.progdir])
        self.x.close()

    def scores_shown(self, menu):
        """Opens the score screen; returns a picture of its sprint score and the window back to the menu."""
        x = self.x
        x.click(*centre(menu, 3120, 2760, 2295, 375))  # "< YOUR SCORE >"
        scores = x.wait_window(SCORES)
        self.assertIsNotNone(scores, "no score screen: %s" % x.windows())
        time.sleep(0.3)
        shot = os.path.join(x.tmp, "hitscr-%f.png" % time.monotonic())
        subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (
            2055 // 15, 375 // 15, scores.x + 3120 // 15, scores.y + 1920 // 15), "-depth", "8", "rgb:" + shot],
            env=x.env, check=True, timeout=10)
        with open(shot, "rb") as f:
            pixels = f.read()
        x.click(*centre(scores, 5160, 120, 135, 135))  # its close box
        menu = x.wait_window(MENU)
        self.assertIsNotNone(menu, "the score screen did not return to the menu: %s" % x.windows())
        return pixels, menu

    def test_the_score_goes_to_the_data_folder_and_shows(self):
        x = self.x
        x.start()
        menu = x.wait_window(MENU, timeout=15)
        self.assertIsNotNone(menu, "no title menu: " + state(x))
        before, menu = self.scores_shown(menu)

        x.click(*centre(menu, 600, 1680, 2295, 375))  # "< START GAME >"
        modes = x.wait_window(MODES)
        self.assertIsNotNone(modes, "no mode select: %s" % x.windows())
        x.click(*centre(modes, 1320, 2160, 3375, 375))  # "< ZEVORUVI TYPE >"
        self.assertIsNotNone(x.wait_window(SPRINT), "no sprint: %s" % x.windows())
        # Every letter once a second: the one on show is always among them.
        end = time.monotonic() + 61
        while time.monotonic() < end:
            x.key(*"abcdefghijklmnopqrstuvwxyz")
            time.sleep(0.7)
        stored = os.path.join(self.data, "vorlane2", "hitscore.vrln")
        # Back on the menu 3 s after the end, or on the credits for 150 strokes or more.
        after_run = x.wait_for(lambda: [w.geometry for w in x.windows()] in ([MENU],) or
                               any(w.x == 68 and w.y == 17 for w in x.windows()), 8)
        self.assertTrue(after_run, "neither the menu nor the credits after the sprint: %s" % x.windows())
        self.assertTrue(x.running())
        with open(stored, "rb") as f:
            record = f.read()
        self.assertRegex(record, rb"^[1-9][0-9]*\r\n$")
        self.assertNotEqual(record, b"6025\r\n")
        self.assertFalse(os.path.exists(os.path.join(x.progdir, "hitscore.vrln")))
        print("stored in the data folder: %r" % record)

        menu = x.wait_window(MENU, timeout=1)
        if menu is None:  # the credits came: end them and start again
            credits = next(w for w in x.windows() if w.x == 68)
            x.wait_for(lambda: any(w.h > 500 for w in x.windows()), 20)
            x.click(credits.x + (5040 + 1095 // 2) // 15, credits.y + (7800 + 495 // 2) // 15)  # "END"
            self.assertIsNotNone(x.wait_exit(5))
            x.start()
            menu = x.wait_window(MENU, timeout=15)
            self.assertIsNotNone(menu)
        after, menu = self.scores_shown(menu)
        self.assertNotEqual(before, after, "the score screen shows the same as before the sprint")


if __name__ == "__main__":
    BINDIR = os.path.abspath(sys.argv.pop(1))
    PRIVATE_MOUNTS = private_mounts()
    unittest.main(verbosity=2)
