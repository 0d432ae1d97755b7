"""The information screen with the real web engine, played from outside.

test_info.py BINDIR

"OK!" shows the shipped home page and its title in the status line; an address
typed into the box with Enter (a page this test serves on 127.0.0.1, held
until the test has read the busy text) shows the busy text while it loads and
then that page's title; a javascript:
address, which the engine never reports as loaded, a page whose script loops
for ever (loaded, or typed as a javascript: address), a page whose server sends
part of it and then stalls, a page renderer killed while it loads, a web helper
killed while a page loads and one that hangs all end the busy text with "could
not be shown", and the next Enter shows the page again with its own status. The
next address asked for while a page's script holds its renderer, as it loads or
once it has loaded, is not held by it. A page's alert, confirm, prompt, file
picker and leave question open no window and hold nothing up; its requests for
notifications and the location are denied, and window.open gives it null. The
helper's graphics diagnostics stay off standard error unless VORLANE2_WEB_DEBUG
asks for them. "NO!" goes back to the title menu. As root with the sandbox on,
the reason is also on standard error. The status line is read by comparing the
screen with pictures of the expected captions drawn by the real host (info_status).
"""
import http.server
import os
import signal
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import XSession  # noqa: E402

HOME_TITLE = "VORLANE 2 ホームページ"
PAGE_TITLE = "テスト用のページ 127.0.0.1"
BUSY = "サーバーにアクセスしています。"
NOT_SHOWN = "ページを表示できませんでした。"
NO_PAGES = "管理者の権限で動いているため、ここではページを表示できません。"
DIALOGS_TITLE = "DIALOGS DECLINED"
ASKING_TITLE = "asking"
LATE_LOOP_TITLE = "late loop"
PAGE_COLOUR = (0xFF, 0xCC, 0x00)
HOME_COLOUR = (0x1D, 0x2B, 0x3A)
ASKING_COLOUR = (0x66, 0xCC, 0x99)

# Windows and controls in desktop pixels (15 twips a pixel).
MAIN = (204, 183, 394, 250)
INFO = (153, 83, 500, 215)
INFO_GROWN = (153, 83, 500, 526)
INFOMATION = (204 + 236, 183 + 168)   # title menu's "< INFOMATION >"
OK = (153 + 180, 83 + 188)
NO = (153 + 260, 83 + 188)
ADDRESS_BOX = (153 + 16 + 236, 83 + 480 + 9)
WEB_INSIDE = (153 + 16 + 10, 83 + 240 + 10)  # top left corner of the page
STATUS = (153 + 16, 83 + 504, 473, 17)       # Label10
SCREEN_HEIGHT = 600

WEB_CONTEXT_LOG = "qt.webenginecontext=true"

failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)


# Every dialog a page can open, and a leave question once the page has been clicked.
DIALOGS_PAGE = """<!DOCTYPE html><html><head><meta charset='utf-8'><title>dialogs</title></head>
<body onbeforeunload="return 'stay'" onload="alert('a');
 document.title = confirm('c') === false && prompt('p', 'x') === null ? '%s' : 'DIALOGS ANSWERED'">
<input type=file style='width:400px;height:150px'></body></html>""" % DIALOGS_TITLE
# Holds its renderer for ever while the page is still loading.
LOOP_PAGE = """<!DOCTYPE html><html><head><title>loop</title></head><body>
<script>while (true) {}</script></body></html>"""
# Loads, and then holds its renderer for ever from the moment the test lets it.
LATE_LOOP_PAGE = """<!DOCTYPE html><html><head><title>%s</title></head>
<body onload="fetch('/loop-now').then(() => { while (true) {} })">late</body></html>""" % LATE_LOOP_TITLE
# Asks for what nobody is there to give, and tells the server how each request settled.
ASKING_PAGE = """<!DOCTYPE html><html><head><meta charset='utf-8'><title>%s</title></head>
<body style='background:#66cc99'><script>
const tell = (what, how) => fetch('/told?' + what + '=' + how);
Notification.requestPermission().then(p => tell('notification', p));
navigator.geolocation.getCurrentPosition(() => tell('location', 'given'),
    e => tell('location', e.code === e.PERMISSION_DENIED ? 'denied' : 'error' + e.code));
tell('open', window.open('about:blank') === null ? 'null' : 'handle');
document.onclick = () => tell('clicked-open', window.open('about:blank', '_blank') === null &&
    document.open('about:blank', '_blank', '') === null ? 'null' : 'handle');
</script></body></html>""" % ASKING_TITLE


class Page(http.server.BaseHTTPRequestHandler):
    served = []
    # The test page is held until the test has read the busy text since the address was
    # entered: the status line must say it while the page loads, however long a read takes.
    busy_seen = threading.Event()
    loop_now = threading.Event()  # the page that loops once loaded begins when this is set

    def do_GET(self):
        Page.served.append(self.path)
        pages = {"/dialogs.html": DIALOGS_PAGE, "/loop.html": LOOP_PAGE, "/asking.html": ASKING_PAGE,
                 "/late-loop.html": LATE_LOOP_PAGE}
        if self.path in pages:
            self.send_page(pages[self.path].encode())
            return
        if self.path.startswith("/told?"):
            self.send_page(b"")
            return
        if self.path == "/loop-now":
            Page.loop_now.wait(60)
            self.send_page(b"")
            return
        if self.path == "/stall.html":
            # The headers and the page's start, then nothing while the test runs.
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", "100000")
            self.end_headers()
            self.wfile.write(b"<!DOCTYPE html><html><head><title>stall</title></head><body><p>part of it")
            self.wfile.flush()
            time.sleep(120)
            return
        if self.path not in ("/page.html", "/hang.html"):
            self.send_error(404)
            return
        if self.path == "/page.html":
            # Served all the same after a while, so that a missing busy text fails by its own check.
            Page.busy_seen.wait(15)
        else:
            time.sleep(15)  # outlasts a helper killed
        body = ("<!DOCTYPE html><html><head><meta charset='utf-8'><title>%s</title></head>"
                "<body style='background:#ffcc00'><h1>served by the test</h1></body></html>" % PAGE_TITLE).encode()
        self.send_page(body)

    def send_page(self, body):
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        try:
            self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            pass  # the helper that asked was killed

    def log_message(self, *args):
        pass


def status_reader(s, bindir, captions):
    """A function telling which of the captions the status line shows now, or None.

    Compares the screen with pictures of each caption drawn by the real host, pixel for
    pixel; one process a read, so that reads stay short on a loaded machine."""
    refs = os.path.join(s.tmp, "refs")
    subprocess.run([os.path.join(bindir, "vl_info_status"), refs] + list(captions.values()),
                   env=s.env, check=True, timeout=60, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    x, y, w, h = STATUS
    rows = min(h, SCREEN_HEIGHT - y)  # the grown window reaches past the 600-pixel desktop
    pixels = {}
    for i, name in enumerate(captions):
        pixels[name] = subprocess.run(["convert", os.path.join(refs, "%d.png" % i), "-crop", "%dx%d+0+0" % (w, rows),
                                       "+repage", "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
    check(len(set(pixels.values())) == len(captions),
          "the status captions %s look different from each other" % list(captions))

    def status():
        now = subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, rows, x, y), "+repage",
                              "-depth", "8", "rgb:-"], env=s.env, capture_output=True, timeout=10).stdout
        for name, ref in pixels.items():
            if now == ref:
                return name
        return None

    return status


def top_windows(s):
    """The X server's visible top-level windows."""
    return set(s._run("xdotool", "search", "--maxdepth", "1", "--onlyvisible", "--name", "").split())


def helper_of(pid):
    """The pid of the program's web helper, or None."""
    for d in os.listdir("/proc"):
        if d.isdigit():
            try:
                with open("/proc/%s/stat" % d) as f:
                    stat = f.read()
            except OSError:
                continue
            if "(vorlane2-web)" in stat and int(stat.rsplit(")", 1)[1].split()[1]) == pid:
                return int(d)
    return None


def renderers_of(helper):
    """The helper's page renderers: the children its engine's zygote forks, which keep its command line."""
    parents = {}
    for d in os.listdir("/proc"):
        if d.isdigit():
            try:
                with open("/proc/%s/stat" % d) as f:
                    parents[int(d)] = int(f.read().rsplit(")", 1)[1].split()[1])
                with open("/proc/%s/cmdline" % d, "rb") as f:
                    if b"--type=zygote" not in f.read():
                        del parents[int(d)]
            except OSError:
                parents.pop(int(d), None)
    zygotes = {pid for pid, parent in parents.items() if parent == helper}
    return [pid for pid, parent in parents.items() if parent in zygotes]


def without_sandbox_switch(bindir, shots):
    """As root with the engine's sandbox left on, the engine is never started: the
    game lives on with a blank view and says in the status line that pages cannot be shown."""
    s = XSession(bindir)
    try:
        s.env.pop("QTWEBENGINE_DISABLE_SANDBOX", None)
        s.env.pop("QTWEBENGINE_CHROMIUM_FLAGS", None)
        read_status = status_reader(s, bindir, {"no pages": NO_PAGES, "empty": ""})
        s.start()
        check(s.wait_window(MAIN, timeout=20) is not None, "root, sandbox on: the title menu opens")
        s.click(*INFOMATION)
        check(s.wait_window(INFO, timeout=5) is not None, "root, sandbox on: the question opens")
        s.click(*OK)
        check(s.wait_window(INFO_GROWN, timeout=5) is not None, "root, sandbox on: OK! grows the window")
        check(s.wait_for(lambda: read_status() == "no pages", 5) is not None,
              "root, sandbox on: the status line says pages cannot be shown here")
        s.screenshot(os.path.join(shots, "info-root-sandbox.png"))
        check(s.pixel(*WEB_INSIDE) == (255, 255, 255), "root, sandbox on: the web view is blank")
        check(s.running(), "root, sandbox on: the program runs on")
        s.click(*NO)
        check(s.wait_window(MAIN, timeout=5) is not None, "root, sandbox on: NO! returns to the title menu")
        with open(os.path.join(s.tmp, "program.log"), errors="replace") as f:
            said = f.read()
        check("QTWEBENGINE_DISABLE_SANDBOX=1" in said and "root" in said,
              "root, sandbox on: standard error says why and how to show pages (said %r)" % said[-400:])
    finally:
        s.close()


def english_home_page(bindir, shots):
    # In an English session OK! opens the English home page, and the status line says so.
    # Here the web helper's diagnostics are asked for.
    s = XSession(bindir)
    try:
        s.env.pop("LC_MESSAGES", None)
        s.env["LANG"] = "en_US.UTF-8"
        s.env["VORLANE2_WEB_DEBUG"] = "1"
        s.env["QT_LOGGING_RULES"] = WEB_CONTEXT_LOG
        read_status = status_reader(s, bindir, {"home": "VORLANE 2 home page", "busy": "Accessing the server.",
                                                 "japanese home": HOME_TITLE, "empty": ""})
        s.start()
        check(s.wait_window(MAIN, timeout=20) is not None, "English: the title menu opens")
        s.click(*INFOMATION)
        check(s.wait_window(INFO, timeout=5) is not None, "English: the question window opens")
        s.click(*OK)
        check(s.wait_window(INFO_GROWN, timeout=5) is not None, "English: OK! grows the window")
        seen = []
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and (not seen or seen[-1] != "home"):
            now = read_status()
            if not seen or seen[-1] != now:
                seen.append(now)
            time.sleep(0.05)
        s.screenshot(os.path.join(shots, "info-home-en.png"))
        check(seen[-1] == "home" and "japanese home" not in seen,
              "English: OK! shows the English home page's title (saw %s)" % seen)
        check(s.pixel(*WEB_INSIDE) == HOME_COLOUR, "English: the web view shows the shipped home page")
        with open(os.path.join(s.tmp, "program.log"), errors="replace") as f:
            check("qt.webenginecontext" in f.read(), "VORLANE2_WEB_DEBUG puts the web helper's diagnostics on standard error")
    finally:
        s.close()


def main(bindir):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Page)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    port = server.server_address[1]
    shots = os.environ.get("VL_SHOTS") or os.path.join(os.getcwd(), "info-shots")
    os.makedirs(shots, exist_ok=True)

    s = XSession(bindir)
    # The engine's start-up lines about graphics, which newer Qt prints only when asked.
    s.env["QT_LOGGING_RULES"] = WEB_CONTEXT_LOG
    try:
        read_status = status_reader(s, bindir, {"home": HOME_TITLE, "page": PAGE_TITLE, "busy": BUSY,
                                                 "not shown": NOT_SHOWN, "empty": "", "dialogs": DIALOGS_TITLE,
                                                 "asking": ASKING_TITLE, "late loop": LATE_LOOP_TITLE})

        def enter(address, just_before=lambda: None):
            s.click(*ADDRESS_BOX)
            s.key("ctrl+a")
            s._run("xdotool", "type", "--delay", "20", address)
            Page.busy_seen.clear()
            just_before()
            s.key("Return")

        def watch(until, timeout):
            """Statuses seen, in order without repeats, until `until` shows or time runs out."""
            seen = []
            deadline = time.monotonic() + timeout
            while time.monotonic() < deadline:
                now = read_status()
                if not seen or seen[-1] != now:
                    seen.append(now)
                if now == "busy":
                    Page.busy_seen.set()
                if now == until:
                    break
                time.sleep(0.05)
            return seen

        s.start()
        check(s.wait_window(MAIN, timeout=20) is not None, "the title menu opens")
        s.click(*INFOMATION)
        check(s.wait_window(INFO, timeout=5) is not None, "< INFOMATION > opens the short question window")
        s.screenshot(os.path.join(shots, "info-question.png"))

        s.click(*OK)
        check(s.wait_window(INFO_GROWN, timeout=5) is not None, "OK! grows the window to 7890 twips")
        seen = watch("home", 30)
        s.screenshot(os.path.join(shots, "info-home.png"))
        check(seen[-1] == "home", "OK! shows the home page's title in the status line (saw %s)" % seen)
        check(s.pixel(*WEB_INSIDE) == HOME_COLOUR, "the web view shows the shipped home page")

        enter("127.0.0.1:%d/page.html" % port)
        seen = watch("page", 30)
        s.screenshot(os.path.join(shots, "info-page.png"))
        check(seen[-1] == "page", "Enter loads the typed address and shows its title (saw %s)" % seen)
        check("busy" in seen and seen.index("busy") < seen.index("page"),
              "the status line says the server is being reached while the page loads (saw %s)" % seen)
        check(s.pixel(*WEB_INSIDE) == PAGE_COLOUR, "the web view shows the served page")

        def shows_page_again(after):
            enter("127.0.0.1:%d/page.html" % port)
            seen = watch("page", 30)
            check(seen[-1] == "page" and "busy" in seen and s.pixel(*WEB_INSIDE) == PAGE_COLOUR,
                  "after %s the next address loads with its own status (saw %s)" % (after, seen))

        # Requests nobody is there to answer are declined at once, and window.open opens
        # nothing and gives the page no handle, also after a click; in the first page
        # renderer the helper starts, as in one started later.
        before = top_windows(s)
        enter("127.0.0.1:%d/asking.html" % port)
        seen = watch("asking", 30)
        check(seen[-1] == "asking", "the page that asks for more loads (saw %s)" % seen)
        # Clicked once it shows, as a player would.
        check(s.wait_for(lambda: s.pixel(*WEB_INSIDE) == ASKING_COLOUR, 5) is not None, "the page that asks shows")
        s.click(*WEB_INSIDE)
        tells = lambda: sorted(p for p in Page.served if p.startswith("/told?"))  # noqa: E731
        s.wait_for(lambda: len(tells()) >= 4, 10)
        told = tells()
        check(told == ["/told?clicked-open=null", "/told?location=denied", "/told?notification=denied",
                       "/told?open=null"],
              "notifications and the location are denied, window.open gives null (the page told %s)" % told)
        check(top_windows(s) == before, "no window of the page's own (new: %s)" % (top_windows(s) - before))
        # Every entry of the page's menu does what it says: its last is Reload, not one that
        # needs a window or a file (save the page, its source) and does nothing.
        s._run("xdotool", "mousemove", str(WEB_INSIDE[0] + 40), str(WEB_INSIDE[1] + 40), "click", "3")
        time.sleep(1)
        s.key("Up")
        s.key("Return")
        check(s.wait_for(lambda: Page.served.count("/asking.html") == 2, 10) is not None,
              "the last entry of the page's menu reloads the page (asked for %d times)" % Page.served.count("/asking.html"))
        check(top_windows(s) == before, "no window of the page's own (new: %s)" % (top_windows(s) - before))

        # The next address while a page's script holds its renderer mid-load: that renderer
        # is ended and the address loads at once, with its own status.
        enter("127.0.0.1:%d/loop.html" % port)
        check(s.wait_for(lambda: "/loop.html" in Page.served, 20) is not None, "the looping page is asked for")
        time.sleep(3)
        asked = time.monotonic()
        enter("127.0.0.1:%d/page.html" % port)
        seen = watch("page", 30)
        took = time.monotonic() - asked
        print("     the next address after the looping page: %s in %.1f s" % (seen, took))
        check(seen[-1] == "page" and "not shown" not in seen and s.pixel(*WEB_INSIDE) == PAGE_COLOUR,
              "an address asked for while a page holds its renderer shows its page and title (saw %s)" % seen)
        check(took < 8, "it is not held up by the looping page (%.1f s)" % took)
        # The same once the page has loaded, also when the page begins to loop just before
        # the next address is asked for: the address goes to a new renderer and shows with
        # its own status.
        enter("127.0.0.1:%d/late-loop.html" % port)
        seen = watch("late loop", 30)
        check(seen[-1] == "late loop", "the page that loops once loaded loads (saw %s)" % seen)

        def loop_now():
            Page.loop_now.set()
            time.sleep(0.05)
        asked = time.monotonic()
        enter("127.0.0.1:%d/page.html" % port, just_before=loop_now)
        seen = watch("page", 30)
        took = time.monotonic() - asked
        print("     the next address after a page that loops once loaded: %s in %.1f s" % (seen, took))
        check(seen[-1] == "page" and "busy" in seen and "not shown" not in seen and s.pixel(*WEB_INSIDE) == PAGE_COLOUR,
              "an address asked for while the page shown loops shows its page and title (saw %s)" % seen)
        check(took < 8, "it is not held up by the page that loops (%.1f s)" % took)

        # A page's dialogs are declined at once: no window of their own, nothing held up.
        before = top_windows(s)
        enter("127.0.0.1:%d/dialogs.html" % port)
        seen = watch("dialogs", 30)
        check(seen[-1] == "dialogs", "a page's alert, confirm and prompt are declined and it goes on (saw %s)" % seen)
        s.click(*WEB_INSIDE)  # the file picker; the click also lets the page ask before it is left
        time.sleep(1)
        check(top_windows(s) == before, "no dialog or file picker opens a window (new: %s)" % (top_windows(s) - before))
        enter("127.0.0.1:%d/page.html" % port)
        seen = watch("page", 30)
        check(seen[-1] == "page" and s.pixel(*WEB_INSIDE) == PAGE_COLOUR,
              "the next address leaves the page that asked to stay and shows its title (saw %s)" % seen)
        check(top_windows(s) == before, "still no window of the page's own")

        enter("javascript:void(0)")
        seen = watch("not shown", 20)
        check(seen[-1] == "not shown" and "busy" in seen,
              "a javascript: address ends the busy text: the page could not be shown (saw %s)" % seen)
        check(s.pixel(*WEB_INSIDE) == PAGE_COLOUR, "the page shown before stays")
        shows_page_again("a javascript: address")

        # A page whose script never lets go of its renderer, loaded or typed as an address.
        for address, what, shot in (("127.0.0.1:%d/loop.html" % port, "a looping page", "info-loop.png"),
                                    ("javascript:while(true){}", "a looping javascript: address", "info-loop-js.png")):
            asked = time.monotonic()
            enter(address)
            seen = watch("not shown", 30)
            took = time.monotonic() - asked
            print("     %s: %s in %.1f s" % (what, seen, took))
            s.screenshot(os.path.join(shots, shot))
            check(seen[-1] == "not shown" and "busy" in seen,
                  "%s ends the busy text: the page could not be shown (saw %s)" % (what, seen))
            shows_page_again(what)

        # A server that sends the page's start and then nothing: waited for a while, then given up.
        asked = time.monotonic()
        enter("127.0.0.1:%d/stall.html" % port)
        seen = watch("not shown", 40)
        took = time.monotonic() - asked
        print("     a page that never finishes: %s in %.1f s" % (seen, took))
        check(seen[-1] == "not shown" and "busy" in seen,
              "a page that never finishes is given up: it could not be shown (saw %s)" % seen)
        check(took > 15, "a slow server is waited for a while (%.1f s)" % took)
        check(helper_of(s.proc.pid) is not None, "the helper that gave it up runs on")
        shows_page_again("a page that never finished")

        # The page's renderer killed from outside (as by the system short of memory) while it loads.
        enter("127.0.0.1:%d/stall.html" % port)
        check(s.wait_for(lambda: read_status() == "busy", 5) is not None, "the page that never finishes is busy")
        renderers = renderers_of(helper_of(s.proc.pid))
        check(len(renderers) == 1, "the helper has one page renderer (%s)" % renderers)
        for pid in renderers:
            os.kill(pid, signal.SIGKILL)
        seen = watch("not shown", 10)
        check(seen[-1] == "not shown", "a renderer killed while loading: the page could not be shown (saw %s)" % seen)
        shows_page_again("a renderer killed")

        enter("127.0.0.1:%d/hang.html" % port)
        check(s.wait_for(lambda: read_status() == "busy", 5) is not None, "a page that hangs keeps the view busy")
        helper = helper_of(s.proc.pid)
        check(helper is not None, "the web view runs in a helper of the program")
        if helper:
            os.kill(helper, signal.SIGKILL)
        seen = watch("not shown", 10)
        s.screenshot(os.path.join(shots, "info-helper-killed.png"))
        check(seen[-1] == "not shown", "a helper killed while loading: the page could not be shown (saw %s)" % seen)
        check(s.running(), "the program runs on without its helper")
        enter("127.0.0.1:%d/page.html" % port)
        seen = watch("page", 30)
        check(seen[-1] == "page" and s.pixel(*WEB_INSIDE) == PAGE_COLOUR,
              "the next Enter starts a new helper that shows the page (saw %s)" % seen)
        restarted = helper_of(s.proc.pid)
        check(restarted not in (None, helper), "a new helper runs")

        # A helper that hangs says nothing about the next address: it is given up after a while.
        if restarted:
            os.kill(restarted, signal.SIGSTOP)
        enter("127.0.0.1:%d/page.html" % port)
        seen = watch("not shown", 30)
        check(seen[-1] == "not shown" and "busy" in seen,
              "a helper that hangs is given up: the page could not be shown (saw %s)" % seen)
        enter("127.0.0.1:%d/page.html" % port)
        seen = watch("page", 30)
        check(seen[-1] == "page" and s.pixel(*WEB_INSIDE) == PAGE_COLOUR and helper_of(s.proc.pid) != restarted,
              "the next Enter shows the page from a new helper again (saw %s)" % seen)

        info = s.wait_window(INFO_GROWN, timeout=1)
        s.click(*NO)
        check(s.wait_window(MAIN, timeout=5) is not None, "NO! returns to the title menu")
        check(info is not None and s.wait_gone(info, timeout=5), "the information screen is gone")
        check(s.running(), "the program runs on")
        with open(os.path.join(s.tmp, "program.log"), errors="replace") as f:
            said = f.read()
        check("qt.webenginecontext" not in said and "GL" not in said,
              "the web helper's graphics diagnostics are not on standard error (said %r)" % said[-400:])
    finally:
        s.close()
        server.shutdown()
    english_home_page(bindir, shots)
    if os.geteuid() == 0:
        without_sandbox_switch(bindir, shots)
    print("screenshots in", shots)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
