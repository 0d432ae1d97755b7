"""The program's own folder on a real file system that hangs, as a slow network home or a dying
USB stick does: the real program under a private Xvfb never waits for it, at start-up, at the
score screen, at a game's end or at any way out, and every way out ends within its bound with
an honest status and line.

Usage: test_hung_folder.py BINDIR STALLFS    (the folder holding the built vorlane2, and the
                                              built vl_stallfs)

The folder is a FUSE passthrough (vl_stallfs) over a copy of the program: told to hang, every
operation in it waits (reads of files already open go on, so the program keeps its own code)
until it is told to go on. VL_TEST_DISPLAYS ("280-284") keeps the suite's X servers to those
display numbers.
"""
import concurrent.futures
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_files import LOGO, MENU, MODES, LANES, NOTICE, SCORES, centre, state  # noqa: E402
import xsession  # noqa: E402
from xsession import XSession, wait_for  # noqa: E402

BINDIR = None
STALLFS = None
SLACK = 0.5
BOUND = 30  # how long an end waits for a store, at most
ENDS_WITHIN = 2  # an end with nothing to store, whatever hangs

FUSERMOUNT = shutil.which("fusermount3")


def fuse_works():
    """Whether this machine lets the stalling file system mount (a container may not)."""
    if not FUSERMOUNT or not os.path.exists("/dev/fuse"):
        return False
    tmp = tempfile.mkdtemp(prefix="vorlane2-fuse-")
    try:
        mount = os.path.join(tmp, "mount")
        os.mkdir(mount)
        fs = subprocess.Popen([STALLFS, tmp, mount, os.path.join(tmp, "control"), "-f"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        mounted = wait_for(lambda: os.path.ismount(mount) or fs.poll() is not None, 10) and os.path.ismount(mount)
        subprocess.run([FUSERMOUNT, "-u", mount], capture_output=True)
        xsession.stop(fs)
        return bool(mounted)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def displays():
    """The display numbers the suite may use; None: any free one."""
    span = os.environ.get("VL_TEST_DISPLAYS", "")
    if "-" not in span:
        return None
    first, last = (int(n) for n in span.split("-"))
    return list(range(first, last + 1))


class Session(XSession):
    """A private X session whose program folder is on the stalling file system."""
    taken = set()
    taking = threading.Lock()

    def __init__(self):
        super().__init__(BINDIR)
        self.real = os.path.join(self.tmp, "real")
        os.rename(self.progdir, self.real)
        os.mkdir(self.progdir)
        self.control = os.path.join(self.tmp, "control")
        self.fs_log = open(os.path.join(self.tmp, "stallfs.log"), "w")
        self.fs = subprocess.Popen([STALLFS, self.real, self.progdir, self.control, "-f"], stdout=self.fs_log,
                                   stderr=subprocess.STDOUT)
        if not wait_for(lambda: os.path.ismount(self.progdir), 10):
            raise RuntimeError("the stalling file system did not mount")
        # The player's data folder stays the test's own; the scores go beside the program.
        self.env["XDG_DATA_HOME"] = os.path.join(self.tmp, "data")

    def _start_xvfb(self):
        numbers = displays()
        if numbers is None:
            return super()._start_xvfb()
        for number in numbers:
            with Session.taking:
                if number in Session.taken or os.path.exists("/tmp/.X%d-lock" % number):
                    continue
                Session.taken.add(number)
            self.number = number
            display = self._spawn_xvfb(number)
            if display:
                return display
            self.xvfb.wait()
        raise RuntimeError("no free display among %s" % numbers)

    def say(self, line):
        """Tells the file system a command and returns once it holds."""
        with open(self.control, "w") as f:
            f.write(line + "\n")
        told = os.path.join(self.control + ".state")

        def holds():
            try:
                with open(told) as f:
                    return f.read() == line + "\n"
            except OSError:
                return False
        if not wait_for(holds, 5):
            raise RuntimeError("the file system did not take " + line)

    def place(self, name, data):
        with open(os.path.join(self.real, name), "wb") as f:
            f.write(data)

    def record(self, name="vlnscore.vrln"):
        """The file as it is behind the hang."""
        with open(os.path.join(self.real, name), "rb") as f:
            return f.read()

    def temporaries(self):
        return sorted(n for n in os.listdir(self.real) if n.endswith(".tmp"))

    def output(self):
        self.log.flush()
        with open(self.log.name, errors="replace") as f:
            return f.read()

    def close(self):
        try:
            if self.fs.poll() is None:
                self.say("go")
        except (OSError, RuntimeError):
            pass
        xsession.stop(self.proc)
        self.proc = None
        subprocess.run([FUSERMOUNT, "-u", self.progdir], capture_output=True)
        xsession.stop(self.fs)
        self.fs_log.close()
        super().close()
        with Session.taking:
            Session.taken.discard(getattr(self, "number", None))


def to_menu(x, hang_at_logo=False):
    x.start()
    if hang_at_logo:
        if not x.wait_window(LOGO, timeout=15):
            return None
        x.say("hang")
    return x.wait_window(MENU, timeout=15)


def to_game_over(x, menu):
    """From the title menu to the lanes' game over, where the lanes score (0) is stored."""
    x.click(*centre(menu, 600, 1680, 2295, 375))  # "< START GAME >"
    modes = x.wait_window(MODES)
    if not modes:
        return None
    x.click(*centre(modes, 480, 1320, 4935, 375))  # "< vorlane 1 system >"
    if not x.wait_window(LANES):
        return None
    return x.wait_window(NOTICE, timeout=19.6 + 8)


def way_out(x, how, window):
    """Ends the session one way; `window` is the top one, for the close box and xkill."""
    if how == "close box":
        x.click(*centre(window, 5640, 120, 135, 135))  # the title menu's
    elif how == "X server killed":
        x.xvfb.kill()
    elif how == "xkill":
        x._run("xkill", "-id", window.id)
    else:
        os.kill(x.proc.pid, getattr(signal, how))


# What each way out leaves as the program's status: a signal ends it by that signal; the X
# server's end is a failure; the close box is not, unless a score was given up.
STATUS = {"close box": 0, "SIGTERM": -signal.SIGTERM, "SIGINT": -signal.SIGINT, "SIGHUP": -signal.SIGHUP,
          "X server killed": 1, "xkill": 1}
WAYS = list(STATUS)


def in_parallel(work, cases):
    numbers = displays()
    with concurrent.futures.ThreadPoolExecutor(len(numbers) if numbers else len(cases)) as pool:
        return list(pool.map(work, cases))


def ends(x, seen, within):
    """Waits for the program's end; notes how long it took from now and its status."""
    start = time.monotonic()
    seen["status"] = x.wait_exit(within)
    seen["after"] = time.monotonic() - start


class HungFolder(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.fuse = fuse_works()

    def setUp(self):
        if not self.fuse:
            self.skipTest("no FUSE here")

    def test_hung_from_start_up_every_way_out_ends_at_once_as_its_convention_says(self):
        # The folder hangs as the logo shows: the pictures, the leftover sweep and the folder
        # rule all wait for it. The menu still comes, and with no store to wait for, each way
        # out ends the program at once: a signal by that signal.
        def run(how):
            seen = {"how": how}
            x = Session()
            try:
                menu = to_menu(x, hang_at_logo=True)
                if not menu:
                    seen["failed"] = "no title menu: " + state(x)
                    return seen
                way_out(x, how, menu)
                ends(x, seen, ENDS_WITHIN + 5)
                seen["output"] = x.output()
            finally:
                x.close()
            return seen

        for seen in in_parallel(run, WAYS):
            with self.subTest(seen["how"]):
                self.assertNotIn("failed", seen, seen.get("failed"))
                self.assertEqual(seen["status"], STATUS[seen["how"]], seen["output"])
                self.assertLess(seen["after"], ENDS_WITHIN, seen["output"])
                self.assertNotIn("stored", seen["output"])

    def test_a_score_held_by_the_hung_folder_is_given_up_at_the_bound_with_a_line(self):
        # The folder hangs at the title menu; a lanes game ends as usual (its notice comes and
        # gives the menu back) while its store waits. Each way out then hides the windows at
        # once, waits the bound for the store, says it was not stored, and ends with a failure
        # (a signal: by that signal). The old score stays, with no temporary file.
        # With only the rename held, the store was already with the disk: the line says it
        # may not have been stored, and the next start clears the temporary file it left.
        def run(case):
            how, hang = case
            seen = {"how": how, "hang": hang}
            x = Session()
            try:
                x.place("vlnscore.vrln", b"6000\r\n")
                menu = to_menu(x)
                if not menu:
                    seen["failed"] = "no title menu: " + state(x)
                    return seen
                x.say(hang)
                if not to_game_over(x, menu):
                    seen["failed"] = "no game over: " + state(x)
                    return seen
                menu = x.wait_window(MENU, timeout=2 + 3)
                if not menu:
                    seen["failed"] = "no menu after the notice: " + state(x)
                    return seen
                way_out(x, how, menu)
                out = time.monotonic()
                if how != "X server killed":
                    seen["windows gone"] = wait_for(lambda: not x.windows(), 1) is not None
                seen["running then"] = x.running()
                ends(x, seen, BOUND + 10)
                seen["after"] = time.monotonic() - out
                seen["output"] = x.output()
                x.say("go")
                time.sleep(0.5)
                seen["record after"] = x.record()
                seen["progdir"] = x.progdir
                if hang != "hang":
                    seen["left"] = x.temporaries()
                    x.log.close()
                    x.start()
                    x.wait_for(lambda: not x.temporaries(), 10)
                seen["temporaries"] = x.temporaries()
            finally:
                x.close()
            return seen

        for seen in in_parallel(run, [(how, "hang") for how in WAYS] + [("SIGTERM", "hang rename")]):
            with self.subTest(seen["how"] + ", " + seen["hang"]):
                self.assertNotIn("failed", seen, seen.get("failed"))
                self.assertTrue(seen.get("windows gone", True), "windows stayed after the end")
                self.assertTrue(seen["running then"], "the program did not wait for its store")
                self.assertEqual(seen["status"], STATUS[seen["how"]] or 1, seen["output"])
                self.assertGreater(seen["after"], BOUND - SLACK, seen["output"])
                self.assertLess(seen["after"], BOUND + 3, seen["output"])
                self.assertIn("vorlane2: the score 0 %s stored in %s/vlnscore.vrln: the disk did not answer "
                              "for %d s\n" % ("was not" if seen["hang"] == "hang" else "may not have been",
                                               seen["progdir"], BOUND), seen["output"])
                self.assertEqual(seen["record after"], b"6000\r\n")  # a rename cut short by the end
                if "left" in seen:
                    self.assertEqual(len(seen["left"]), 1, "the test proves nothing: no temporary file was left")
                self.assertEqual(seen["temporaries"], [])

    def test_a_folder_that_fails_keeps_the_old_score_and_says_why(self):
        # Every change in the folder fails (full, broken, read-only) as a game ends: the old
        # score stays whole with no temporary file, one line says why, and the game goes on.
        reasons = {"ENOSPC": "No space left on device", "EIO": "Input/output error",
                   "EROFS": "Read-only file system"}

        def run(error):
            seen = {"error": error}
            x = Session()
            try:
                x.place("vlnscore.vrln", b"6000\r\n")
                menu = to_menu(x)
                if not menu:
                    seen["failed"] = "no title menu: " + state(x)
                    return seen
                x.say("fail " + error)
                if not to_game_over(x, menu) or not x.wait_window(MENU, timeout=2 + 3):
                    seen["failed"] = "no game over and menu: " + state(x)
                    return seen
                seen["running"] = x.running()
                seen["record"] = x.record()
                seen["temporaries"] = x.temporaries()
                seen["output"] = x.output()
                seen["progdir"] = x.progdir
            finally:
                x.close()
            return seen

        for seen in in_parallel(run, list(reasons)):
            with self.subTest(seen["error"]):
                self.assertNotIn("failed", seen, seen.get("failed"))
                self.assertTrue(seen["running"])
                self.assertEqual(seen["record"], b"6000\r\n")
                self.assertEqual(seen["temporaries"], [])
                self.assertEqual(seen["output"].count("vorlane2: the score was not stored in %s/vlnscore.vrln: %s\n"
                                                      % (seen["progdir"], reasons[seen["error"]])), 1, seen["output"])

    def test_the_score_screen_shows_a_score_on_its_way_as_no_number_and_never_waits(self):
        # Both files hold 0. With the folder hung the screen comes at once, without a number
        # (not the "0" a read would show), closes and opens again; once the folder answers the
        # read 0 shows. After a game's end while hung the new score shows at once, and reaches
        # the file once the folder goes on.
        x = Session()
        try:
            x.place("vlnscore.vrln", b"0\r\n")
            x.place("hitscore.vrln", b"0\r\n")
            menu = to_menu(x)
            self.assertIsNotNone(menu, "no title menu: " + state(x))
            x.say("hang")

            def open_scores():
                x.click(*centre(menu, 3120, 2760, 2295, 375))  # "< YOUR SCORE >"
                clicked = time.monotonic()
                scores = x.wait_window(SCORES)
                self.assertIsNotNone(scores, "no score screen: " + state(x))
                self.assertLess(time.monotonic() - clicked, SLACK + 0.5, "the score screen waited for its files")
                time.sleep(0.3)
                return scores

            def lanes_score(scores):
                return x.grab(scores.x + 600 // 15, scores.y + 1920 // 15, 1935 // 15, 375 // 15)

            scores = open_scores()
            pending = lanes_score(scores)
            x.click(*centre(scores, 5160, 120, 135, 135))  # its close box, while the reads hang
            self.assertIsNotNone(x.wait_gone(scores, timeout=SLACK), "the score screen did not close")
            menu = x.wait_window(MENU)
            self.assertIsNotNone(menu)
            scores = open_scores()
            self.assertEqual(lanes_score(scores), pending)
            time.sleep(1)
            self.assertEqual(lanes_score(scores), pending, "a score showed while the folder hung")
            x.say("go")
            read = x.wait_for(lambda: lanes_score(scores) != pending and lanes_score(scores), 5)
            self.assertIsNotNone(read, "the read 0 looks like a score on its way")
            x.click(*centre(scores, 5160, 120, 135, 135))
            menu = x.wait_window(MENU)

            x.place("vlnscore.vrln", b"6000\r\n")
            x.say("hang")
            menu = x.wait_window(MENU, timeout=2 + 3) if to_game_over(x, menu) else None
            self.assertIsNotNone(menu, "no game over and menu while the folder hung: " + state(x))
            scores = open_scores()
            self.assertEqual(lanes_score(scores), read, "the score on its way is not the one shown")
            self.assertEqual(x.record(), b"6000\r\n")
            x.say("go")
            self.assertIsNotNone(x.wait_for(lambda: x.record() == b"0\r\n", 5), "the store never reached the file")
            self.assertEqual(x.temporaries(), [])
            self.assertTrue(x.running())
        finally:
            x.close()


    def test_the_information_screen_and_its_web_part_open_and_close_while_the_folder_hangs(self):
        # The web part's helper lives beside the program, in the hung folder: its start waits
        # there, never the game. The screen opens, grows and closes at once, and the menu works.
        info, grown = (153, 83, 500, 215), (153, 83, 500, 526)
        x = Session()
        try:
            menu = to_menu(x)
            self.assertIsNotNone(menu, "no title menu: " + state(x))
            x.say("hang")
            steps = [("< INFOMATION >", (204 + 236, 183 + 168), info),
                     ("OK!", (153 + 180, 83 + 188), grown),
                     ("its close box", (153 + (7200 + 67) // 15, 83 + (120 + 67) // 15), MENU)]
            for what, spot, then in steps:
                x.click(*spot)
                clicked = time.monotonic()
                shown = x.wait_window(then, timeout=5)
                self.assertIsNotNone(shown, "nothing after %s: %s" % (what, state(x)))
                self.assertLess(time.monotonic() - clicked, SLACK + 0.5, "%s waited for the folder" % what)
            x.say("go")
            x.click(*centre(shown, 600, 1680, 2295, 375))  # "< START GAME >"
            self.assertIsNotNone(x.wait_window(MODES), "the menu does not answer after the folder went on: " + state(x))
            self.assertTrue(x.running())
        finally:
            x.close()

if __name__ == "__main__":
    BINDIR = os.path.abspath(sys.argv.pop(1))
    STALLFS = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
