"""Starts of the real program on an X server that resets whenever its last client leaves
(Xvfb without -noreset, as xvfb-run or a bare startx runs it), and that stalls now and
then as on a busy machine, so that a leaving and a new connection can reach it in the
same wake-up. Each start is ended from outside, so the next one meets a server in the
middle of its reset: none may abort or exit by itself.

Usage: test_server_reset.py BINDIR [STARTS]    (60 starts by default)
"""
import os
import signal
import random
import subprocess
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import XSession  # noqa: E402

BINDIR = None
STARTS = 60
UP = 1.0  # seconds a start is given: past the display check and Qt's connection


def stalls(pid, until):
    """Stops and continues a process in short turns until until is set."""
    while not until.is_set():
        os.kill(pid, signal.SIGSTOP)
        time.sleep(random.uniform(0.005, 0.03))
        os.kill(pid, signal.SIGCONT)
        time.sleep(random.uniform(0.002, 0.01))


class OnAServerThatResets(unittest.TestCase):
    def test_every_start_comes_up(self):
        x = XSession(BINDIR, noreset=False)
        self.addCleanup(x.close)
        program = os.path.join(x.progdir, "vorlane2")
        log = os.path.join(x.tmp, "program.log")
        done = threading.Event()
        stalling = threading.Thread(target=stalls, args=(x.xvfb.pid, done))
        stalling.start()
        self.addCleanup(lambda: (done.set(), stalling.join()))
        for n in range(STARTS):
            with open(log, "w") as out:
                p = subprocess.Popen([program], cwd=x.tmp, env=x.env, stdout=out, stderr=subprocess.STDOUT)
            try:
                code = p.wait(timeout=UP)
            except subprocess.TimeoutExpired:
                p.send_signal(signal.SIGTERM)  # the program's last client leaves: the server resets
                code = p.wait()
                # Its own way out once its handler is in, the default one before.
                if code in (0, -signal.SIGTERM):
                    continue
            with open(log) as f:
                self.fail("start %d of %d ended with %s: %s" % (n + 1, STARTS, code, f.read()[-600:]))


if __name__ == "__main__":
    BINDIR = sys.argv.pop(1)
    if len(sys.argv) > 1 and sys.argv[1].isdigit():
        STARTS = int(sys.argv.pop(1))
    unittest.main(verbosity=2)
