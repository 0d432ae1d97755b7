"""The real screen reader on a private desktop: Xvfb, a window manager, the accessibility
bus on the session bus this process runs in (start it under dbus-run-session), speech
through speech-dispatcher and espeak-ng into ALSA's null device, and Orca with its debug
log, from which what it speaks is read (its `SPEECH OUTPUT:` lines).

Everything lives under the session's own folder (HOME, XDG folders, sockets), so nothing of
the tester's desktop is read or touched, and Orca runs in a process namespace of its own, so the
tester's own Orca does not stop it.
"""
import os
import re
import subprocess
import time
from datetime import datetime

from xsession import XSession, stop, wait_for
from test_a11y import start_accessibility_bus, stop_accessibility_bus

# Orca reads this from its preferences folder after it opened the debug log: the log then
# reaches the file line by line, so a test reads each speech as it is spoken.
CUSTOMIZATIONS = """import orca.debug
if orca.debug.debugFile:
    orca.debug.debugFile.reconfigure(line_buffering=True)
"""

# speech-dispatcher with espeak-ng, its sound into ALSA's null device: without a sink it
# stalls on the first interruption, and Orca with it.
SPEECHD_CONF = """AudioOutputMethod "alsa"
DefaultModule espeak-ng
AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"
Include "/etc/speech-dispatcher/clients/*.conf"
"""
ASOUNDRC = "pcm.!default { type null }\nctl.!default { type hw card 0 }\n"

SPEECH = re.compile(r"^(\d\d:\d\d:\d\d\.\d+) - SPEECH OUTPUT: '(.*)$")


def spoken_text(rest):
    """The text of a speech line without the voice Orca may write after it."""
    rest = rest.rstrip()
    if rest.endswith("'"):
        return rest[:-1]
    cut = max(rest.rfind("'{"), rest.rfind("' {"))
    return rest[:cut] if cut >= 0 else rest


# Orca names the role of a notice before its text.
NOTICE = "notification "


class Speech:
    """One line Orca spoke: its text, whether it was a notice (the role word taken off the
    text), and when (seconds since the epoch, from the log's clock)."""

    def __init__(self, when, text):
        self.when = when
        self.notice = text.startswith(NOTICE)
        self.text = text[len(NOTICE):] if self.notice else text

    def __repr__(self):
        return repr(self.text)


class OrcaSession(XSession):
    def __init__(self, bindir, window_manager="openbox", lang=None):
        super().__init__(bindir)
        home = os.path.join(self.tmp, "home")
        self.prefs = os.path.join(home, "orca")
        os.makedirs(self.prefs)
        os.makedirs(os.path.join(home, ".config", "speech-dispatcher"))
        with open(os.path.join(home, ".asoundrc"), "w") as f:
            f.write(ASOUNDRC)
        with open(os.path.join(home, ".config", "speech-dispatcher", "speechd.conf"), "w") as f:
            f.write(SPEECHD_CONF)
        with open(os.path.join(self.prefs, "orca-customizations.py"), "w") as f:
            f.write(CUSTOMIZATIONS)
        self.env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                        XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                        XDG_CACHE_HOME=os.path.join(home, ".cache"))
        for name in ("QT_ACCESSIBILITY", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "GSETTINGS_BACKEND"):
            self.env.pop(name, None)
        # The reader in the machine's own locale; the game in the player's language, which the
        # machine may have no locale for (speech-dispatcher gives up on one it lacks).
        self.reader_env = dict(self.env)
        if lang:
            for name in ("LANGUAGE", "LC_ALL", "LC_MESSAGES"):
                self.env.pop(name, None)
            self.env["LANG"] = lang
        self.orca = None
        self.bus = None
        self.speechd = None
        self.log_path = os.path.join(self.tmp, "orca.log")
        self._seen = 0
        self.start_window_manager(window_manager)

    def start_reader(self):
        """The accessibility bus, the desktop's word that a screen reader runs, and Orca, once
        it speaks."""
        os.environ.update({k: self.env[k] for k in ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME")})
        self.bus = start_accessibility_bus()
        subprocess.run(["gsettings", "set", "org.gnome.desktop.a11y.applications", "screen-reader-enabled", "true"],
                       env=self.reader_env, check=True, timeout=20)
        # Ours, in the foreground, on the session's own socket: Orca finds it there.
        self.speechd_log = open(os.path.join(self.tmp, "speechd.log"), "w")
        self.speechd = subprocess.Popen(["speech-dispatcher", "--run-single", "--timeout", "0"], env=self.reader_env,
                                        stdout=self.speechd_log, stderr=subprocess.STDOUT)
        socket = os.path.join(self.env["XDG_RUNTIME_DIR"], "speech-dispatcher", "speechd.sock")
        if not wait_for(lambda: os.path.exists(socket), 20, step=0.05):
            raise RuntimeError("speech-dispatcher did not start: " + open(self.speechd_log.name).read()[-2000:])
        # Orca will not start while it sees another Orca of the user (the tester's own reader,
        # the suites of a clean system made beside this one): it runs where it sees only its own
        # processes. A user namespace for that is refused inside a chroot, and root needs none.
        alone = ["unshare", "--pid", "--mount-proc", "--kill-child"]
        if os.geteuid() != 0:
            alone.insert(1, "--map-current-user")
        self.orca = subprocess.Popen(alone + ["orca", "--user-prefs", self.prefs, "--debug-file", self.log_path],
                                     env=self.reader_env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not wait_for(lambda: self.orca.poll() is not None or self.spoken(), 30, step=0.1) or self.orca.poll() is not None:
            raise RuntimeError("Orca did not start")

    def close(self):
        stop(self.orca)
        stop(self.speechd)
        if getattr(self, "speechd_log", None):
            self.speechd_log.close()
        if self.bus is not None:
            stop_accessibility_bus(self.bus)
        self.stop_window_manager()
        super().close()

    # --- hearing ----------------------------------------------------------
    def spoken(self):
        """Everything Orca spoke so far, in order."""
        out = []
        try:
            with open(self.log_path, encoding="utf-8", errors="replace") as f:
                day = datetime.now().strftime("%Y-%m-%d ")
                for line in f:
                    m = SPEECH.match(line)
                    if m:
                        when = datetime.strptime(day + m.group(1), "%Y-%m-%d %H:%M:%S.%f").timestamp()
                        out.append(Speech(when, spoken_text(m.group(2))))
        except FileNotFoundError:
            pass
        return out

    def heard(self):
        """What Orca spoke since the last call."""
        all_ = self.spoken()
        new, self._seen = all_[self._seen:], len(all_)
        return new

    def hear(self, pattern, timeout):
        """Waits for Orca to speak a line matching pattern (a regular expression, whole line);
        returns the Speech, or None. Lines before it are kept for the next heard()."""
        rx = re.compile(pattern)
        def find():
            for i, s in enumerate(self.spoken()[self._seen:]):
                if rx.fullmatch(s.text):
                    self._seen += i + 1
                    return s
            return None
        return wait_for(find, timeout, step=0.02)

    def choose(self, entry, tries=12):
        """Tabs through a menu until Orca speaks the entry, then presses Return, as a player who
        cannot see the menu does; False if it was never heard."""
        for _ in range(tries):
            self.key("Tab")
            if self.hear(re.escape(entry) + ".*", 2):
                self.key("Return")
                return True
        return False

    def log_text(self):
        with open(self.log_path, encoding="utf-8", errors="replace") as f:
            return f.read()
