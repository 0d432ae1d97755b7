"""A stalled disk at the end of a session and at the score screen, on the real program under a
private Xvfb: the ways out keep the score made just before them, the score screen never waits
for its files, and two copies in PID namespaces of their own store side by side.

Usage: test_session_end.py BINDIR    (the folder holding the built vorlane2)

The stalls are strace's fault injection: every fsync, or every open of a score file, held for
seconds.
"""
import concurrent.futures
import os
import shutil
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_files import MENU, MODES, LANES, NOTICE, SCORES, centre, state  # noqa: E402
from xsession import XSession, wait_for  # noqa: E402

BINDIR = None
SLACK = 0.5
OPENS_WITHIN = 1.0  # the score screen, while its files hang
FSYNC_STALL = 7  # seconds every fsync is held
OPEN_STALL = 8   # seconds every open of a score file is held
STRACE = shutil.which("strace")
NOT_STORED = "was not stored"


def traced(x, *inject, args=(), before=""):
    """The program started through strace with the injections, `before` run first in its shell."""
    real = os.path.join(x.progdir, "vorlane2.real")
    if not os.path.exists(real):
        os.rename(os.path.join(x.progdir, "vorlane2"), real)
    words = [STRACE, "-f", "-qq", "-o", "/dev/null"] + list(inject) + [real] + list(args)
    return "%sexec %s" % (before, " ".join("'%s'" % w for w in words))


def start(x, line, log):
    """Starts a shell line as the program; its output goes to log."""
    x.log = open(os.path.join(x.tmp, log), "w")
    return subprocess.Popen(["/bin/sh", "-c", line], cwd=x.tmp, env=x.env, stdout=x.log, stderr=subprocess.STDOUT,
                            start_new_session=True)


def program_pid(x):
    """The game's own process id (strace's child)."""
    def find():
        for pid in os.listdir("/proc"):
            try:
                # Links only: opening another program's file could wait on a folder that hangs
                # (the hung-folder suite may run beside this one).
                if os.readlink("/proc/%s/exe" % pid).endswith("/vorlane2.real") and \
                        os.readlink("/proc/%s/cwd" % pid) == x.tmp:
                    return int(pid)
            except (OSError, ValueError):
                pass
        return None
    # Under strace, beside three other copies and other suites, a start may take its time.
    return wait_for(find, 30)


def alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().split(")")[-1].split()[0] != "Z"
    except OSError:
        return False


def shifted(geometry, dx):
    return (geometry[0] + dx,) + tuple(geometry[1:])


def to_game_over(x, dx=0):
    """From the start to the lanes' game over, where the lanes score (0) is stored."""
    menu = x.wait_window(shifted(MENU, dx), timeout=20)
    if not menu:
        return None
    x.click(*centre(menu, 600, 1680, 2295, 375))  # "< START GAME >"
    modes = x.wait_window(shifted(MODES, dx))
    x.click(*centre(modes, 480, 1320, 4935, 375))  # "< vorlane 1 system >"
    x.wait_window(shifted(LANES, dx))
    return x.wait_window(shifted(NOTICE, dx), timeout=19.6 + 8)


def record(x):
    with open(os.path.join(x.progdir, "vlnscore.vrln"), "rb") as f:
        return f.read()


def temporaries(x):
    return sorted(n for n in os.listdir(x.progdir) if n.endswith(".tmp"))


def output(x):
    x.log.flush()
    with open(x.log.name, errors="replace") as f:
        return f.read()


class WaysOut(unittest.TestCase):
    def way_out(self, how):
        """A lanes score stored with every fsync held, then the session ended one way; what was
        seen: windows right after, the file then and after the program's end, and its output."""
        x = XSession(BINDIR)
        seen = {"how": how}
        try:
            with open(os.path.join(x.progdir, "vlnscore.vrln"), "wb") as f:
                f.write(b"6000\r\n")
            x.proc = start(x, traced(x, "-e", "trace=fsync", "-e", "inject=fsync:delay_enter=%ds" % FSYNC_STALL),
                           "program.log")
            pid = program_pid(x)
            if not to_game_over(x):
                seen["failed"] = "no game over: " + state(x)
                return seen
            stored = time.monotonic()
            if how == "close box":
                menu = x.wait_window(MENU, timeout=2 + 3)  # the notice gives the menu back
                x.click(*centre(menu, 5640, 120, 135, 135))
            elif how == "X server killed":
                x.xvfb.kill()
            else:
                os.kill(pid, {"SIGTERM": signal.SIGTERM, "SIGHUP": signal.SIGHUP}[how])
            if how != "X server killed":
                seen["windows after"] = wait_for(lambda: not x.windows(), 1) is not None
            seen["file then"] = record(x)
            seen["running then"] = alive(pid)
            seen["ended"] = wait_for(lambda: not alive(pid), FSYNC_STALL * 3) is not None
            seen["after"] = time.monotonic() - stored
            seen["file after"] = record(x)
            seen["temporaries"] = temporaries(x)
            seen["output"] = output(x)
        finally:
            x.close()
        return seen

    def test_each_way_out_keeps_the_score_made_just_before_it(self):
        # The store is held 7 s; the session ends 2 s in (close box) or at once. The windows go
        # at once, the program stays until the store is on the disk, and says nothing of a loss.
        if not STRACE:
            self.skipTest("no strace to stall the disk")
        ways = ["close box", "SIGTERM", "SIGHUP", "X server killed"]
        with concurrent.futures.ThreadPoolExecutor(len(ways)) as pool:
            results = list(pool.map(self.way_out, ways))
        for seen in results:
            with self.subTest(seen["how"]):
                self.assertNotIn("failed", seen, seen.get("failed"))
                if "windows after" in seen:
                    self.assertTrue(seen["windows after"], "windows stayed after the end")
                self.assertEqual(seen["file then"], b"6000\r\n", "the write was not held: the test proves nothing")
                self.assertTrue(seen["running then"], "the program did not wait for its store")
                self.assertTrue(seen["ended"], "the program never ended")
                self.assertEqual(seen["file after"], b"0\r\n", seen["output"])
                self.assertEqual(seen["temporaries"], [])
                self.assertNotIn(NOT_STORED, seen["output"])
                if seen["how"] == "X server killed":
                    self.assertIn("X11 connection broke", seen["output"])


class ScoreScreen(unittest.TestCase):
    def test_the_score_screen_opens_at_once_while_its_files_hang_and_stays_usable(self):
        # Every open of a score file is held 8 s: the screen comes at once with "0", can be
        # closed and opened again while the reads hang, and shows 6000 when they answer.
        if not STRACE:
            self.skipTest("no strace to stall the disk")
        x = XSession(BINDIR)
        try:
            for name, data in (("vlnscore.vrln", b"6000\r\n"), ("hitscore.vrln", b"7500\r\n")):
                with open(os.path.join(x.progdir, name), "wb") as f:
                    f.write(data)
            files = ["-P", os.path.join(x.progdir, "vlnscore.vrln"), "-P", os.path.join(x.progdir, "hitscore.vrln")]
            x.proc = start(x, traced(x, "-e", "trace=openat", "-e", "inject=openat:delay_enter=%ds" % OPEN_STALL,
                                     *files), "program.log")
            menu = x.wait_window(MENU, timeout=20)
            self.assertIsNotNone(menu, "no title menu: " + state(x))

            def open_scores():
                x.click(*centre(menu, 3120, 2760, 2295, 375))  # "< YOUR SCORE >"
                clicked = time.monotonic()
                scores = x.wait_window(SCORES)
                self.assertIsNotNone(scores, "no score screen: " + state(x))
                self.assertLess(time.monotonic() - clicked, OPENS_WITHIN, "the score screen waited for its files")
                return scores

            def lanes_score(scores):
                return x.grab(scores.x + 600 // 15, scores.y + 1920 // 15, 1935 // 15, 375 // 15)

            opened = time.monotonic()
            scores = open_scores()
            time.sleep(0.3)
            zero = lanes_score(scores)
            x.click(*centre(scores, 5160, 120, 135, 135))  # its close box, while the reads hang
            self.assertIsNotNone(x.wait_gone(scores, timeout=SLACK), "the score screen did not close")
            menu = x.wait_window(MENU)
            self.assertIsNotNone(menu)
            scores = open_scores()
            self.assertEqual(lanes_score(scores), zero, "a value came before the file answered")
            self.assertLess(time.monotonic() - opened, OPEN_STALL - 2, "too slow to see the hang")
            got = x.wait_for(lambda: lanes_score(scores) != zero, OPEN_STALL + 5)
            self.assertIsNotNone(got, "the score never came")
            self.assertGreater(time.monotonic() - opened, OPEN_STALL - 1, "the open was not held")
            self.assertTrue(x.running())
        finally:
            x.close()


class PidNamespaces(unittest.TestCase):
    def test_two_copies_in_pid_namespaces_of_their_own_store_side_by_side(self):
        # Both copies share one program folder and store the lanes score with fsync held
        # (3 s and 6 s): the first to finish must not take the other's temporary file away.
        if not STRACE or os.geteuid() != 0 or not shutil.which("unshare"):
            self.skipTest("needs root, unshare and strace")
        x = XSession(BINDIR, size="1600x600")
        procs = []
        try:
            unshare = "unshare --pid --fork --mount-proc /bin/sh -c \"%s\""
            copies = []
            # The second copy's process id is one no process or thread of the first has.
            for dx, stall, before in ((0, 3, ""), (800, 6, "echo 500 >/proc/sys/kernel/ns_last_pid; ")):
                line = traced(x, "-e", "trace=fsync", "-e", "inject=fsync:delay_enter=%ds" % stall,
                              args=("--origin", "%d,0" % dx), before=before)
                log = os.path.join(x.tmp, "copy%d.log" % dx)
                with open(log, "w") as f:
                    procs.append(subprocess.Popen(["/bin/sh", "-c", unshare % line.replace('"', '\\"')], cwd=x.tmp,
                                                  env=x.env, stdout=f, stderr=subprocess.STDOUT,
                                                  start_new_session=True))
                copies.append((dx, log))
            # Both lanes started close together, so both stores are held at the same time.
            menus = [x.wait_window(shifted(MENU, dx), timeout=20) for dx, _ in copies]
            self.assertTrue(all(menus), "no title menus: %s" % x.windows())
            for (dx, _), menu in zip(copies, menus):
                x.click(*centre(menu, 600, 1680, 2295, 375))
                modes = x.wait_window(shifted(MODES, dx))
                x.click(*centre(modes, 480, 1320, 4935, 375))
            for dx, _ in copies:
                self.assertIsNotNone(x.wait_window(shifted(NOTICE, dx), timeout=19.6 + 8), "no game over")
            seen_both = x.wait_for(lambda: len(temporaries(x)) == 2, 3)
            self.assertIsNotNone(seen_both, "the two stores were not held together: %s" % temporaries(x))
            time.sleep(6 + 2)  # both fsyncs over: each store renamed its file, or failed
            self.assertEqual(temporaries(x), [])
            self.assertEqual(record(x), b"0\r\n")
            for dx, log in copies:
                with open(log, errors="replace") as f:
                    self.assertNotIn(NOT_STORED, f.read())
        finally:
            for p in procs:
                if p.poll() is None:
                    os.killpg(p.pid, signal.SIGKILL)
                    p.wait()
            x.close()


if __name__ == "__main__":
    BINDIR = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
