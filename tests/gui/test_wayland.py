"""Which window system the real program runs on in a Wayland session, under weston
(headless, with XWayland): X where an X display is offered; Wayland, in one window of the
game's, when the player names it or when there is no X display. And on Wayland alone with
a pointer and keys (weston on a private Xvfb): clicks outside the screens reach the window
below, a drag by the title strip, keys in the sprint, the pointer and keys on the
information screen's web page.

Usage: test_wayland.py BINDIR
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_a11y import TITLES  # noqa: E402
from test_e2e import AT, GEOMETRY, centre, rect  # noqa: E402
from xsession import Window, XSession, stop, wait_for  # noqa: E402

BINDIR = None
PAGE_GREY = (0x80, 0x80, 0x80)
LIME, BLUE = (0, 255, 0), (0, 0, 255)
# A page with a list of choices, a link and a text field: a choice becomes the page's
# colour and title.
CHOICES = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>choices</title><style>
body { margin: 0; background: #808080; font: 16px sans-serif; }
select { position: absolute; left: 20px; top: 20px; width: 200px; font-size: 16px; }
a { position: absolute; left: 260px; top: 20px; width: 120px; height: 60px; display: block; }
input { position: absolute; left: 260px; top: 120px; width: 120px; height: 40px; border: 0; background: #808080; }
</style></head><body>
<select onchange="document.title = this.value; document.body.style.background = this.value">
<option>gray</option><option>red</option><option>lime</option><option>blue</option></select>
<a href="#nowhere"></a><input>
</body></html>
"""


def read(path):
    with open(path, errors="replace") as f:
        return f.read()


@unittest.skipUnless(shutil.which("weston") and shutil.which("Xwayland"), "weston or Xwayland is not installed")
class InAWaylandSession(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="vorlane2-wayland-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        runtime = os.path.join(self.tmp, "runtime")
        os.mkdir(runtime, 0o700)
        for name in ("vorlane2", "fback.jpg", "spcity.jpg"):
            shutil.copy2(os.path.join(BINDIR, name), self.tmp)
        self.env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        socket = "vorlane2-%d" % os.getpid()
        self.env.update(XDG_RUNTIME_DIR=runtime, WAYLAND_DISPLAY=socket, XDG_SESSION_TYPE="wayland")
        log = os.path.join(self.tmp, "weston.log")
        self.weston = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", "--xwayland", "--socket=" + socket, "--idle-time=0",
             "--width=1024", "--height=768", "--log=" + log], env=self.env,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(stop, self.weston)
        found = wait_for(lambda: os.path.exists(log) and re.search(r"xserver listening on display (:\d+)", read(log)),
                         20)
        self.assertTrue(found, "weston did not offer an X display")
        self.display = found.group(1)
        self.program = None

    def run_game(self, env, args=()):
        """Starts the game with Wayland's protocol trace on; returns a reader of its output."""
        out = os.path.join(self.tmp, "program.log")
        env = dict(self.env, WAYLAND_DEBUG="client", **env)
        with open(out, "w") as f:
            self.program = subprocess.Popen([os.path.join(self.tmp, "vorlane2")] + list(args), cwd=self.tmp,
                                            env=env, stdout=f, stderr=subprocess.STDOUT)
        self.addCleanup(stop, self.program)
        return lambda: read(out)

    def x_windows(self):
        return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^VORLANE 2"],
                              env=dict(self.env, DISPLAY=self.display), capture_output=True, text=True,
                              timeout=10).stdout.split()

    def on_wayland(self, output):
        """Waits for the game's one maximised Wayland window; checks that no X window came."""
        self.assertTrue(wait_for(lambda: "set_maximized()" in output(), 15), "no Wayland window: " + output()[-2000:])
        self.assertIsNone(self.program.poll())
        self.assertEqual(self.x_windows(), [])
        self.assertEqual(output().count(".get_toplevel("), 1, output()[-2000:])

    def test_an_x_display_beside_wayland_is_where_the_game_runs(self):
        output = self.run_game({"DISPLAY": self.display})
        self.assertTrue(wait_for(self.x_windows, 15), "no window on XWayland: " + output()[-2000:])
        self.assertIsNone(self.program.poll())
        self.assertNotIn("xdg_toplevel", output())

    def test_the_players_choice_of_wayland_wins(self):
        for env, args in (({"QT_QPA_PLATFORM": "wayland"}, ()), ({}, ("-platform", "wayland"))):
            with self.subTest(env=env, args=args):
                self.on_wayland(self.run_game(dict(env, DISPLAY=self.display), args))
                stop(self.program)

    def test_wayland_alone_runs_in_one_window_of_the_games(self):
        self.on_wayland(self.run_game({}))


POINTER = re.compile(r"wl_pointer[@#]\d+\.(?:enter\(\d+, wl_surface[@#]\d+, |motion\(\d+, )([-\d.]+), ([-\d.]+)\)"
                     r"|wl_pointer[@#]\d+\.leave")
CONFIGURE = re.compile(r"xdg_toplevel[@#]\d+\.configure\((\d+), (\d+),")
OUTPUT = (1000, 740)
US_KEYS = {letter: code for row, first in (("qwertyuiop", 24), ("asdfghjkl", 38), ("zxcvbnm", 52))
           for code, letter in enumerate(row, first)}


@unittest.skipUnless(shutil.which("weston") and shutil.which("weston-terminal") and shutil.which("Xvfb")
                     and shutil.which("xdotool"), "weston, its terminal, Xvfb or xdotool is not installed")
class PlayedOnWaylandAlone(unittest.TestCase):
    """weston on a private Xvfb gives a pointer and keys; the game has no X display. Under
    the game's window, a maximised terminal: what the screens do not cover is its."""

    def start(self, layouts=None):
        """weston, the terminal and the game; weston takes the X server's keyboard layouts."""
        self.x = XSession(BINDIR, size="1024x768")
        self.addCleanup(self.x.close)
        if layouts:
            self.x.set_layout(layouts)
        socket = "vorlane2-play-%d" % os.getpid()
        self.weston = subprocess.Popen(
            ["weston", "--backend=x11-backend.so", "--use-pixman", "--socket=" + socket, "--idle-time=0",
             "--width=%d" % OUTPUT[0], "--height=%d" % OUTPUT[1], "--log=" + os.path.join(self.x.tmp, "weston.log")],
            env=self.x.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(stop, self.weston)
        self.assertTrue(wait_for(lambda: os.path.exists(os.path.join(self.x.tmp, socket)), 20), "weston did not start")
        # The shell's panel and background drawn: the free area is final before any window.
        self.assertTrue(wait_for(lambda: self.x.pixel(5, 5) != (0, 0, 0) and self.x.pixel(5, OUTPUT[1] - 5) != (0, 0, 0),
                                 20, 0.2), "weston's shell drew no desktop")
        # Into weston's window from outside it: its X backend follows the pointer from an entry.
        self.xdotool("mousemove", 1015, 760)
        self.xdotool("mousemove", 500, 400)
        env = {k: v for k, v in self.x.env.items() if k != "DISPLAY"}
        env.update(WAYLAND_DISPLAY=socket, WAYLAND_DEBUG="client")
        self.below_log = os.path.join(self.x.tmp, "terminal.log")
        with open(self.below_log, "w") as f:
            self.below = subprocess.Popen(["weston-terminal", "--maximized"], cwd=self.x.tmp, env=env, stdout=f,
                                          stderr=subprocess.STDOUT)
        self.addCleanup(stop, self.below)
        # Drawn (and so mapped) before the game starts, so that the game's window is above it.
        self.assertTrue(wait_for(lambda: re.search(r"configure\([1-9][\s\S]*-> wl_surface[@#]\d+\.attach\(wl_buffer",
                                                   read(self.below_log)), 15), "no terminal")
        self.out = os.path.join(self.x.tmp, "program.log")
        with open(self.out, "w") as f:
            self.program = subprocess.Popen([os.path.join(self.x.progdir, "vorlane2")], cwd=self.x.tmp, env=env,
                                            stdout=f, stderr=subprocess.STDOUT)
        self.addCleanup(stop, self.program)
        sizes = wait_for(lambda: [m for m in CONFIGURE.finditer(self.log()) if m.group(1) != "0"], 15)
        self.assertTrue(sizes, "the game's window was never configured: " + self.log()[-2000:])
        w, h = int(sizes[-1].group(1)), int(sizes[-1].group(2))
        self.panel = OUTPUT[1] - h  # weston's panel above the window
        self.origin = ((w - 800) // 2, self.panel + (h - 600) // 2)  # the stage on the output

    def log(self):
        return read(self.out)

    def at(self, name, moved=(0, 0)):
        x, y, w, h = GEOMETRY[name]
        return Window(name, self.origin[0] + x + moved[0], self.origin[1] + y + moved[1], w, h)

    def xdotool(self, *args):
        subprocess.run(["xdotool"] + [str(a) for a in args], env=self.x.env, check=True, timeout=10)

    def pointer_at(self, px, py):
        """Moves the pointer to (px, py) of weston's output; the point of the game's window it
        lands on, or None when it lands on another window."""
        # From a step beside: weston looks for the surface under the pointer when it moves,
        # not when a surface's input region grows under a pointer at rest.
        self.xdotool("mousemove", px - 1, py)
        before = len(self.log())
        self.xdotool("mousemove", px, py)
        if not wait_for(lambda: POINTER.search(self.log(), before), 0.4):
            return None
        time.sleep(0.2)  # a leave comes before the enter that follows it
        seen = list(POINTER.finditer(self.log(), before))
        if seen[-1].group(1) is None:
            return None
        return (round(float(seen[-1].group(1))), round(float(seen[-1].group(2))))

    def inside(self, px, py):
        """Whether the point of the output is the game's, at the same point of its window."""
        return self.pointer_at(px, py) == (px, py - self.panel)

    def menu(self):
        """The title menu, once its strip is under the pointer (the logo never covers it)."""
        menu = self.at("main")
        self.assertTrue(wait_for(lambda: self.inside(menu.x + 150, menu.y + 8), 15),
                        "no title menu at %s: %s" % (menu, "\n".join(
                            line for line in self.log().splitlines() if re.search(r"configure|pointer[@#]\d+\.|input_region|wl_region|\.set_(?:max|title)", line))[-4000:]
                            + "\nterminal:\n" + "\n".join(re.findall(r".*pointer[@#]\d+\.(?:enter|leave).*", read(self.below_log)))))
        return menu

    def test_a_drag_moves_the_screen_and_clicks_outside_the_screens_reach_the_window_below(self):
        self.start()
        # A drag by the strip: the menu follows inside the window, and takes its input with it.
        menu = self.menu()
        self.xdotool("mousedown", 1)
        for i in range(1, 6):
            self.xdotool("mousemove", menu.x + 150 + 20 * i, menu.y + 8 + 10 * i)
        self.xdotool("mouseup", 1)
        moved = self.at("main", (100, 50))
        self.assertTrue(wait_for(lambda: self.inside(moved.x + moved.w - 5, moved.y + moved.h - 5), 3),
                        "the menu is not where it was dragged to")
        self.assertIsNone(self.pointer_at(menu.x + 10, menu.y + 10), "the menu's old place still takes the pointer")
        # START GAME where the menu is now.
        self.xdotool("mousemove", *centre(moved, AT["main"]["start"]))
        self.xdotool("click", 1)
        self.assertTrue(wait_for(lambda: 'set_title("VORLANE 2 - ' in self.log(), 5),
                        "the click did not open the modes: " + self.log()[-1500:])

        # Beside the modes: the terminal's, click and all.
        modes = self.at("gemenu")
        self.assertIsNone(self.pointer_at(modes.x - 20, modes.y + 40))
        clicks = read(self.below_log).count(".button(")
        game_clicks = self.log().count(".button(")
        self.xdotool("click", 1)
        self.assertTrue(wait_for(lambda: read(self.below_log).count(".button(") > clicks, 3),
                        "the click beside the modes did not reach the terminal")
        self.assertEqual(self.log().count(".button("), game_clicks)

    def sprint(self):
        """Into the sprint by clicks; its score's rectangle on the output."""
        self.xdotool("mousemove", *centre(self.menu(), AT["main"]["start"]))
        self.xdotool("click", 1)
        modes = self.at("gemenu")
        self.assertTrue(wait_for(lambda: any('set_title("%s")' % t in self.log() for t in TITLES["gemenu"]), 5))
        self.xdotool("mousemove", *centre(modes, AT["gemenu"]["sprint"]))
        self.xdotool("click", 1)
        self.assertTrue(wait_for(lambda: 'set_title("VORLANE 2 - ZEVORUVI TYPE")' in self.log(), 5))
        time.sleep(0.5)
        return rect(self.at("zevoruvi"), AT["zevoruvi"]["scr"])

    def test_keys_in_the_sprint(self):
        self.start()
        score = self.sprint()
        before = self.x.grab(*score)
        self.xdotool("type", "--delay", "20", "abcdefghijklmnopqrstuvwxyz" * 2)
        self.assertTrue(wait_for(lambda: self.x.grab(*score) != before, 3), "typing in the sprint did not score")

    def test_letters_by_the_compositors_keymap_under_a_layout_without_latin_letters(self):
        # Russian first, US beside it: a Cyrillic symbol is the letter of the US key it sits on.
        self.start("ru,us")
        score = self.sprint()
        before = self.x.grab(*score)
        for _ in range(2):
            for letter in "abcdefghijklmnopqrstuvwxyz":
                self.x.press_keycode(US_KEYS[letter])
                time.sleep(0.02)
        self.assertTrue(wait_for(lambda: self.x.grab(*score) != before, 3), "the Russian layout's keys did not score")

    def test_the_web_page_takes_the_pointer_and_keys(self):
        self.start()
        info, page = self.open_home_page()
        top = wait_for(lambda: (lambda a, b: a if a == b else None)(self.x.grab(*page), self.x.grab(*page)), 10, 0.3)
        self.assertTrue(top, "the page never stood still")
        # The wheel over the page scrolls it; a click on it and Home bring it back to the top.
        # The pointer is drawn into the output: it leaves the page before each look.
        beside = (info.x + 5, info.y + 100)
        self.xdotool("mousemove", page[0] + 20, page[1] + 120)
        for _ in range(3):
            self.xdotool("click", 5)
        self.xdotool("mousemove", *beside)
        self.assertTrue(wait_for(lambda: self.x.grab(*page) != top, 5), "the wheel did not scroll the page")
        self.xdotool("mousemove", page[0] + 20, page[1] + 120)
        self.xdotool("click", 1)
        self.xdotool("mousemove", *beside)
        self.xdotool("key", "Home")
        self.assertTrue(wait_for(lambda: self.x.grab(*page) == top, 5), "Home did not bring the page back")

    def open_home_page(self):
        """The information screen opened from the title menu and grown, its home page shown;
        the screen and the page's place on the output."""
        self.xdotool("mousemove", *centre(self.menu(), AT["main"]["info"]))
        self.xdotool("click", 1)
        self.assertTrue(wait_for(lambda: any('set_title("%s")' % t in self.log() for t in TITLES["info"]), 5))
        info = self.at("info")
        self.xdotool("mousemove", *centre(info, (2400, 2640, 615, 375)))  # OK!
        self.xdotool("click", 1)
        page = (info.x + 16, info.y + 240, 473, 233)
        self.assertTrue(wait_for(lambda: self.x.pixel(page[0] + 5, page[1] + 5) == (0x1d, 0x2b, 0x3a), 30, 0.3),
                        "the home page never showed: " + self.log()[-1500:])
        return info, page

    def open_page(self, html):
        """The information screen with a page of the test's own in its web view, loaded by
        its address typed into the address box; the page's place on the output."""
        path = os.path.join(self.x.tmp, "page.html")
        with open(path, "w") as f:
            f.write(html)
        info, page = self.open_home_page()
        self.xdotool("mousemove", info.x + 16 + 236, info.y + 480 + 9)  # the address box
        self.xdotool("click", 1)
        self.xdotool("key", "ctrl+a")
        self.xdotool("type", "--delay", "20", "file://" + path)
        self.xdotool("key", "Return")
        self.assertTrue(wait_for(lambda: self.x.pixel(page[0] + 5, page[1] + 5) == PAGE_GREY, 30, 0.3),
                        "the page never showed: " + self.log()[-1500:])
        return info, page

    def test_the_pages_own_list_and_menu_show_in_the_page_and_take_the_pointer_and_keys(self):
        self.start()
        info, page = self.open_page(CHOICES)

        def at(px, py):
            return page[0] + px, page[1] + py

        def colour_is(px, py, want):
            return wait_for(lambda: self.x.pixel(*at(px, py)) == want, 5, 0.1)

        def list_open():
            # The list's light face below the select, beside the pointer.
            return wait_for(lambda: sum(self.x.pixel(*at(150, 80))) > 600, 5, 0.1)

        # A click opens the list inside the page; a click on a choice takes it and closes the list.
        self.xdotool("mousemove", *at(60, 30))
        self.xdotool("click", 1)
        self.assertTrue(list_open(), "no list under the select: " + self.log()[-1500:])
        self.x.keep_shot("wayland-page-list")
        self.xdotool("mousemove", *at(60, 92))  # lime, the third
        self.xdotool("click", 1)
        self.assertTrue(colour_is(450, 220, LIME), "the click on lime did not take")
        self.assertTrue(colour_is(150, 80, LIME), "the list stayed open")

        # A click elsewhere in the information screen closes it, as one outside a browser's window.
        self.xdotool("mousemove", *at(60, 30))
        self.xdotool("click", 1)
        self.assertTrue(list_open(), "the list did not open again")
        self.xdotool("mousemove", info.x + 250, info.y + 60)  # the maker's name
        self.xdotool("click", 1)
        self.assertTrue(colour_is(150, 80, LIME), "a click beside the page left the list open")

        # By keys: Escape closes the list and leaves the choice; Down and Return take blue.
        self.xdotool("mousemove", *at(60, 30))
        self.xdotool("click", 1)
        self.assertTrue(list_open(), "the list did not open again")
        self.xdotool("key", "Escape")
        self.assertTrue(colour_is(150, 80, LIME), "Escape did not close the list")
        self.assertEqual(self.x.pixel(*at(450, 220)), LIME, "Escape changed the choice")
        self.xdotool("click", 1)
        self.assertTrue(list_open(), "the list did not open a third time")
        self.xdotool("key", "Down", "Return")
        self.assertTrue(colour_is(450, 220, BLUE), "Down and Return did not take blue")
        self.assertTrue(colour_is(150, 80, BLUE), "Return did not close the list")

        # The context menu on a right click, beside the pointer (above it where the page has
        # no room below), gone with Escape.
        self.xdotool("mousemove", *at(150, 130))
        self.xdotool("click", 3)
        beside = (at(190, 120), at(190, 140))
        self.assertTrue(wait_for(lambda: any(self.x.pixel(*p) != BLUE for p in beside), 5, 0.1), "no context menu")
        self.x.keep_shot("wayland-page-menu")
        self.xdotool("key", "Escape")
        self.assertTrue(wait_for(lambda: all(self.x.pixel(*p) == BLUE for p in beside), 5, 0.1),
                        "Escape did not close the context menu")
        log = self.log()
        self.assertEqual(log.count(".get_toplevel("), 1, "a pop-up opened a window of its own")
        self.assertNotIn(".get_popup(", log)

        # The pointer's shape over the page: the arrow, a link's hand, a text field's I-beam.
        # Each is read from the output, where weston draws it, over a plain colour.
        def shape(px, py, before=None):
            def look():
                self.xdotool("mousemove", *at(px, py))
                raw = self.x.grab(page[0] + px - 12, page[1] + py - 12, 32, 32)
                grab = [raw[i:i + 3] for i in range(0, len(raw), 3)]
                mask = frozenset(i for i, p in enumerate(grab) if p != grab[0])
                return mask if mask and mask != before else None
            return wait_for(look, 5, 0.2)
        arrow = shape(150, 130)
        self.assertTrue(arrow, "no pointer drawn over the page")
        hand = shape(320, 50, arrow)
        self.assertTrue(hand, "the pointer kept its shape over the link")
        ibeam = shape(320, 140, hand)
        self.assertTrue(ibeam and ibeam != arrow, "the pointer is no I-beam over the text field")
        self.assertEqual(shape(150, 130, ibeam), arrow, "the arrow did not come back beside the link")


if __name__ == "__main__":
    BINDIR = sys.argv.pop(1)
    unittest.main(verbosity=2)
