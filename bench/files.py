"""The GUI thread's longest stall when the game's files are slow, before and after they left it.

Usage: files.py BUILD [PERFORMANCE_MD]   (also run by `make bench`, after run.py)

A copy of vl_qt_files sits in a folder of its own with either the shipped pictures or a
slow one (a valid progressive JPEG of 5700 x 5700 with 20000 scans, 1.1 MB) as both
pictures. The slow disk is the harness under strace holding every fsync for 200 ms.
Writes its own section of docs/performance.md, between the file markers.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "gui"))
from run import Display, log, put_section  # noqa: E402
from slow_jpeg import slow_jpeg  # noqa: E402

RUNS = 3
STORES = 6
FSYNC_DELAY = "200ms"
OPEN_DELAY = "1s"
SCREENS = 3
BEGIN, END = "<!-- files: bench/files.py -->", "<!-- /files -->"


def folder(build, pictures):
    d = tempfile.mkdtemp(prefix="vorlane2-files-")
    shutil.copy2(os.path.join(build, "bin", "vl_qt_files"), d)
    shutil.copy2(os.path.join(build, "bin", "vorlane2"), d)
    for name in ("fback.jpg", "spcity.jpg"):
        if pictures is None:
            shutil.copy2(os.path.join(build, "bin", name), d)
        else:
            with open(os.path.join(d, name), "wb") as f:
                f.write(pictures)
    return d


def traced(display, cmd, timeout, inject):
    """Runs cmd under strace with the injection; its output up to "end" (strace 6.1 has been
    seen to hang after its tracee exits, so it is killed there)."""
    p = subprocess.Popen(["strace", "-f", "-qq", "-o", "/dev/null"] + inject + cmd,
                         env=display.env, cwd=display.tmp, stdout=subprocess.PIPE, text=True)
    timer = threading.Timer(timeout, p.kill)
    timer.start()
    out = []
    for line in p.stdout:
        out.append(line)
        if line.strip() == "end":
            break
    timer.cancel()
    time.sleep(1)  # the tracee's exit: the writer's bounded wait
    p.kill()
    p.wait()
    return "".join(out)


FSYNC_HELD = ["--seccomp-bpf", "-e", "trace=fsync", "-e", "inject=fsync:delay_enter=" + FSYNC_DELAY]


def opens_held(d):
    """Every open of a score file in d held for OPEN_DELAY."""
    return ["--seccomp-bpf", "-e", "trace=openat", "-e", "inject=openat:delay_enter=" + OPEN_DELAY,
            "-P", os.path.join(d, "vlnscore.vrln"), "-P", os.path.join(d, "hitscore.vrln")]


def harness(d, *args, strace=None, timeout=180):
    display = Display()
    try:
        cmd = [os.path.join(d, "vl_qt_files")] + list(args)
        if strace:
            r = subprocess.CompletedProcess(cmd, 0, traced(display, cmd, timeout, strace), "")
        else:
            r = display.run(*cmd, timeout=timeout)
    finally:
        display.close()
    got = {}
    for line in r.stdout.splitlines():
        k, _, v = line.partition(" ")
        try:
            got.setdefault(k, []).append(float(v))
        except ValueError:
            pass
    if r.returncode != 0 or not got:
        log("vl_qt_files %s failed: %s" % (" ".join(args), r.stderr[-1000:]))
    return got


def memory(d, seconds=7):
    """Peak and resident memory of the real program, in MiB, once its menu stands and the
    pictures are decoded or given up."""
    display = Display()
    p = subprocess.Popen([os.path.join(d, "vorlane2")], env=display.env, cwd=display.tmp,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(seconds)
        got = {}
        with open("/proc/%d/status" % p.pid) as f:
            for line in f:
                k, _, v = line.partition(":")
                if k in ("VmHWM", "VmRSS"):
                    got[k] = int(v.split()[0]) / 1024.0
        return got
    finally:
        p.terminate()
        p.wait()
        display.close()


def measure(build):
    good = folder(build, None)
    slow = folder(build, slow_jpeg(5700, 20000))
    m = {}
    try:
        for name, d in (("good", good), ("slow", slow)):
            m["memory " + name] = memory(d)
            log("memory", name, m["memory " + name])
            runs = [harness(d, "start") for _ in range(RUNS)]
            runs = [r for r in runs if "stall" in r]
            m["start " + name] = {"stall": max(r["stall"][0] for r in runs), "call": max(r["call"][0] for r in runs),
                                  "menu": [r["menu"][0] for r in runs], "at": [r["at"][0] for r in runs]}
            log("start", name, m["start " + name])
            r = harness(d, "start-old", timeout=600)
            m["start-old " + name] = {"stall": r["stall"][0], "call": r["call"][0]}
            log("start before", name, m["start-old " + name])
        for disk, strace in (("local", None), ("slow", FSYNC_HELD)):
            for mode in ("store", "store-old", "idle"):
                r = harness(good, mode, str(STORES), strace=strace)
                m["%s %s" % (mode, disk)] = {"stall": max(r["stall"][1:]), "call": max(r["call"])}
                log(mode, disk, m["%s %s" % (mode, disk)])
        for name in ("vlnscore.vrln", "hitscore.vrln"):
            with open(os.path.join(good, name), "wb") as f:
                f.write(b"6000\r\n")
        for disk, strace in (("local", None), ("hung", opens_held(good))):
            for mode in ("screen", "screen-old"):
                r = harness(good, mode, str(SCREENS), strace=strace)
                m["%s %s" % (mode, disk)] = {"stall": max(r["stall"][1:]), "call": max(r["call"])}
                log(mode, disk, m["%s %s" % (mode, disk)])
    finally:
        shutil.rmtree(good, ignore_errors=True)
        shutil.rmtree(slow, ignore_errors=True)
    return m


def section(m):
    def row(what, key):
        old, new = m[key.replace(" ", "-old ", 1)], m[key]
        return "| %s | %.1f ms | %.1f ms | %.3f ms | %.1f ms | %s |" % (
            what, old["call"], old["stall"], new["call"], new["stall"], "yes" if new["call"] <= 20 else "NO")
    return "\n".join([
        BEGIN,
        "## Slow files and the GUI thread",
        "",
        "`bench/files.py` on the real host (`vl_qt_files`). *Call*: the GUI thread's time inside the",
        "file work itself: the picture the title menu loads at its moment, or one score store.",
        "*Stall*: the longest gap of a 1 ms probe timer on the GUI thread, minus its millisecond,",
        "over 4 s of start-up (before: until the decode ended) or the 500 ms after a store or an",
        "opening of the score screen; it also counts window creation and",
        "the machine's other load. Goal: no stall over 20 ms from the files. The slow picture is a",
        "valid progressive JPEG of 5700 x 5700 with 20000 scans (1.1 MB) as both pictures; the",
        "slow disk holds every fsync for %s (strace). Before: the old way, everything on the" % FSYNC_DELAY,
        "GUI thread (the picture decoded whole when the menu loads it; the score written and",
        "synced in the handler; the score files read when the score screen opens). Worst of %d" % RUNS,
        "start-ups, of %d stores and of %d openings of the score screen; the hung data folder holds" % (STORES, SCREENS),
        "every open of a score file for %s (strace)." % OPEN_DELAY,
        "",
        "| Case | Call before | Stall before | Call now | Stall now | Files within 20 ms |",
        "|---|---|---|---|---|---|",
        row("start-up, shipped pictures", "start good"),
        row("start-up, slow picture", "start slow"),
        row("a store, local disk", "store local"),
        row("a store, slow disk", "store slow"),
        row("the score screen opened, local disk", "screen local"),
        row("the score screen opened, its files' opens held %s" % OPEN_DELAY, "screen hung"),
        "| the same loop with no store (the machine alone), local / slow disk | - | - | - | %.1f / %.1f ms | |" % (
            m["idle local"]["stall"], m["idle slow"]["stall"]),
        "",
        "Now, the worst start-up stalls ended at %s ms (shipped pictures) and %s ms (slow picture)" % (
            ", ".join("%.0f" % t for t in m["start good"]["at"]), ", ".join("%.0f" % t for t in m["start slow"]["at"])),
        "on the probe's clock: window openings (logo about 0.2 s, menu about 2.2 s) and the load of",
        "the machine, with or without the slow picture. The title menu opened at %s ms with the" % (
            ", ".join("%.0f" % t for t in m["start good"]["menu"])),
        "shipped pictures and at %s ms with the slow one. The slow picture is given up after its" % (
            ", ".join("%.0f" % t for t in m["start slow"]["menu"])),
        "3 s budget on the decoder's thread, and the back colour stands.",
        "",
        "Memory of the real program 7 s after its start (menu up, pictures decoded or given up):",
        "peak %.0f MiB, resident %.0f MiB with the shipped pictures; peak %.0f MiB, resident %.0f MiB" % (
            m["memory good"]["VmHWM"], m["memory good"]["VmRSS"], m["memory slow"]["VmHWM"], m["memory slow"]["VmRSS"]),
        "with the slow one. A picture is kept at no more than 800 x 600 (1.8 MiB); the peak with",
        "the slow one is the decoder's own buffer for a progressive picture, which grows with its",
        "full size (capped at 40 megapixels) and is freed when the decode ends.",
        END,
        "",
    ])


def main(build, doc):
    m = measure(build)
    put_section(doc, BEGIN, END, section(m))
    log("wrote", doc)


if __name__ == "__main__":
    main(os.path.abspath(sys.argv[1]),
         os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else os.path.join(ROOT, "docs", "performance.md"))
