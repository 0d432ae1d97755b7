"""The game beside another program under real window managers, on a private Xvfb: one
entry for task switchers (the top screen), Alt+Tab back to it, no keyboard taken from a
program the player switched to, minimising, and windows destroyed by another client.

Usage: test_beside.py BINDIR
"""
import os
import shutil
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xhold  # noqa: E402
import xrequests  # noqa: E402
from xsession import XSession  # noqa: E402
from test_desktops import CREDITS_LINK, at, expect  # noqa: E402
from test_e2e import centre  # noqa: E402

BINDIR = None
ORIGIN = (112, 84)  # the stage's corner at 1024 x 768
URGENCY = 1 << 8    # WM_HINTS flag
ALL_DESKTOPS = 0xFFFFFFFF


class Look:
    """What the X server says about windows: properties, map state, the active one."""

    def __init__(self, x):
        self.x = x

    def prop(self, wid, name):
        return self.x._run("xprop", "-len", "64", "-id", wid, name)

    def states(self, wid):
        return self.prop(wid, "_NET_WM_STATE")

    def urgent(self, wid):
        """The urgency bit of WM_HINTS, which the window itself sets."""
        hints = self.x._run("xprop", "-id", wid, "-f", "WM_HINTS", "32x", " $0\n", "WM_HINTS").split()
        flags = int(hints[-1], 16) if len(hints) > 1 and hints[-1].startswith("0x") else 0
        return bool(flags & URGENCY)

    def attention(self, wid):
        return "_NET_WM_STATE_DEMANDS_ATTENTION" in self.states(wid) or self.urgent(wid)

    def desktop(self, wid):
        """The workspace the window manager keeps the window on (0xFFFFFFFF: all), or None."""
        got = self.prop(wid, "_NET_WM_DESKTOP").split("=")
        return int(got[1]) if len(got) == 2 else None

    def stacking(self):
        """The managed windows bottom to top, as the window manager stacks them."""
        ids = self.x._run("xprop", "-root", "_NET_CLIENT_LIST_STACKING").split("#")[-1].replace(",", " ").split()
        return [str(int(h, 16)) for h in ids if h.startswith("0x")]

    def entries(self):
        """The game's windows a task bar lists, from the window manager's list of clients."""
        ids = self.x._run("xprop", "-root", "_NET_CLIENT_LIST").split("#")[-1].replace(",", " ").split()
        return sorted(str(int(h, 16)) for h in ids if h.startswith("0x") and
                      '"VORLANE 2' in self.prop(str(int(h, 16)), "_NET_WM_NAME") and
                      "SKIP_TASKBAR" not in self.states(str(int(h, 16))))

    def active(self):
        return self.x._run("xdotool", "getactivewindow").strip()

    def viewable(self, wid):
        """Shown: mapped and not minimised (a compositing manager may keep a minimised window mapped)."""
        return "IsViewable" in self.x._run("xwininfo", "-id", wid) and "Iconic" not in self.prop(wid, "WM_STATE")

    def listed(self, wid):
        """A normal window the task bar, the pager and the task switcher list, named after the game,
        with its icon: a description of what is wrong, or ''."""
        wrong = []
        if "_NET_WM_WINDOW_TYPE_NORMAL" not in self.prop(wid, "_NET_WM_WINDOW_TYPE"):
            wrong.append("type " + self.prop(wid, "_NET_WM_WINDOW_TYPE").strip())
        if "SKIP" in self.states(wid):
            wrong.append("states " + self.states(wid).strip())
        if '"VORLANE 2' not in self.prop(wid, "_NET_WM_NAME"):
            wrong.append("name " + self.prop(wid, "_NET_WM_NAME").strip())
        if "not found" in self.prop(wid, "_NET_WM_ICON") or "=" not in self.prop(wid, "_NET_WM_ICON"):
            wrong.append("no icon")
        return ", ".join(wrong)


def stop_ungrabbed(x):
    """Stops the window manager at a moment it does not hold the server: xfwm4 grabs it while
    it frames a window, and stopped inside a grab it would stall every other client."""
    for _ in range(20):
        os.killpg(x.wm.pid, signal.SIGSTOP)
        try:
            subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=x.env, capture_output=True, timeout=3)
            return
        except subprocess.TimeoutExpired:
            os.killpg(x.wm.pid, signal.SIGCONT)
            time.sleep(0.2)
    raise AssertionError("the window manager never let go of the server")


class BesideAnotherProgram(unittest.TestCase):
    """An xterm over the game; the player switches between them as a desktop offers."""

    def session(self, wm):
        program = next(a for a in XSession.WINDOW_MANAGERS[wm] if a not in ("dbus-run-session", "--"))
        for tool in (program, "xterm"):
            if not shutil.which(tool):
                self.skipTest(tool + " is not installed")
        x = XSession(BINDIR, size="1024x768")
        self.addCleanup(x.close)
        x.start_window_manager(wm)
        self.addCleanup(x.stop_window_manager)
        # Over the whole stage: no corner of the game to click.
        term = subprocess.Popen(["xterm", "-name", "vl-other", "-geometry", "170x58+0+0", "-e", "cat"], env=x.env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (term.kill(), term.wait()))
        other = x.wait_for(lambda: x._run("xdotool", "search", "--onlyvisible", "--classname", "vl-other").split(), 10)
        self.assertIsNotNone(other, "no xterm")
        return x, Look(x), other[0]

    def alt_tab(self, x):
        x._run("xdotool", "keydown", "alt")
        time.sleep(0.1)
        x._run("xdotool", "keydown", "Tab")
        time.sleep(0.1)
        x._run("xdotool", "keyup", "Tab")
        time.sleep(0.3)
        x._run("xdotool", "keyup", "alt")

    def switch_to(self, x, wid):
        """What a click on a task bar entry or a pager does: _NET_ACTIVE_WINDOW from a pager."""
        x._run("xdotool", "windowactivate", wid)

    def comes_back(self, x, look, window, how):
        self.alt_tab(x)
        self.assertTrue(x.wait_for(lambda: look.active() == window.id and look.viewable(window.id), 3),
                        "%s did not bring the game back: active %s, %s" % (how, look.active(), x.windows()))

    def walk(self, wm, minimise_key=None):
        x, look, other = self.session(wm)
        # The player turns to the xterm as the logo comes up, while the window manager is busy
        # (stopped for a moment): it hears of the switch after the logo's map, and the game
        # hears of its map after the switch. The logo does not take the keyboard back, and
        # the menu opens without it, asking for attention, the ICCCM's way too.
        stop_ungrabbed(x)
        try:
            x.start()
            self.assertTrue(x.wait_for(lambda: x._run("xdotool", "search", "--name", "^VORLANE 2$").split(), 15),
                            "no logo window")
            time.sleep(0.5)  # shown, as far as the game goes
            self.switch_to(x, other)
        finally:
            os.killpg(x.wm.pid, signal.SIGCONT)
        expect(x, at(ORIGIN, "oxbes"), 2)
        self.assertTrue(x.wait_for(lambda: look.active() == other, 2), "the xterm did not become active")
        time.sleep(0.5)
        self.assertEqual(look.active(), other, "the logo took the keyboard back from the xterm")
        menu = expect(x, at(ORIGIN, "main"), 2.2 + 3)
        self.assertTrue(x.wait_for(lambda: look.attention(menu.id), 2), "the menu did not ask for attention")
        self.assertTrue(look.urgent(menu.id), "the menu did not set the urgency bit")
        time.sleep(0.5)
        self.assertEqual(look.active(), other, "the menu took the keyboard from the xterm")
        self.assertEqual(look.listed(menu.id), "", "the menu is not the game's entry")

        # The player's next switch lands on the menu, which then stops asking.
        self.comes_back(x, look, menu, "Alt+Tab")
        self.assertTrue(x.wait_for(lambda: not look.attention(menu.id), 2), "the menu still asks for attention")

        # Minimised, it comes back through the task switcher.
        if minimise_key:
            x.key(minimise_key)
        else:
            x._run("xdotool", "windowminimize", menu.id)  # WM_CHANGE_STATE IconicState
        self.assertTrue(x.wait_for(lambda: not look.viewable(menu.id), 3), "the menu was not minimised")
        self.switch_to(x, other)
        x.wait_for(lambda: look.active() == other, 2)
        self.comes_back(x, look, menu, "Alt+Tab after minimising")

        # The credits over the menu: the credits are the entry, the menu is none.
        x.click(*centre(menu, CREDITS_LINK))
        credits = x.wait_for(lambda: next((w for w in x.windows() if (w.x, w.y) == at(ORIGIN, "ending")[:2]), None), 5)
        self.assertIsNotNone(credits, "no credits: %s" % x.windows())
        self.assertTrue(x.wait_for(lambda: look.active() == credits.id, 2), "the credits did not take the keyboard")
        self.assertEqual(look.listed(credits.id), "", "the credits are not the game's entry")
        self.assertTrue(x.wait_for(lambda: "_NET_WM_STATE_SKIP_TASKBAR" in look.states(menu.id) and
                                   "_NET_WM_STATE_SKIP_PAGER" in look.states(menu.id), 2),
                        "the covered menu is listed: %s" % look.states(menu.id))

        # Minimised while they grow, the credits stay minimised, the menu with them; a panel's
        # click brings both back as they were: the credits over the menu, one entry.
        x._run("xdotool", "windowminimize", credits.id)
        self.assertTrue(x.wait_for(lambda: not look.viewable(credits.id) and not look.viewable(menu.id), 3),
                        "the credits and the menu were not minimised")
        time.sleep(1)  # ten steps of the roll
        self.assertFalse(look.viewable(credits.id) or look.viewable(menu.id), "the minimise did not stick")
        self.switch_to(x, credits.id)
        self.assertTrue(x.wait_for(lambda: look.active() == credits.id and look.viewable(menu.id), 3),
                        "the panel did not bring the game back: %s" % x.windows())
        self.assertTrue(x.wait_for(lambda: look.entries() == [credits.id], 2),
                        "not the credits alone listed: %s, the menu's states %s" % (look.entries(), look.states(menu.id)))
        over = lambda: look.stacking().index(credits.id) > look.stacking().index(menu.id)  # noqa: E731
        self.assertTrue(x.wait_for(over, 2), "the menu came back over the credits: %s" % look.stacking())

        # Minimising the top screen takes the covered one with it, and both come back; a
        # covered screen is never left minimised under a shown one.
        for target in (credits, menu):
            x._run("xdotool", "windowminimize", target.id)
            self.assertTrue(x.wait_for(lambda: not look.viewable(credits.id) or look.viewable(menu.id), 3))
            time.sleep(0.5)
            if look.viewable(credits.id):
                self.assertTrue(look.viewable(menu.id), "the covered menu stayed minimised")
                continue
            self.assertTrue(x.wait_for(lambda: not look.viewable(menu.id), 3), "the menu stayed behind, out of reach")
            self.switch_to(x, other)
            x.wait_for(lambda: look.active() == other, 2)
            self.comes_back(x, look, credits, "Alt+Tab after minimising the credits")
            self.assertTrue(x.wait_for(lambda: look.viewable(menu.id), 3), "the covered menu did not come back")

        # Another client destroys the covered menu's window: the menu gets a new one, under
        # the credits; destroying the credits' window is their close request: the game ends.
        x._run("xdotool", "windowclose", menu.id)
        again = x.wait_for(lambda: next((w for w in x.windows() if w.geometry == at(ORIGIN, "main") and
                                         w.id != menu.id), None), 5)
        self.assertIsNotNone(again, "the destroyed menu did not come back: %s" % x.windows())
        self.assertEqual(look.listed(credits.id), "", "the credits lost their entry")
        self.assertIn("_NET_WM_STATE_SKIP_TASKBAR", look.states(again.id), "the new menu window is listed")
        # The growing credits reach over the menu's top edge: black there, not the menu's strip.
        self.assertTrue(x.wait_for(lambda: x.pixel(again.x + 100, again.y + 5) == (0, 0, 0), 15.6),
                        "the new menu window rose over the credits")
        x._run("xdotool", "windowclose", credits.id)
        self.assertEqual(x.wait_exit(5), 0, "destroying the credits' window did not end the game")

    def test_openbox(self):
        self.walk("openbox")

    def test_xfwm4_with_focus_stealing_prevention(self):
        self.walk("xfwm4")

    def test_mutter(self):
        self.walk("mutter")

    def test_kwin_x11_with_its_minimise_key(self):
        self.walk("kwin", minimise_key="super+Next")


class LaunchedWhileThePlayerTurnsAway(unittest.TestCase):
    """The player launches the game from a terminal and clicks another program while the game
    is still coming up: the click is newer than the launch, and no screen takes the keyboard.
    Under the managers that weigh the time an activation request carries (openbox grants an
    application's request whatever its time)."""

    session = BesideAnotherProgram.session

    def launch(self, wm):
        x, look, other = self.session(wm)
        shell = subprocess.Popen(["xterm", "-name", "vl-shell", "-geometry", "30x6+760+640", "-e", "cat"],
                                 env=x.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (shell.kill(), shell.wait()))
        term = x.wait_for(lambda: x._run("xdotool", "search", "--onlyvisible", "--classname", "vl-shell").split(), 10)
        self.assertIsNotNone(term, "no terminal to launch from")
        x.click(840, 700)
        self.assertTrue(x.wait_for(lambda: look.active() == term[0], 3), "the terminal did not become active")
        # A player's next click comes later than a window manager takes to settle the focus it
        # gave: mutter missed a click on the other xterm made a moment after it (every time
        # after a pager's switch, and once under load after a click).
        time.sleep(1)
        return x, look, other

    def turn_away(self, x, look, other):
        x.click(20, 400)  # the other program, with a real click the window manager stamps
        self.assertTrue(x.wait_for(lambda: look.active() == other, 3), "the click did not turn to the other xterm")

    def stays_away(self, x, look, other):
        expect(x, at(ORIGIN, "oxbes"), 10)
        time.sleep(1)
        self.assertEqual(look.active(), other, "the logo took the keyboard from the program the player turned to")
        expect(x, at(ORIGIN, "main"), 2.2 + 3)
        time.sleep(0.5)
        self.assertEqual(look.active(), other, "the menu took the keyboard from the program the player turned to")

    def over_a_slow_link(self, wm):
        """The display reached slowly: the game's check that it is there gets through, Qt's own
        connection waits until the player has clicked."""
        x, look, other = self.launch(wm)
        link = xhold.HeldDisplay(x.display, passing=1)
        self.addCleanup(link.close)
        x.start(env={"DISPLAY": link.display})
        self.assertTrue(link.held.wait(10), "the game never opened a second connection")
        self.turn_away(x, look, other)
        link.go()
        self.stays_away(x, look, other)

    def from_a_menu(self, wm):
        """A launcher's startup notification says when the player chose the game; the game's
        process comes to run only after the player's click."""
        x, look, other = self.launch(wm)
        server = xrequests.connect(x.display)
        self.addCleanup(server.shutdown)
        launched = server.server_time()
        x.start(env={"DESKTOP_STARTUP_ID": "vl-shell-%d_TIME%d" % (os.getpid(), launched)}, stopped=True)
        self.turn_away(x, look, other)
        os.kill(x.proc.pid, signal.SIGCONT)
        self.stays_away(x, look, other)

    def test_xfwm4_with_focus_stealing_prevention(self):
        self.over_a_slow_link("xfwm4")
        self.from_a_menu("xfwm4")

    def test_mutter(self):
        self.over_a_slow_link("mutter")
        self.from_a_menu("mutter")

    def test_kwin_x11(self):
        self.over_a_slow_link("kwin")
        self.from_a_menu("kwin")


class OnWorkspaces(unittest.TestCase):
    """The credits over the menu, moved to another workspace as a pager or wmctrl moves a
    window: the game goes as one, and onto every workspace the same way, and stays stacked
    as it was when the player comes back to it from another program."""

    def title_menu(self, wm):
        """The game at its title menu under `wm`, with two workspaces."""
        program = next(a for a in XSession.WINDOW_MANAGERS[wm] if a not in ("dbus-run-session", "--"))
        for tool in (program, "wmctrl"):
            if not shutil.which(tool):
                self.skipTest(tool + " is not installed")
        x = XSession(BINDIR, size="1024x768")
        self.addCleanup(x.close)
        x.start_window_manager(wm)
        self.addCleanup(x.stop_window_manager)
        # KWin starts with one workspace; a pager asks for more.
        if len(x._run("wmctrl", "-d").splitlines()) < 2:
            x._run("wmctrl", "-n", "2")
        self.assertTrue(x.wait_for(lambda: len(x._run("wmctrl", "-d").splitlines()) >= 2, 3), "one workspace only")
        x.start()
        return x, Look(x), expect(x, at(ORIGIN, "main"), 15)

    def moves(self, wm, kept_mapped=False):
        x, look, menu = self.title_menu(wm)
        x.click(*centre(menu, CREDITS_LINK))
        credits = x.wait_for(lambda: next((w for w in x.windows() if (w.x, w.y) == at(ORIGIN, "ending")[:2]), None), 5)
        self.assertIsNotNone(credits, "no credits: %s" % x.windows())
        both = lambda desktop: look.desktop(credits.id) == desktop and look.desktop(menu.id) == desktop  # noqa: E731
        # What the screen shows: the credits' white title in their first rows (every background
        # here is darker), and both windows mapped unless the manager keeps them mapped anyway.
        lit = lambda: any(min(px) > 200 for px in zip(*[iter(x.grab(credits.x, credits.y, credits.w, 60))] * 3))  # noqa: E731
        mapped = lambda: look.viewable(credits.id) and look.viewable(menu.id)  # noqa: E731
        shown = lambda: lit() and mapped()  # noqa: E731
        gone = lambda: not lit() and (kept_mapped or not look.viewable(credits.id) and not look.viewable(menu.id))  # noqa: E731
        over = lambda: look.stacking().index(credits.id) > look.stacking().index(menu.id)  # noqa: E731

        x._run("wmctrl", "-i", "-r", credits.id, "-t", "1")
        self.assertTrue(x.wait_for(lambda: both(1), 3), "not both on workspace 1: credits %s, menu %s" %
                        (look.desktop(credits.id), look.desktop(menu.id)))
        self.assertTrue(x.wait_for(gone, 3), "the game still shows on workspace 0")
        x._run("wmctrl", "-s", "1")
        self.assertTrue(x.wait_for(lambda: shown() and over(), 3), "the game does not show on workspace 1: %s" %
                        x.windows())

        # A pager's "all workspaces": _NET_WM_DESKTOP 0xFFFFFFFF, to the window manager.
        pager = xrequests.connect(x.display)
        self.addCleanup(pager.shutdown)
        pager.client_message(pager.root, int(credits.id), "_NET_WM_DESKTOP", [ALL_DESKTOPS, 2], 0x180000)
        pager.sync()
        self.assertTrue(x.wait_for(lambda: both(ALL_DESKTOPS), 3), "not both on every workspace: credits %s, menu %s" %
                        (look.desktop(credits.id), look.desktop(menu.id)))
        x._run("wmctrl", "-s", "0")
        self.assertTrue(x.wait_for(lambda: shown() and over(), 3), "the game does not show on workspace 0: %s, "
                        "lit %s, mapped %s, stacking %s" % (x.windows(), lit(), mapped(), look.stacking()))

        # The player turns to a program of this workspace alone and switches: the window
        # manager gives the keyboard to the window it last gave it to there, which may be
        # the covered menu, and mutter raises that window as well.
        term = subprocess.Popen(["xterm", "-name", "vl-corner", "-geometry", "12x3+0+0", "-e", "cat"], env=x.env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (term.kill(), term.wait()))
        other = x.wait_for(lambda: x._run("xdotool", "search", "--onlyvisible", "--classname", "vl-corner").split(), 10)
        self.assertIsNotNone(other, "no xterm")
        time.sleep(1)  # settled, as a player's click comes
        x.click(20, 20)
        self.assertTrue(x.wait_for(lambda: look.active() == other[0], 3), "the click did not turn to the xterm")
        time.sleep(1)
        x._run("wmctrl", "-s", "1")
        self.assertTrue(x.wait_for(lambda: shown() and over(), 3), "the game does not show on workspace 1 once more: "
                        "%s, lit %s, mapped %s, stacking %s" % (x.windows(), lit(), mapped(), look.stacking()))
        # The keyboard the manager offered the menu, if it did, went on to the credits: not
        # left with the xterm on the workspace the player left.
        time.sleep(0.5)
        self.assertIn(look.active(), ("", credits.id), "the keyboard is not with the credits")

    def opened_on_every_workspace(self, wm):
        """The title menu on every workspace: the credits opened from it are there too, and
        have the keyboard (mutter moves a window with an owner that a program activates onto
        the workspace in view, out of every workspace, and its owners with it)."""
        x, look, menu = self.title_menu(wm)
        pager = xrequests.connect(x.display)
        self.addCleanup(pager.shutdown)
        pager.client_message(pager.root, int(menu.id), "_NET_WM_DESKTOP", [ALL_DESKTOPS, 2], 0x180000)
        pager.sync()
        self.assertTrue(x.wait_for(lambda: look.desktop(menu.id) == ALL_DESKTOPS, 3), "the menu is not on every workspace")
        x.click(*centre(menu, CREDITS_LINK))
        credits = x.wait_for(lambda: next((w for w in x.windows() if (w.x, w.y) == at(ORIGIN, "ending")[:2]), None), 5)
        self.assertIsNotNone(credits, "no credits: %s" % x.windows())
        self.assertTrue(x.wait_for(lambda: look.active() == credits.id, 3), "the credits do not have the keyboard")
        time.sleep(0.5)
        self.assertEqual((look.desktop(credits.id), look.desktop(menu.id)), (ALL_DESKTOPS, ALL_DESKTOPS),
                         "not both on every workspace")

    def test_openbox(self):
        self.moves("openbox")

    def test_xfwm4(self):
        self.moves("xfwm4")

    def test_mutter(self):
        self.moves("mutter")

    def test_credits_opened_on_every_workspace_mutter(self):
        self.opened_on_every_workspace("mutter")

    def test_credits_opened_on_every_workspace_xfwm4(self):
        self.opened_on_every_workspace("xfwm4")

    def test_kwin_x11(self):
        # KWin keeps the windows of other workspaces mapped for its thumbnails and leaves them unpainted.
        self.moves("kwin", kept_mapped=True)


class DestroyedWithoutWindowManager(unittest.TestCase):
    def test_logo_comes_back_and_the_menu_closes(self):
        # The logo ignores close requests: a new window, and the menu still follows at 2.2 s.
        # The menu's request is its close box: the game ends.
        x = XSession(BINDIR, size="1024x768")
        self.addCleanup(x.close)
        x.start()
        logo = expect(x, at(ORIGIN, "oxbes"), 15)
        x._run("xdotool", "windowclose", logo.id)
        again = x.wait_for(lambda: next((w for w in x.windows() if w.id != logo.id), None), 2)
        self.assertIsNotNone(again, "the logo did not come back")
        self.assertEqual(again.geometry, at(ORIGIN, "oxbes"))
        menu = expect(x, at(ORIGIN, "main"), 2.2 + 3)
        x._run("xdotool", "windowclose", menu.id)
        self.assertEqual(x.wait_exit(5), 0, "destroying the menu's window did not end the game")
        with open(os.path.join(x.tmp, "program.log")) as f:
            self.assertNotIn("XCB error", f.read())


if __name__ == "__main__":
    BINDIR = sys.argv.pop(1)
    unittest.main(verbosity=2)
