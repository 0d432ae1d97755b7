"""The real program with the Japanese input methods players run: IBus and Fcitx 5, each with
Mozc switched to Japanese input. The sprint still gets every letter key; the information
screen's address box composes Japanese.

Input methods stay inert for root, so as root this runs itself as the user nobody, with a
home and a session bus of its own.

Usage: test_input_methods.py BINDIR
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_layouts  # noqa: E402
from test_layouts import Player, keycodes, points, US  # noqa: E402
from xsession import stop  # noqa: E402

NIHONGO = ([57, 31, 43, 32, 57, 42, 32], "にほんご")  # the keys N I H O N G O
ZENKAKU_HANKAKU = 49  # the JIS key left of 1: Japanese input on and off
RETURN = 36
FCITX_PROFILE = """[Groups/0]
Name=Default
Default Layout=jp
DefaultIM=mozc

[Groups/0/Items/0]
Name=keyboard-jp
Layout=

[Groups/0/Items/1]
Name=mozc
Layout=

[GroupOrder]
0=Default
"""


class InputMethods(Player, unittest.TestCase):
    def setUp(self):
        self.session()
        self.x.set_layout("jp")
        self.im = None

    def tearDown(self):
        if self.im is not None:
            os.killpg(self.im.pid, 15)
            self.im.wait()

    def start_im(self, command, module, ready):
        """Starts an input method daemon on the session's display; the program will use it."""
        self.im = subprocess.Popen(command, env=self.x.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   start_new_session=True)
        self.assertTrue(self.x.wait_for(ready, 20, step=0.2), "%s did not start" % command[0])
        self.x.env.update(QT_IM_MODULE=module, XMODIFIERS="@im=" + module)

    def play(self, name, japanese_on):
        """A word composed in the address box once japanese_on() has switched Japanese input
        on, then the sprint's letters."""
        self.x.start()
        box = self.address_box()
        japanese_on()
        keys, word = NIHONGO
        for code in keys:
            self.x.press_keycode(code)
        self.x.press_keycode(RETURN)  # the input method puts the word into the box
        text = box.queryText()
        composed = self.x.wait_for(lambda: word in text.getText(0, -1), 5)
        self.x.keep_shot(name)
        self.assertTrue(composed, "the box holds %r" % text.getText(0, -1))

        self.x.key("Escape")
        score, letters = self.open_game("< ZEVORUVI TYPE >", "zevoruvi")
        codes = keycodes(US)
        for _ in range(5):
            before, shown = points(score), letters[0].name
            self.x.press_keycode(codes[shown])
            self.assertTrue(self.x.wait_for(lambda: points(score) != before, 3), "%s did not strike" % shown)
            self.x.wait_for(lambda: letters[0].name != shown, 0.2, step=0.01)
        stop(self.x.proc)

    def test_ibus_with_mozc(self):
        ibus = lambda *a: subprocess.run(["ibus", *a], env=self.x.env, capture_output=True,  # noqa: E731
                                         text=True, timeout=10)
        self.start_im(["ibus-daemon", "--replace", "--panel", "disable"], "ibus",
                      lambda: ibus("engine", "mozc-jp") and ibus("engine").stdout.strip() == "mozc-jp")
        # Mozc comes up with its Japanese input off; its key turns it on.
        self.play(self.id(), lambda: self.x.press_keycode(ZENKAKU_HANKAKU))

    def test_fcitx5_with_mozc(self):
        folder = os.path.join(self.x.env["HOME"], ".config", "fcitx5")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "profile"), "w") as f:
            f.write(FCITX_PROFILE)
        ask = ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
               "org.freedesktop.DBus.NameHasOwner", "string:org.fcitx.Fcitx5"]
        self.start_im(["fcitx5", "--replace", "--disable=wayland,notificationitem,kimpanel"], "fcitx",
                      lambda: "true" in subprocess.run(ask, capture_output=True, text=True).stdout)
        state = lambda: subprocess.run(["fcitx5-remote"], env=self.x.env, capture_output=True,  # noqa: E731
                                       text=True, timeout=10).stdout.strip()

        def japanese_on():
            # The box's input context comes a moment after its focus: 1 while it is off, 2 on.
            self.assertTrue(self.x.wait_for(lambda: state() in ("1", "2"), 5, step=0.1), "no input context")
            if state() == "1":
                self.x.press_keycode(ZENKAKU_HANKAKU)
            self.assertTrue(self.x.wait_for(lambda: state() == "2", 5, step=0.1), "Japanese input did not come on")
        self.play(self.id(), japanese_on)


def as_nobody(bindir):
    """Runs this file again as nobody, in a home of its own on a session bus of its own. The
    suites and the program go there too: a clone in root's home is out of nobody's reach."""
    home = tempfile.mkdtemp(prefix="vorlane2-im-")
    try:
        shutil.copytree(os.path.dirname(os.path.abspath(__file__)), os.path.join(home, "gui"),
                        ignore=shutil.ignore_patterns("__pycache__"))
        shutil.copytree(bindir, os.path.join(home, "bin"))
        for folder, dirs, files in os.walk(home):
            for entry in [folder] + [os.path.join(folder, f) for f in files]:
                shutil.chown(entry, "nobody", "nogroup")
        env = {"HOME": home, "PATH": "/usr/bin:/bin", "LANG": "C.UTF-8"}
        return subprocess.run(["runuser", "-u", "nobody", "--", "env", "-i", *("%s=%s" % kv for kv in env.items()),
                               "dbus-run-session", "--", "/usr/bin/python3", "-W", "ignore",
                               os.path.join(home, "gui", os.path.basename(__file__)), os.path.join(home, "bin")]).returncode
    finally:
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    test_layouts.BINDIR = os.path.abspath(sys.argv.pop(1))
    if os.getuid() == 0:
        sys.exit(as_nobody(test_layouts.BINDIR))
    unittest.main()
