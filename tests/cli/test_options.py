"""The built program's command line, answered before any window: help, version, a bad
option, and no display to open.

Usage: test_options.py PROGRAM VERSION
"""
import os
import subprocess
import sys
import unittest

PROGRAM = VERSION = None


def run(*args, **env):
    base = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    base.update(env)
    return subprocess.run([PROGRAM, *args], env=base, capture_output=True, text=True, timeout=30)


class Options(unittest.TestCase):
    def test_version_and_help_answer_without_a_display(self):
        r = run("--version")
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, "vorlane2 %s\n" % VERSION, ""))
        r = run("--help")
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        for word in ("--origin X,Y", "--help", "--version", "-platform", "fback.jpg", "spcity.jpg", "vlnscore.vrln",
                     "hitscore.vrln", "vorlane2-web", "XDG_DATA_HOME", "HOME", "DISPLAY", "WAYLAND_DISPLAY",
                     "QT_QPA_PLATFORM", "QT_SCALE_FACTOR", "QTWEBENGINE_DISABLE_SANDBOX", "VORLANE2_WEB_DEBUG",
                     "LANGUAGE", "LC_MESSAGES", "vorlane2.mo", "po/vorlane2.pot", "--history", "--letters",
                     "history.sqlite"):
            self.assertIn(word, r.stdout)

    def test_a_bad_option_is_an_error_with_status_2(self):
        for args in (["--frobnicate"], ["--origin", "12"], ["stray"]):
            r = run(*args)
            self.assertEqual((r.returncode, r.stdout), (2, ""), args)
            self.assertIn("vorlane2: ", r.stderr)

    def test_no_display_is_one_line_and_status_1(self):
        # Qt would abort (status 134) with a page of advice; the player gets one line.
        for args, env in (([], {}), (["-platform", "xcb"], {}), ([], {"DISPLAY": ":979"}),
                          ([], {"QT_QPA_PLATFORM": "xcb", "DISPLAY": "nowhere:0"}),
                          (["-display", ":979"], {"DISPLAY": ":0"})):
            r = run(*args, **env)
            self.assertEqual((r.returncode, r.stdout), (1, ""), (args, env, r.stderr))
            self.assertEqual(len(r.stderr.splitlines()), 1, r.stderr)
            self.assertTrue(r.stderr.startswith("vorlane2: "), r.stderr)


if __name__ == "__main__":
    PROGRAM, VERSION = sys.argv.pop(1), sys.argv.pop(1)
    unittest.main(verbosity=2)
