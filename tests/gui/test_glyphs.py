"""What the player reads, on the real program under Xvfb.

test_glyphs.py BINDIR GLYPHS

Captions: GLYPHS (glyphs.cpp) draws every caption each label can show with the
real host, in the designs' Japanese and in English, and reads the ink back; no caption may be cut by its label's edge
where the designed face leaves room, touch a frame, spill outside its label or
leave pieces behind when it changes.

Drags: on every screen with a title strip, a press on the background dragged
into the strip and released leaves the window where it was; a press on the
strip itself does move it.
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import XSession  # noqa: E402
from test_e2e import AT, GEOMETRY, centre  # noqa: E402

BINDIR, GLYPHS = sys.argv[1], sys.argv[2]
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)


def captions(lang):
    # A screen taller than the stage, so the grown information screen is read back whole.
    x = XSession(BINDIR, size="1024x768")
    try:
        out = os.path.join(x.tmp, "glyphs")
        env = {k: v for k, v in x.env.items() if k not in ("LANGUAGE", "LC_ALL", "LC_MESSAGES")}
        run = subprocess.run([GLYPHS, out], env=dict(env, QT_QPA_PLATFORM="xcb", LANG=lang), capture_output=True,
                             text=True, timeout=180)
        print(run.stdout, end="")
        summary = run.stdout.strip().splitlines()[-1].split() if run.stdout.strip() else []
        check(run.returncode == 0 and len(summary) == 12 and summary[0] == "captions", "the checker ran in %s: %s" %
              (lang, " ".join(summary)))
        if len(summary) == 12:
            figures = dict(zip(summary[0::2], map(int, summary[1::2])))
            # Every letter of the lane tables alone is 26 captions; the screens add the rest.
            check(figures["checked"] >= 26, "captions checked where the design leaves room: %d" % figures["checked"])
            for what in ("cut", "frame", "spill", "left"):
                check(figures[what] == 0, "%s, %s: %d" % (lang, what, figures[what]))
    finally:
        x.close()


# How to reach each titled screen from the title menu, and back.
ROADS = [
    ("main", [], None),
    ("gemenu", [("main", "start")], ("gemenu", "close")),
    ("vlns", [("main", "start"), ("gemenu", "lanes")], ("vlns", "close")),
    ("zevoruvi", [("main", "start"), ("gemenu", "sprint")], ("zevoruvi", "close")),
    ("rpmap", [("main", "start"), ("gemenu", "battle")], None),
    ("rpgtyp", [("rpmap", "lev1")], ("rpgtyp", "close")),
    ("rpmap", [], ("rpmap", "close")),
    ("trng", [("main", "training")], ("trng", "close")),
    ("yscore", [("main", "score")], ("yscore", "close")),
    ("info", [("main", "info")], ("info", "no")),
]


def window(x, name, timeout=10):
    return x.wait_window(GEOMETRY[name], timeout)


def drags():
    x = XSession(BINDIR)
    try:
        x.start()
        check(window(x, "main", 15) is not None, "the title menu opens")
        for name, road, back in ROADS:
            for screen, spot in road:
                w = window(x, screen)
                if w is None:
                    break
                x.click(*centre(w, AT[screen][spot]))
            w = window(x, name)
            if w is None:
                check(False, "%s reached" % name)
                continue
            time.sleep(0.2)
            # Pressed on the background near the bottom left corner, released on the strip.
            strip = centre(w, AT[name]["title"]) if "title" in AT[name] else (w.x + w.w // 2, w.y + 8)
            x.drag(w.x + 4, w.y + w.h - 4, strip[0], strip[1] + 2)
            time.sleep(0.3)
            check(window(x, name, 1) is not None and any(v.geometry == tuple(GEOMETRY[name]) for v in x.windows()),
                  "%s stays put after a drag pressed off its strip (saw %s)" % (name, x.windows()))
            if back:
                x.click(*centre(w, AT[back[0]][back[1]]))
        # The same drag pressed on the strip moves the window: the drags above reached it.
        w = window(x, "main")
        if w is not None:
            start = (w.x + 40, w.y + 8)
            x.drag(start[0], start[1], start[0] + 60, start[1] + 40)
            moved = x.wait_for(lambda: next((v for v in x.windows() if v.w == w.w and v.h == w.h
                                             and (v.x, v.y) != (w.x, w.y)), None), 3)
            check(moved is not None, "a drag pressed on the strip moves the title menu")
    finally:
        x.close()


# The designs' Japanese, and the English texts of every other language.
captions("C.UTF-8")
captions("en_US.UTF-8")
drags()
if failures:
    print("%d failed" % len(failures))
    sys.exit(1)
print("all passed")
