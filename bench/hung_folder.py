"""The GUI thread's longest stall while the program's folder hangs for 10 s, beside the same walk
on a normal disk, in one run: the title menu (its picture, the start-up sweep), the score
screen, a game's end (both scores stored, the score screen again) and the way out.

Usage: hung_folder.py BUILD [PERFORMANCE_MD]   (also run by `make bench`; needs FUSE:
                                                vl_stallfs, fusermount3 and /dev/fuse)

vl_qt_files walks in a folder of its own with the shipped pictures: on the local disk, on the
stalling file system going on, and on it hung from just before the walk until 10 s later.
Prints one table (ms; the worst of RUNS runs), and writes it as its own section of
docs/performance.md, between the hung-folder markers, when given the file.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from run import Display, log, put_section  # noqa: E402

RUNS = 3
HANG = 10  # seconds the folder hangs
PHASES = ["start", "score-screen", "game-end", "way-out"]
BEGIN, END = "<!-- hung-folder: bench/hung_folder.py -->", "<!-- /hung-folder -->"


def folder(build):
    d = tempfile.mkdtemp(prefix="vorlane2-hung-")
    real = os.path.join(d, "real")
    os.mkdir(real)
    shutil.copy2(os.path.join(build, "bin", "vl_qt_files"), real)
    for name in ("fback.jpg", "spcity.jpg"):
        shutil.copy2(os.path.join(build, "bin", name), real)
    return d, real


def say(control, line):
    with open(control, "w") as f:
        f.write(line + "\n")
    deadline = time.monotonic() + 5
    while time.monotonic() < deadline:
        try:
            with open(control + ".state") as f:
                if f.read() == line + "\n":
                    return
        except OSError:
            pass
        time.sleep(0.01)
    raise RuntimeError("the file system did not take " + line)


def walk(display, program, control=None):
    """One walk; the folder hangs from "ready" for HANG s when control is given."""
    p = subprocess.Popen([program, "walk"], env=display.env, cwd=display.tmp, stdin=subprocess.PIPE,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    timer = threading.Timer(120, p.kill)
    timer.start()
    got, go = {}, None
    try:
        if p.stdout.readline().strip() != "ready":
            raise RuntimeError("the harness did not start")
        if control:
            say(control, "hang")
            go = threading.Timer(HANG, say, (control, "go"))
            go.start()
        p.stdin.write("\n")
        p.stdin.flush()
        for line in p.stdout:
            words = line.split()
            if words[:1] == ["stall"]:
                got[words[1]] = float(words[2])
            elif len(words) == 2:
                got[words[0]] = float(words[1])
        p.wait()
    finally:
        timer.cancel()
        if go:
            go.join()
    return got


def measure(build, stallfs):
    d, real = folder(build)
    mount = os.path.join(d, "mount")
    os.mkdir(mount)
    control = os.path.join(d, "control")
    fs = subprocess.Popen([stallfs, real, mount, control, "-f"], stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
    display = Display()
    results = {}
    try:
        deadline = time.monotonic() + 10
        while not os.path.ismount(mount):
            if time.monotonic() > deadline:
                raise RuntimeError("the stalling file system did not mount")
            time.sleep(0.05)
        for name, program, hang in (("local disk", os.path.join(real, "vl_qt_files"), False),
                                    ("passthrough", os.path.join(mount, "vl_qt_files"), False),
                                    ("hung 10 s", os.path.join(mount, "vl_qt_files"), True)):
            runs = []
            for _ in range(RUNS):
                for score in ("vlnscore.vrln", "hitscore.vrln"):
                    with open(os.path.join(real, score), "wb") as f:
                        f.write(b"6000\r\n")
                runs.append(walk(display, program, control if hang else None))
                log(name, runs[-1])
            results[name] = {k: max(r.get(k, float("nan")) for r in runs) for k in PHASES + ["out", "end"]}
    finally:
        display.close()
        try:
            say(control, "go")
        except (OSError, RuntimeError):
            pass
        subprocess.run(["fusermount3", "-u", mount], capture_output=True)
        fs.terminate()
        fs.wait()
        shutil.rmtree(d, ignore_errors=True)
    return results


def table(results):
    names = list(results)
    rows = ["| GUI thread, worst of %d (ms) | %s |" % (RUNS, " | ".join(names)),
            "|---|%s|" % "|".join("---:" for _ in names)]
    for k in PHASES:
        rows.append("| longest stall: %s | %s |" % (k, " | ".join("%.1f" % results[n][k] for n in names)))
    rows.append("| the way out's own call | %s |" % " | ".join("%.2f" % results[n]["out"] for n in names))
    rows.append("| way out to the end, stores waited for | %s |" %
                " | ".join("%.0f" % results[n]["end"] for n in names))
    return "\n".join(rows)


def section(results):
    return "\n".join([
        BEGIN,
        "## A hung program folder and the GUI thread",
        "",
        "`bench/hung_folder.py`: `vl_qt_files walk` from a folder of its own, through the title menu",
        "(its picture and the start-up sweep), the score screen, a game's end (both scores stored,",
        "the score screen again) and the way out, 1.5 s each. *Hung*: the folder is a FUSE",
        "passthrough (`vl_stallfs`) that hangs every operation from just before the walk until",
        "%d s later. *Stall*: the longest gap of a 1 ms probe timer on the GUI thread, minus its" % HANG,
        "millisecond, over each phase; it also counts window creation and the machine's other",
        "load: the hung column is read against the local disk's, which has the same windows and",
        "load and no wait. Goal: no stall over 20 ms from the files. The end waits for the",
        "stores (here until the folder answers again, within the 30 s bound).",
        "",
        table(results),
        END,
        "",
    ])


def main(build=None, doc=None):
    build = os.path.abspath(build or sys.argv[1])
    if doc is None and len(sys.argv) > 2 and __name__ == "__main__":
        doc = sys.argv[2]
    stallfs = os.path.join(build, "tests", "gui", "vl_stallfs")
    if not (os.path.exists(stallfs) and shutil.which("fusermount3") and os.path.exists("/dev/fuse")):
        log("no FUSE here: the hung folder is not measured")
        return 0
    results = measure(build, stallfs)
    print(table(results))
    if doc:
        put_section(doc, BEGIN, END, section(results))
    return 0


if __name__ == "__main__":
    sys.exit(main())
