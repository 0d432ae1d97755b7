"""The game on Wayland alone, under weston headless (no X server at all): one maximised
window of the game's, the screens in it at their places around the centred stage, read
back through weston's own screenshots, and driven by a screen reader's presses; the
information screen's web page drawn inside its screen, and drawn sharp at twice the scale.

Usage: dbus-run-session -- test_wayland_stage.py BINDIR
"""
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_a11y import TITLES, start_accessibility_bus, stop_accessibility_bus, walk  # noqa: E402
from test_e2e import GEOMETRY  # noqa: E402
from xsession import stop, wait_for  # noqa: E402

BINDIR = None
SIZE = (1024, 768)
CONFIGURE = re.compile(r"xdg_toplevel[@#]\d+\.configure\((\d+), (\d+),")


def read(path):
    with open(path, errors="replace") as f:
        return f.read()


def signal_if_there(pid, sig):
    try:
        os.kill(pid, sig)
    except ProcessLookupError:
        pass


def children(pid):
    found = []
    for task in glob.glob("/proc/%d/task/*/children" % pid):
        found += [int(c) for c in read(task).split()]
    return found


def bounds(points):
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return (min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1) if points else None


def union(*rects):
    left, top = min(r[0] for r in rects), min(r[1] for r in rects)
    right, bottom = max(r[0] + r[2] for r in rects), max(r[1] + r[3] for r in rects)
    return (left, top, right - left, bottom - top)


class Weston:
    """weston headless with its shell's panel, a game on it, its screenshots."""

    def __init__(self, tmp, extra_env=None, scale=1):
        self.tmp, self.scale = tmp, scale
        runtime = os.path.join(tmp, "runtime")
        os.mkdir(runtime, 0o700)
        self.env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        self.env.update(XDG_RUNTIME_DIR=runtime, WAYLAND_DISPLAY="vorlane2-stage-%d" % os.getpid(),
                        XDG_SESSION_TYPE="wayland", **(extra_env or {}))
        # --debug offers the screenshot interface to every client.
        self.weston = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", "--use-pixman", "--debug", "--idle-time=0",
             "--socket=" + self.env["WAYLAND_DISPLAY"], "--width=%d" % SIZE[0], "--height=%d" % SIZE[1],
             "--scale=%d" % scale, "--log=" + os.path.join(tmp, "weston.log")],
            env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not wait_for(lambda: os.path.exists(os.path.join(runtime, self.env["WAYLAND_DISPLAY"])), 20):
            raise RuntimeError("weston did not start")
        self.program = None
        self.shots = 0

    def close(self):
        stop(self.program)
        stop(self.weston)

    def start(self):
        for name in ("vorlane2", "vorlane2-web", "fback.jpg", "spcity.jpg"):
            shutil.copy2(os.path.join(BINDIR, name), self.tmp)
        self.out = os.path.join(self.tmp, "program.log")
        with open(self.out, "w") as f:
            self.program = subprocess.Popen([os.path.join(self.tmp, "vorlane2")], cwd=self.tmp,
                                            env=dict(self.env, WAYLAND_DEBUG="client"),
                                            stdout=f, stderr=subprocess.STDOUT)

    def log(self):
        return read(self.out)

    def origin(self):
        """Where the stage's corner stands on the output: the middle of the window's last
        configured size, which sits under the panel."""
        sizes = [m for m in CONFIGURE.finditer(self.log()) if m.group(1) != "0"]
        if not sizes:
            return None
        w, h = int(sizes[-1].group(1)), int(sizes[-1].group(2))
        return ((w - 800) // 2, SIZE[1] - h + (h - 600) // 2)

    def screenshot(self):
        """The output as rows of RGB bytes, through weston's own screenshooter."""
        folder = os.path.join(self.tmp, "shot%d" % self.shots)
        self.shots += 1
        os.mkdir(folder)
        subprocess.run(["weston-screenshooter"], cwd=folder, env=self.env, timeout=20, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        png = glob.glob(os.path.join(folder, "*.png"))[0]
        raw = subprocess.run(["convert", png, "-depth", "8", "rgb:-"], capture_output=True, check=True,
                             timeout=20).stdout
        row = SIZE[0] * self.scale * 3
        return [raw[y:y + row] for y in range(0, len(raw), row)]


def game_screen(name, timeout=10):
    """The accessible screen of that name inside the game's one window, or None."""
    import pyatspi  # here, as the accessibility bus is up by now

    def find():
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == "vorlane2":
                for node in walk(app):
                    # Screens go by their titles; the logo's is the game's name too.
                    if node is not None and node.name in TITLES.get(name, (name,)) and \
                            node.getRole() == pyatspi.ROLE_FRAME and \
                            (name != "main" or any(c.name == "< START GAME >" for c in walk(node))):
                        return node
        return None
    return wait_for(find, timeout, step=0.1)


def pixel(shot, x, y):
    return tuple(shot[y][3 * x:3 * x + 3])


PAGE_COLOUR = (0x1d, 0x2b, 0x3a)  # the home page's background


def page_place(info):
    """The web view's place in the grown information screen at (x, y): 240, 3600 twips, 7095 x 3495."""
    return (info[0] + 16, info[1] + 240, 473, 233)


def page_drawn(shot, page):
    """Whether the home page shows in that place of the shot: its background over most of
    it, its white heading, and the screen's own face just around it."""
    inside = [pixel(shot, px, py) for py in range(page[1], page[1] + page[3], 7)
              for px in range(page[0], page[0] + page[2], 7)]
    around = [pixel(shot, page[0] - 3, page[1] + 50), pixel(shot, page[0] + 50, page[1] - 3),
              pixel(shot, page[0] + 50, page[1] + page[3] + 3)]
    return inside.count(PAGE_COLOUR) > len(inside) // 2 and (255, 255, 255) in inside and PAGE_COLOUR not in around


def changed(before, after, top):
    """The bounds of what differs between two shots below the panel."""
    points = []
    for y in range(top, len(after)):
        if after[y] != before[y]:
            xs = [i // 3 for i in range(len(after[y])) if after[y][i] != before[y][i]]
            points += [(xs[0], y), (xs[-1], y)]
    return bounds(points)


@unittest.skipUnless(shutil.which("weston") and shutil.which("weston-screenshooter") and shutil.which("convert"),
                     "weston, its screenshooter or ImageMagick is not installed")
class OnWestonAlone(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.bus = start_accessibility_bus()
        global pyatspi
        import pyatspi
        pyatspi.setTimeout(10000, 15000)

    @classmethod
    def tearDownClass(cls):
        stop_accessibility_bus(cls.bus)

    def setUp(self):
        tmp = tempfile.mkdtemp(prefix="vorlane2-stage-")
        self.addCleanup(shutil.rmtree, tmp, True)
        self.w = Weston(tmp, {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_ACCESSIBILITY": "1",
                              "QTWEBENGINE_DISABLE_SANDBOX": "1"})
        self.addCleanup(self.w.close)

    def at(self, name):
        x, y, w, h = GEOMETRY[name]
        return (self.origin[0] + x, self.origin[1] + y, w, h)

    def wait_shown(self, want, bare, timeout=15):
        """Waits until what the game shows over the bare desktop spans `want`."""
        seen = []

        def look():
            seen.append(changed(bare, self.w.screenshot(), self.top))
            return seen[-1] == want
        self.assertTrue(wait_for(look, timeout, step=0.2), "shown %s, not %s" % (seen[-1:], want))

    def screen(self, name, timeout=10):
        found = game_screen(name, timeout)
        self.assertIsNotNone(found, "no accessible screen " + name)
        return found

    def press(self, screen, caption):
        buttons = {b.name: b for b in walk(self.screen(screen)) if b.getRole() == pyatspi.ROLE_PUSH_BUTTON}
        self.assertTrue(buttons[caption].queryAction().doAction(0))

    def start_game(self):
        """Starts the game on weston's settled desktop, and returns that bare desktop."""
        # The shell fades its desktop in a moment after the compositor is up.
        shots = [self.w.screenshot()]

        def settled():
            shots.append(self.w.screenshot())
            return shots[-1] == shots[-2] and pixel(shots[-1], 5, SIZE[1] - 5) != (0, 0, 0)
        self.assertTrue(wait_for(settled, 20, 0.3), "weston's shell drew no desktop")
        self.w.start()
        self.assertTrue(wait_for(self.w.origin, 15), "the game's window was never configured: " + self.w.log()[-2000:])
        self.origin = self.w.origin()
        self.top = SIZE[1] - int(CONFIGURE.findall(self.w.log())[-1][1])  # the panel's height
        self.assertGreater(self.top, 0, "no panel: the free area is the whole output")
        return shots[-1]

    def test_the_screens_stand_on_the_centred_stage_in_one_window(self):
        bare = self.start_game()
        self.wait_shown(self.at("oxbes"), bare)
        self.wait_shown(self.at("main"), bare)

        # The mode select in the menu's stead and back; then the credits over the menu.
        self.press("main", "< START GAME >")
        self.wait_shown(self.at("gemenu"), bare, 5)
        self.press("gemenu", "Close")
        self.wait_shown(self.at("main"), bare, 5)
        self.press("main", "< CREDITS >")
        menu = self.at("main")
        self.assertTrue(wait_for(lambda: pixel(self.w.screenshot(), menu[0] + 100, menu[1] + 5) == (0, 0, 0), 10, 0.2),
                        "the credits did not come over the menu")
        shot = self.w.screenshot()
        self.assertNotEqual(pixel(shot, menu[0] + 30, menu[1] + menu[3] - 3), (0, 0, 0), "the menu below is gone")
        self.assertEqual(pixel(shot, menu[0] + 30, menu[1] + menu[3] + 3),
                         pixel(bare, menu[0] + 30, menu[1] + menu[3] + 3),
                         "the window paints outside its screens")

        # One surface of the shell for every screen.
        log = self.w.log()
        self.assertEqual(len(re.findall(r"xdg_surface[@#]\d+\.get_toplevel\(", log)), 1, log[-2000:])
        self.assertTrue(any('set_title("%s")' % t in log for t in TITLES["ending"]), "the credits' title")
        self.assertIn("set_maximized()", log)
        self.assertNotIn("set_fullscreen(", log)

    def test_the_web_page_shows_inside_the_information_screen(self):
        bare = self.start_game()
        self.wait_shown(self.at("main"), bare)
        self.press("main", "< INFOMATION >")
        x, y, w, _ = self.at("info")
        self.wait_shown((x, y, w, 215), bare, 5)
        self.press("info", "OK!")
        page = page_place((x, y))
        self.assertTrue(wait_for(lambda: page_drawn(self.w.screenshot(), page), 30, 0.5),
                        "the home page never showed in its place in the web view: " + self.w.log()[-2000:])
        status = [n.name for n in walk(self.screen("info")) if n.name and "VORLANE 2" in n.name and "ホーム" in n.name]
        self.assertTrue(status, "the status line names the page")

        # A helper that stops answering keeps nothing: NO! returns to the menu at once.
        helpers = [c for c in children(self.w.program.pid) if read("/proc/%d/comm" % c).strip() == "vorlane2-web"]
        self.assertEqual(len(helpers), 1, "one web helper under the game")
        os.kill(helpers[0], signal.SIGSTOP)
        self.addCleanup(signal_if_there, helpers[0], signal.SIGCONT)
        self.press("info", "NO!")
        self.wait_shown(self.at("main"), bare, 2)
        self.assertEqual(self.w.program.poll(), None, "the game is still running")
        self.assertEqual(len(re.findall(r"xdg_surface[@#]\d+\.get_toplevel\(", self.w.log())), 1,
                         "the page opened no window of its own")

    def test_the_page_is_drawn_sharp_at_twice_the_scale(self):
        self.w.close()
        tmp = tempfile.mkdtemp(prefix="vorlane2-stage-")
        self.addCleanup(shutil.rmtree, tmp, True)
        self.w = Weston(tmp, {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_ACCESSIBILITY": "1",
                              "QTWEBENGINE_DISABLE_SANDBOX": "1"}, scale=2)
        self.addCleanup(self.w.close)
        self.start_game()
        self.press("main", "< INFOMATION >")
        self.press("info", "OK!")
        x, y, _, _ = self.at("info")
        page = tuple(2 * v for v in page_place((x, y)))  # in the output's pixels
        shot = wait_for(lambda: (lambda s: s if page_drawn(s, page) else None)(self.w.screenshot()), 30, 0.5)
        self.assertIsNotNone(shot, "the home page never showed in its place at twice the scale")
        # A page drawn at the single scale and stretched fills every 2 x 2 block with one colour;
        # one drawn at the output's own scale has its letters' edges inside the blocks.
        split = sum(1 for py in range(page[1], page[1] + page[3], 2) for px in range(page[0], page[0] + page[2], 2)
                    if len({pixel(shot, px + dx, py + dy) for dx in (0, 1) for dy in (0, 1)}) > 1)
        self.assertGreater(split, 500, "the page is stretched, not drawn at the output's scale")


if __name__ == "__main__":
    BINDIR = sys.argv.pop(1)
    unittest.main(verbosity=2)
