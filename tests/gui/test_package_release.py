"""The package for another Debian release as a player there gets it: built by
`make deb DIST=...`, installed with apt in a fresh system of that release (nothing but apt in
it before), and started from its command there against a private Xvfb run here; its logo,
menu and a lanes game to the game-over notice open where they belong.

Runs as root. Usage: test_package_release.py SOURCEDIR DIST
"""
import glob
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import XSession, stop  # noqa: E402
from test_e2e import AT, GEOMETRY, centre  # noqa: E402
from test_package import expect  # noqa: E402

SOURCE = DIST = None
# What the release's own Qt and C library are called there: a package built against the
# system it runs on would name others.
LIBRARIES = {"trixie": ("libqt6core6t64",), "bookworm": ("libqt6core6 ",)}

# In the fresh system: the package installed with apt (its dependencies from the archive),
# a line that says so with what it depends on, then the command a player types.
INSTALL = """set -e
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends ./{deb} >/dev/null
echo "installed: $(dpkg-query -W -f='${{Depends}}' vorlane2)"
mkdir -p /root/player
cd /root/player
HOME=/root/player exec vorlane2
"""


class ReleasePackage(unittest.TestCase):
    def test_installed_in_a_fresh_system_it_starts_from_its_command(self):
        r = subprocess.run(["make", "-C", SOURCE, "deb", "DIST=" + DIST], capture_output=True, text=True,
                           env=dict(os.environ, MAKEFLAGS=""))
        self.assertEqual(r.returncode, 0, "make deb DIST=%s failed:\n%s%s" % (DIST, r.stdout[-4000:], r.stderr[-4000:]))
        print(r.stdout[-3000:], file=sys.stderr)
        out = os.path.join(SOURCE, "build/deb", DIST)
        debs = [d for d in glob.glob(os.path.join(out, "vorlane2_*.deb"))]
        self.assertEqual(len(debs), 1, debs)
        self.assertTrue(glob.glob(os.path.join(out, "vorlane2-dbgsym_*.*deb")))
        deb = os.path.basename(debs[0])
        self.assertRegex(deb, r"^vorlane2_[0-9.]+\+deb[0-9]+u1_")

        empty = tempfile.mkdtemp(prefix="vorlane2-none-")
        x = XSession(empty)
        self.addCleanup(x.close)
        os.rmdir(empty)
        system = subprocess.Popen(
            [os.path.join(SOURCE, "scripts/debian-system.sh"), "run", DIST, "fresh", "--net", "--bind", out, "--",
             "/bin/sh", "-c", "cd '%s' && " % out + INSTALL.format(deb=deb)],
            env=x.env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.addCleanup(stop, system)
        said = []
        for line in system.stdout:
            said.append(line)
            if line.startswith("installed: "):
                break
        self.assertTrue(said and said[-1].startswith("installed: "), "".join(said[-40:]))
        for library in LIBRARIES.get(DIST, ()):
            self.assertIn(library, said[-1])

        expect(x, GEOMETRY["oxbes"], 30)
        menu = expect(x, GEOMETRY["main"], 2.2 + 3)
        x.click(*centre(menu, AT["main"]["start"]))
        x.click(*centre(expect(x, GEOMETRY["gemenu"]), AT["gemenu"]["lanes"]))
        expect(x, GEOMETRY["vlns"])
        expect(x, GEOMETRY["gameover"], 19.6 + 5)
        self.assertIsNone(system.poll())


if __name__ == "__main__":
    SOURCE, DIST = sys.argv.pop(1), sys.argv.pop(1)
    if os.geteuid() != 0:
        print("skipped: a clean system is made and entered as root")
        sys.exit(77)
    unittest.main(verbosity=2)
