"""The Debian package as a distribution would take it: built by `make deb`, checked by
lintian, desktop-file-validate and appstreamcli, installed with apt, played from its desktop
entry by a player with a fresh home on a private Xvfb, then purged without a trace.

Runs as root (it installs a package); leaves the machine as it found it.
Usage: test_package.py SOURCEDIR VERSION
"""
import configparser
import glob
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import XSession  # noqa: E402
from test_e2e import AT, GEOMETRY, centre  # noqa: E402

SOURCE = VERSION = None
SKIP = 77


def run(*args, **kw):
    return subprocess.run(args, capture_output=True, text=True, **kw)


def apt(*args):
    """apt-get, waiting out another user's dpkg lock."""
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    for _ in range(60):
        r = run("apt-get", "-y", "-q", "-o", "DPkg::Lock::Timeout=60", *args, env=env)
        if r.returncode == 0 or "lock" not in r.stderr.lower():
            return r
        time.sleep(5)
    return r


def installed_packages():
    return set(run("dpkg-query", "-W", "-f", "${db:Status-Abbrev} ${Package}\n").stdout.split("\n"))


def expect(x, geometry, timeout=5):
    got = x.wait_for(lambda: next((w for w in x.windows() if w.geometry == geometry), None), timeout)
    if got is None:
        raise AssertionError("no window at %s: %s" % (geometry, x.windows()))
    return got


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        r = run("make", "-C", SOURCE, "deb", env=dict(os.environ, MAKEFLAGS=""))
        if r.returncode != 0:
            raise AssertionError("make deb failed:\n" + r.stdout[-4000:] + r.stderr[-4000:])
        cls.deb = os.path.join(SOURCE, "build/deb/vorlane2_%s_%s.deb" % (
            VERSION, run("dpkg", "--print-architecture").stdout.strip()))
        cls.unpacked = tempfile.mkdtemp(prefix="vorlane2-deb-")
        subprocess.run(["dpkg-deb", "-x", cls.deb, cls.unpacked], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.unpacked, True)

    def test_the_package_follows_debian_and_its_checkers_pass(self):
        changes = glob.glob(os.path.join(SOURCE, "build/deb/*.changes"))
        self.assertEqual(len(changes), 1, changes)
        lintian = run("lintian", "--fail-on", "error", changes[0])
        print("lintian:\n" + lintian.stdout, file=sys.stderr)
        self.assertEqual(lintian.returncode, 0)
        self.assertNotIn("\nE: ", "\n" + lintian.stdout)
        self.assertTrue(glob.glob(os.path.join(SOURCE, "build/deb/vorlane2-dbgsym_*.*deb")))

        u = self.unpacked
        for path in ("usr/games/vorlane2", "usr/lib/games/vorlane2/vorlane2", "usr/lib/games/vorlane2/vorlane2-web",
                     "usr/lib/games/vorlane2/fback.jpg", "usr/share/games/vorlane2/spcity.jpg",
                     "usr/share/applications/vorlane2.desktop", "usr/share/icons/hicolor/256x256/apps/vorlane2.png",
                     "usr/share/metainfo/example.vorlane2.vorlane2.metainfo.xml", "usr/share/man/man6/vorlane2.6.gz",
                     "usr/share/doc/vorlane2/copyright"):
            self.assertTrue(os.path.exists(os.path.join(u, path)), path)
        self.assertEqual(os.readlink(os.path.join(u, "usr/games/vorlane2")), "../lib/games/vorlane2/vorlane2")
        with open(os.path.join(u, "usr/share/doc/vorlane2/copyright")) as f:
            self.assertIn("License: Expat", f.read())
        # Stripped: the symbols are in the dbgsym package.
        sections = run("readelf", "-S", os.path.join(u, "usr/lib/games/vorlane2/vorlane2")).stdout
        self.assertNotIn(".debug_info", sections)
        self.assertEqual(run("desktop-file-validate", os.path.join(u, "usr/share/applications/vorlane2.desktop")).stdout, "")
        meta = run("appstreamcli", "validate", "--no-net", os.path.join(u, "usr/share/metainfo/example.vorlane2.vorlane2.metainfo.xml"))
        self.assertEqual(meta.returncode, 0, meta.stdout)
        for word in ('<release version="%s"' % VERSION, "<screenshot", "<content_rating"):
            with open(os.path.join(u, "usr/share/metainfo/example.vorlane2.vorlane2.metainfo.xml")) as f:
                self.assertIn(word, f.read())

    def test_installed_played_and_purged_it_leaves_only_the_players_score(self):
        # Installed with apt, the game runs from its desktop entry's command as root with a
        # fresh home, stores the lost lanes game's score in the player's data folder and writes
        # nothing under /usr; purged, nothing of it is left.
        before = installed_packages()
        if any(p.endswith(" vorlane2") for p in before):
            self.skipTest("vorlane2 is already installed here")
        r = apt("install", "--no-install-recommends", self.deb)
        self.addCleanup(self.purge, before)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        owned = [p for p in run("dpkg", "-L", "vorlane2").stdout.split("\n") if p]
        self.assertIn("/usr/lib/games/vorlane2/vorlane2", owned)

        stamp = tempfile.NamedTemporaryFile(prefix="vorlane2-stamp-")
        time.sleep(1.1)  # file times to the second on some file systems
        entry = configparser.ConfigParser(interpolation=None)
        entry.read("/usr/share/applications/vorlane2.desktop")
        empty = tempfile.mkdtemp(prefix="vorlane2-none-")
        self.addCleanup(shutil.rmtree, empty, True)
        x = XSession(empty)
        self.addCleanup(x.close)
        home = os.path.join(x.tmp, "home")
        os.mkdir(home)
        x.env.update(HOME=home, PATH="/usr/games:/usr/bin:/bin")
        x.env.pop("XDG_DATA_HOME", None)
        x.log = open(os.path.join(x.tmp, "program.log"), "w")
        x.proc = subprocess.Popen(shlex.split(entry["Desktop Entry"]["Exec"]), cwd=home, env=x.env, stdout=x.log,
                                  stderr=subprocess.STDOUT)
        expect(x, GEOMETRY["oxbes"], 15)
        menu = expect(x, GEOMETRY["main"], 2.2 + 3)
        x.click(*centre(menu, AT["main"]["start"]))
        x.click(*centre(expect(x, GEOMETRY["gemenu"]), AT["gemenu"]["lanes"]))
        expect(x, GEOMETRY["vlns"])
        expect(x, GEOMETRY["gameover"], 19.6 + 5)
        with open(os.path.join(home, ".local/share/vorlane2/vlnscore.vrln"), "rb") as f:
            self.assertEqual(f.read(), b"0\r\n")
        x.close()
        new = run("find", "/usr", "-xdev", "-newer", stamp.name, "!", "-type", "d").stdout.split()
        self.assertEqual(new, [])

        self.purge(before)
        self.assertEqual([p for p in owned if os.path.lexists(p) and not os.path.isdir(p)], [])
        left = run("find", "/usr", "/etc", "/var/lib/dpkg/info", "-xdev", "-name", "*vorlane2*").stdout.split()
        self.assertEqual(left, [])

    def purge(self, before):
        """Purges the package and whatever apt brought in for it."""
        if any(p.endswith(" vorlane2") for p in installed_packages()):
            apt("purge", "vorlane2")
        brought = sorted(p.split()[-1] for p in installed_packages() - before if p.startswith("ii"))
        if brought:
            apt("purge", *brought)


if __name__ == "__main__":
    SOURCE, VERSION = sys.argv.pop(1), sys.argv.pop(1)
    if os.geteuid() != 0 or not shutil.which("apt-get"):
        print("skipped: installing a package needs root and apt")
        sys.exit(SKIP)
    unittest.main(verbosity=2)
