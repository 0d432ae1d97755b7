"""What desktops, software centres and man read about the game, as the build configures it:
each passes its own validator, and every one names the project's version.

Usage: test_packaging_files.py SOURCEDIR BUILDDIR VERSION
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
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
        for page in ("vorlane2.6", "vorlane2.ja.6"):  # English and Japanese
            path = os.path.join(BUILD, page)
            r = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", path], capture_output=True,
                               text=True, env=dict(os.environ, LC_ALL="C.UTF-8", MANROFFSEQ=""))
            self.assertEqual((r.returncode, r.stderr), (0, ""), page)
            with open(path, encoding="utf-8") as f:
                self.assertIn('"vorlane2 %s"' % VERSION, f.readline(), page)

    def test_desktops_and_software_centres_read_japanese_and_english(self):
        with open(os.path.join(SOURCE, "packaging/vorlane2.desktop"), encoding="utf-8") as f:
            keys = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
        for key in ("Name", "GenericName", "Comment"):
            self.assertTrue(keys.get(key, "").isascii() and keys.get(key + "[ja]"), key)
        with open(os.path.join(BUILD, "vorlane2.metainfo.xml"), encoding="utf-8") as f:
            meta = f.read()
        self.assertIn('<summary xml:lang="ja">', meta)
        self.assertIn('<p xml:lang="ja">', meta)

    def test_the_catalogues_install_where_the_installed_program_reads_them(self):
        with tempfile.TemporaryDirectory() as root:
            r = subprocess.run(["cmake", "--install", BUILD, "--prefix", "/usr"], capture_output=True, text=True,
                               env=dict(os.environ, DESTDIR=root))
            self.assertEqual(r.returncode, 0, r.stderr)
            program = os.path.join(root, "usr/lib/games/vorlane2")
            self.assertTrue(os.path.isdir(program))
            for po in os.listdir(os.path.join(SOURCE, "po")):
                if po.endswith(".po"):
                    self.assertTrue(os.path.isfile(os.path.join(program, "../../../share/locale", po[:-3],
                                                                "LC_MESSAGES/vorlane2.mo")), po)

    def test_the_debian_changelog_is_at_the_projects_version(self):
        with open(os.path.join(SOURCE, "debian/changelog")) as f:
            self.assertEqual(re.match(r"vorlane2 \(([^)]*)\)", f.readline()).group(1), VERSION)


if __name__ == "__main__":
    SOURCE, BUILD, VERSION = sys.argv.pop(1), sys.argv.pop(1), sys.argv.pop(1)
    unittest.main(verbosity=2)
