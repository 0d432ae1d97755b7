#!/usr/bin/env python3
"""Pictures of every screen in its characteristic states, taken from the real program
on private Xvfb displays and cropped to the window: docs/screens/*.png.

Usage: gallery.py BINDIR OUTDIR [WALK...]     (make gallery takes every walk)
"""
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "gui"))
from xsession import XSession  # noqa: E402
from test_e2e import AT, GEOMETRY, LANE_ROWS, ALPHABET, centre  # noqa: E402
from test_e2e_system import BigScreen  # noqa: E402

BINDIR, OUT = sys.argv[1], sys.argv[2]


def expect(x, geometry, timeout=10, match=None):
    match = match or (lambda w: w.geometry == tuple(geometry))
    got = x.wait_for(lambda: next((w for w in x.windows() if match(w)), None), timeout)
    if got is None:
        raise SystemExit("gallery: no window at %s, saw %s" % (geometry, x.windows()))
    return got


def shoot(x, window, name):
    # The window as the X server shows it now, its current height included.
    h = x.height(window)
    path = os.path.join(OUT, name + ".png")
    subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (window.w, h, window.x, window.y),
                    "+repage", path], env=x.env, check=True)
    if not name.endswith("-try"):
        print("gallery:", path)


def click(x, window, screen, spot):
    x.click(*centre(window, AT[screen][spot]))


def session(x):
    x.start()
    logo = expect(x, GEOMETRY["oxbes"], 15)
    return logo


def menus_sprint_scores_info(lang=None):
    # In another language only the screens whose texts change are kept, named NAME-en.
    x = XSession(BINDIR)
    if lang:
        for name in ("LANGUAGE", "LC_ALL", "LC_MESSAGES"):
            x.env.pop(name, None)
        x.env["LANG"] = lang
    changed = ("gemenu", "zevoruvi-result", "info", "info-web")

    def snap(window, name):
        if not lang:
            shoot(x, window, name)
        elif name in changed:
            shoot(x, window, name + "-" + lang[:2])

    try:
        logo = session(x)
        time.sleep(2.0)  # the logo's last step is drawn by 2.0 s; it closes at 2.2 s
        snap(logo, "oxbes")
        menu = expect(x, GEOMETRY["main"])
        time.sleep(0.3)
        snap(menu, "main")
        click(x, menu, "main", "start")
        modes = expect(x, GEOMETRY["gemenu"])
        time.sleep(0.3)
        snap(modes, "gemenu")
        click(x, modes, "gemenu", "sprint")
        sprint = expect(x, GEOMETRY["zevoruvi"])
        opened = time.monotonic()
        x._run("xdotool", "type", "--delay", "1", ALPHABET * 6)
        time.sleep(0.3)
        snap(sprint, "zevoruvi")
        time.sleep(max(0, opened + 61 - time.monotonic()))
        snap(sprint, "zevoruvi-result")
        menu = expect(x, GEOMETRY["main"], 10)
        click(x, menu, "main", "score")
        scores = expect(x, GEOMETRY["yscore"])
        time.sleep(0.3)
        snap(scores, "yscore")
        click(x, scores, "yscore", "close")
        menu = expect(x, GEOMETRY["main"])
        click(x, menu, "main", "info")
        info = expect(x, GEOMETRY["info"])
        time.sleep(0.3)
        snap(info, "info")
        x.click(*centre(info, (2400, 2640, 615, 375)))  # "OK!"
        x.wait_for(lambda: x.height(info) == 7890 // 15, 10)
        time.sleep(8)  # the web helper starts its engine and draws the home page
        snap(info, "info-web")
    finally:
        x.close()


def english():
    menus_sprint_scores_info("en_US.UTF-8")


def lanes_to_the_credits():
    x = XSession(BINDIR)
    try:
        menu = session(x) and expect(x, GEOMETRY["main"])
        click(x, menu, "main", "start")
        click(x, expect(x, GEOMETRY["gemenu"]), "gemenu", "lanes")
        lanes = expect(x, GEOMETRY["vlns"])
        x._run("xdotool", "type", "--delay", "1", LANE_ROWS * 3)
        time.sleep(0.3)
        shoot(x, lanes, "vlns")
        # Typed in short bursts, a picture after each: the last one before the credits
        # shows "CLEAR!!", which stays for 3 s.
        # A picture counts only when the lanes were on screen before and after it.
        last = os.path.join(OUT, "vlns-clear.png")

        def lanes_shown():
            return [w.geometry for w in x.windows()] == [GEOMETRY["vlns"]]

        for _ in range(200):
            x._run("xdotool", "type", "--delay", "1", LANE_ROWS * 3)
            if not lanes_shown():
                break
            shoot(x, lanes, "vlns-try")
            if lanes_shown():
                os.replace(os.path.join(OUT, "vlns-try.png"), last)
        if os.path.exists(os.path.join(OUT, "vlns-try.png")):
            os.remove(os.path.join(OUT, "vlns-try.png"))
        credits = expect(x, GEOMETRY["ending"], 10, match=lambda w: (w.x, w.y) == GEOMETRY["ending"][:2])
        x.wait_for(lambda: x.height(credits) >= 580, 25)
        time.sleep(0.3)
        shoot(x, credits, "ending")
        print("gallery: look at", last, "for the clear")
    finally:
        x.close()


def training_and_battle():
    x = XSession(BINDIR)
    try:
        menu = session(x) and expect(x, GEOMETRY["main"])
        click(x, menu, "main", "training")
        training = expect(x, GEOMETRY["trng"])
        x._run("xdotool", "type", "--delay", "1", ALPHABET * 3)
        time.sleep(0.5)
        shoot(x, training, "trng")
        click(x, training, "trng", "close")
        menu = expect(x, GEOMETRY["main"])
        click(x, menu, "main", "start")
        click(x, expect(x, GEOMETRY["gemenu"]), "gemenu", "battle")
        levels = expect(x, GEOMETRY["rpmap"])
        time.sleep(0.3)
        shoot(x, levels, "rpmap")
        click(x, levels, "rpmap", "lev1")
        battle = expect(x, GEOMETRY["rpgtyp"])
        time.sleep(1.2)
        shoot(x, battle, "rpgtyp-level1")
        for _ in range(10):
            click(x, battle, "rpgtyp", "typ")
            time.sleep(0.05)
        levels = expect(x, GEOMETRY["rpmap"])
        time.sleep(0.3)
        shoot(x, levels, "rpmap-after-level1")
        click(x, levels, "rpmap", "lev5")
        battle = expect(x, GEOMETRY["rpgtyp"])
        time.sleep(3.2)
        shoot(x, battle, "rpgtyp-level5")
        notice = expect(x, GEOMETRY["gameover"], 15)
        time.sleep(0.3)
        shoot(x, notice, "gameover")
    finally:
        x.close()


def doubled():
    x = BigScreen(BINDIR, "1600x1200")
    try:
        x.env["QT_SCALE_FACTOR"] = "2"
        x.start()
        expect(x, tuple(2 * v for v in GEOMETRY["oxbes"]), 15)
        menu = expect(x, tuple(2 * v for v in GEOMETRY["main"]))
        time.sleep(0.3)
        shoot(x, menu, "hidpi-main")
        x.click(*centre(menu, (1200, 3360, 4590, 750)))  # "< START GAME >", doubled
        modes = expect(x, tuple(2 * v for v in GEOMETRY["gemenu"]))
        time.sleep(0.3)
        shoot(x, modes, "hidpi-gemenu")
    finally:
        x.close()


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    walks = (doubled, training_and_battle, lanes_to_the_credits, menus_sprint_scores_info, english)
    for walk in walks:
        if len(sys.argv) < 4 or walk.__name__ in sys.argv[3:]:
            walk()
