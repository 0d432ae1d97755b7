"""What desktops, software centres and man read about the game, as the build configures it:
each passes its own validator, and every one names the project's version.

Usage: test_packaging_files.py SOURCEDIR BUILDDIR VERSION
"""
import os
import re
import shutil
import subprocess
import sys
import unittest

SOURCE = BUILD = VERSION = None


class PackagingFiles(unittest.TestCase):
    @unittest.skipUnless(shutil.which("desktop-file-validate"), "desktop-file-utils is not installed")
    def test_the_desktop_entry_validates(self):
        r = subprocess.run(["desktop-file-validate", os.path.join(SOURCE, "packaging/vorlane2.desktop")],
                           capture_output=True, text=True)
        self.assertEqual((r.returncode, r.stdout), (0, ""))

    @unittest.skipUnless(shutil.which("appstreamcli"), "appstream is not installed")
    def test_the_metainfo_validates_and_names_this_release(self):
        path = os.path.join(BUILD, "vorlane2.metainfo.xml")
        r = subprocess.run(["appstreamcli", "validate", "--no-net", path], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout)
        with open(path) as f:
            self.assertIn('<release version="%s"' % VERSION, f.read())

    @unittest.skipUnless(shutil.which("man"), "man-db is not installed")
    def test_the_manual_page_renders_without_warnings_and_names_the_version(self):
        path = os.path.join(BUILD, "vorlane2.6")
        r = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", path], capture_output=True,
                           text=True, env=dict(os.environ, LC_ALL="C.UTF-8", MANROFFSEQ=""))
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        with open(path) as f:
            self.assertIn('"vorlane2 %s"' % VERSION, f.readline())

    def test_the_debian_changelog_is_at_the_projects_version(self):
        with open(os.path.join(SOURCE, "debian/changelog")) as f:
            self.assertEqual(re.match(r"vorlane2 \(([^)]*)\)", f.readline()).group(1), VERSION)


if __name__ == "__main__":
    SOURCE, BUILD, VERSION = sys.argv.pop(1), sys.argv.pop(1), sys.argv.pop(1)
    unittest.main(verbosity=2)
