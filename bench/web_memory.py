"""Resident memory of the real program around the information screen's web view.

web_memory.py BINDIR

Runs the game on a private Xvfb, and reads VmRSS of the program and of all its
descendants (the engine's helper processes) from /proc: on the title menu,
with the home page open on the information screen, and after "NO!" closed it.
Shared pages count once per process, so the sum is an upper bound.
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "gui"))
from xsession import XSession  # noqa: E402

MAIN = (204, 183, 394, 250)
INFO = (153, 83, 500, 215)
INFO_GROWN = (153, 83, 500, 526)
INFOMATION = (204 + 236, 183 + 168)
OK = (153 + 180, 83 + 188)
NO = (153 + 260, 83 + 188)
HOME_COLOUR = (0x1D, 0x2B, 0x3A)
WEB_INSIDE = (153 + 16 + 10, 83 + 240 + 10)


def rss_kb(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def descendants(pid):
    children = {}
    for d in os.listdir("/proc"):
        if d.isdigit():
            try:
                with open("/proc/%s/stat" % d) as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(ppid, []).append(int(d))
            except (OSError, ValueError, IndexError):
                pass
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        for c in children.get(p, []):
            out.append(c)
            todo.append(c)
    return out


def report(label, pid):
    kids = descendants(pid)
    own = rss_kb(pid)
    each = [rss_kb(k) for k in kids]
    print("%-28s program %7.1f MB   helpers %d: %s   total %7.1f MB" % (
        label, own / 1024, len(kids), " ".join("%.1f" % (k / 1024) for k in each), (own + sum(each)) / 1024),
        flush=True)


def main(bindir):
    s = XSession(bindir)
    try:
        s.start()
        assert s.wait_window(MAIN, timeout=20), "no title menu"
        time.sleep(2)
        report("title menu", s.proc.pid)
        s.click(*INFOMATION)
        assert s.wait_window(INFO, timeout=5), "no information screen"
        s.click(*OK)
        assert s.wait_window(INFO_GROWN, timeout=5), "the window did not grow"
        assert s.wait_for(lambda: s.pixel(*WEB_INSIDE) == HOME_COLOUR, 30), "no home page"
        time.sleep(2)
        report("home page open", s.proc.pid)
        s.click(*NO)
        assert s.wait_window(MAIN, timeout=5), "NO! did not return"
        for wait in (2, 10):
            time.sleep(wait)
            report("after NO! (+%ds)" % wait, s.proc.pid)
        s.click(*INFOMATION)
        assert s.wait_window(INFO, timeout=5)
        s.click(*OK)
        assert s.wait_for(lambda: s.pixel(*WEB_INSIDE) == HOME_COLOUR, 30), "no home page the second time"
        time.sleep(2)
        report("home page open again", s.proc.pid)
        s.click(*NO)
        assert s.wait_window(MAIN, timeout=5)
        time.sleep(2)
        report("after NO! again", s.proc.pid)
    finally:
        s.close()


if __name__ == "__main__":
    main(sys.argv[1])
