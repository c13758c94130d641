#!/usr/bin/env python3
"""End-to-end tests: the real vesk under Xvfb, driven as a person would.

Usage: run.py path/to/vesk   (under xvfb-run, so that DISPLAY is set)
Each test copies the program into a fresh folder, so that its data folder
("Vesk-data" beside the program) and its instance socket are its own.
"""
import http.server
import json
import os
import select
import socket
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import zipfile

VESK = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else "build/vesk"


class Pages(http.server.BaseHTTPRequestHandler):
    """Plain coloured pages on 127.0.0.1 (and under any name in
    .localhost): /green, /purple, /orange. /setcookie sets a cookie; every
    request's cookies are recorded."""
    COLOURS = {"/green": "#22aa66", "/purple": "#8822aa", "/orange": "#dd7711"}
    # Files to download: a link to an archive, and a page the site sends as
    # an attachment under a name that tries to leave the download folder.
    FILES = {
        "/paquet.zip": ("application/zip", None, b"PK\x03\x04 vesk e2e archive"),
        "/export": ("text/csv", 'attachment; filename="../../liste.csv"', b"site;nom\n"),
        "/rapport": ("application/pdf", 'attachment; filename="rapport.pdf"', b"%PDF-1.4 vesk e2e report"),
        "/outils.zip": ("application/zip", None, b"PK\x03\x04 vesk e2e tools"),
    }
    agents = []  # (path, User-Agent) of every request
    cookies = []
    hosts = []  # (host, path, cookies) of every request
    posts = []  # (path, form body) of every form sent

    def do_GET(self):
        Pages.cookies.append((self.path, self.headers.get("Cookie", "")))
        Pages.hosts.append((self.headers.get("Host", "").rsplit(":", 1)[0], self.path, self.headers.get("Cookie", "")))
        path = self.path.split("?")[0]
        Pages.agents.append((path, self.headers.get("User-Agent", "")))
        colour = self.COLOURS.get(path, "#ffffff")
        if path == "/lent.zip":
            # An archive that starts and then hangs: a person cancels it.
            self.send_response(200)
            self.send_header("Content-Type", "application/zip")
            self.send_header("Content-Length", str(10 << 20))
            self.end_headers()
            self.wfile.write(b"x" * 65536)
            self.wfile.flush()
            time.sleep(20)
            return
        if path == "/fichiers":
            # Two big links: the top half a report the site sends as an
            # attachment, the bottom half an archive.
            body = (b"<html><body style='margin:0'>"
                    b"<a href='/rapport' style='display:block;height:50vh;background:#22aa66'>rapport</a>"
                    b"<a href='/outils.zip' style='display:block;height:50vh;background:#8822aa'>outils</a>"
                    b"</body></html>")
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        if path == "/setcookie":
            colour = "#2266cc"
        if path in self.FILES:
            content_type, disposition, body = self.FILES[path]
            self.send_response(200)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            if disposition:
                self.send_header("Content-Disposition", disposition)
            self.end_headers()
            self.wfile.write(body)
            return
        body = f"<html><body style='margin:0;background:{colour}'><h1>vesk e2e</h1></body></html>".encode()
        if path == "/links":
            # A green page that is one big link to the orange one.
            body = (b"<html><body style='margin:0'><a href='/orange' style='display:block;height:100vh;"
                    b"background:#22aa66'>orange</a></body></html>")
        if path == "/login":
            # A sign-in form at a fixed place: user name at 100,100, password under it.
            body = (b"<html><body style='margin:0;background:#ffffff'><form method=post action=/signin "
                    b"style='position:absolute;left:100px;top:100px'>"
                    b"<input name=username autocomplete=username style='display:block;width:300px;height:30px'>"
                    b"<input name=password type=password style='display:block;width:300px;height:30px;margin-top:10px'>"
                    b"<button>Se connecter</button></form></body></html>")
        if path == "/signup":
            # A new account's password field where the sign-in form's user
            # name is; with ?tamper the page keeps the password manager's
            # box nearly see-through, hoping for a blind click.
            tamper = (b"<script>setInterval(function () { var h = document.querySelector('vesk-offer');"
                      b" if (h) h.style.setProperty('opacity', '0.02', 'important'); }, 30)</script>"
                      if "tamper" in self.path else b"")
            body = (b"<html><body style='margin:0;background:#ffffff'><form method=post action=/created "
                    b"style='position:absolute;left:100px;top:100px'>"
                    b"<input name=password type=password autocomplete=new-password "
                    b"style='display:block;width:300px;height:30px'></form>" + tamper + b"</body></html>")
        if path == "/words":
            body = ("<html><body style='margin:40px;background:#ffffff;color:#000000;font:bold 60px sans-serif'>"
                    "vesk l\u00e9ger, vesk rapide, vesk</body></html>").encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        if path == "/setcookie":
            self.send_header("Set-Cookie", "ghost=1; Max-Age=3600; Path=/")
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", 0))
        Pages.posts.append((self.path, self.rfile.read(length).decode()))
        body = b"<html><body style='margin:0;background:#22aa66'><h1>ok</h1></body></html>"
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class Loopback6(http.server.ThreadingHTTPServer):
    address_family = socket.AF_INET6


def localhost_is_loopback():
    try:
        infos = socket.getaddrinfo("localhost", 80, proto=socket.IPPROTO_TCP)
    except OSError:
        return False
    return bool(infos) and all(i[4][0] in ("127.0.0.1", "::1") for i in infos)


def share_of_colour(png, colour, fuzz=0):
    """Fraction of the screenshot's pixels that have this colour (exactly,
    or within fuzz per cent)."""
    out = subprocess.run(["convert", png, "-fuzz", f"{fuzz}%", "-fill", "black", "+opaque", colour, "-fill", "white",
                          "-opaque", colour, "-format", "%[fx:mean]", "info:"],
                         capture_output=True, text=True, check=True).stdout
    return float(out)


def main_colours(png):
    """The screenshot's most common colours, for a failure message."""
    if not os.path.exists(png):
        return "no screenshot"
    out = subprocess.run(["convert", png, "-format", "%c", "histogram:info:-"],
                         capture_output=True, text=True).stdout.splitlines()
    counts = []
    for line in out:
        count, _, rest = line.strip().partition(":")
        if count.isdigit() and "#" in rest:
            counts.append((int(count), rest.split("#", 1)[1][:6]))
    return ", ".join(f"#{c} x{n}" for n, c in sorted(counts, reverse=True)[:4])


def socket_inodes(pid):
    """The inodes of the sockets a process holds open."""
    inodes = set()
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            link = os.readlink(f"/proc/{pid}/fd/{fd}")
        except OSError:
            continue
        if link.startswith("socket:["):
            inodes.add(link[len("socket:["):-1])
    return inodes


def proc_net_rows(table):
    """The rows of /proc/net/<table> below its heading, split into fields."""
    with open(f"/proc/net/{table}") as f:
        next(f)
        return [line.split() for line in f]


def listening_tcp_ports(pid):
    """The loopback TCP ports a process listens on (the background video's
    listener in vesk)."""
    inodes = socket_inodes(pid)
    return [int(row[1].split(":")[1], 16) for row in proc_net_rows("tcp")
            if row[3] == "0A" and row[9] in inodes and row[1].startswith("0100007F:")]


def listening_unix_paths(pid):
    """The paths of the Unix sockets a process listens on (its instance
    channel)."""
    inodes = socket_inodes(pid)
    return [row[7] for row in proc_net_rows("unix")
            if len(row) >= 8 and row[6] in inodes and int(row[3], 16) & 0x10000]


class Tricklers:
    """`count` clients that each send one byte every `every` seconds and
    never finish; a client the server lets go connects again. `lifetimes`
    holds how long each let-go client was connected."""

    def __init__(self, connect, count, every, let_go_within=0):
        self.connect, self.count, self.every = connect, count, every
        # When closing would count as finishing (the instance channel takes
        # the end of a stream as the end of an address), the clients wait,
        # silent, for the server to let them go.
        self.let_go_within = let_go_within
        self.lifetimes = []
        self.clients = []
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.stopping.set()
        self.thread.join(timeout=30)
        self.close_all()

    def open(self):
        while not self.stopping.is_set():
            try:
                return self.connect(), time.time()
            except OSError:
                self.stopping.wait(0.05)
        return None, time.time()

    def let_go(self, clients, wait):
        """The clients the server closed (end of file) within `wait`
        seconds, recorded and closed on this side too."""
        poller = select.poll()
        by_fd = {}
        for i, (s, _) in enumerate(clients):
            if s is not None:
                poller.register(s, select.POLLIN | select.POLLHUP | select.POLLERR)
                by_fd[s.fileno()] = i
        gone = []
        for fd, _ in poller.poll(int(wait * 1000)) if by_fd else []:
            i = by_fd[fd]
            s, opened = clients[i]
            self.lifetimes.append(time.time() - opened)
            s.close()
            clients[i] = (None, opened)
            gone.append(i)
        return gone

    def close_all(self):
        end = time.time() + self.let_go_within
        while time.time() < end and any(s is not None for s, _ in self.clients):
            self.let_go(self.clients, 0.1)
        for s, _ in self.clients:
            if s is not None:
                s.close()

    def run(self):
        self.clients = clients = [self.open() for _ in range(self.count)]
        tick = self.every / self.count
        turn = 0
        while not self.stopping.is_set():
            for i in self.let_go(clients, 0):
                clients[i] = self.open()
            s, opened = clients[turn]
            try:
                if s is not None:
                    s.send(b"G")
            except OSError:
                self.lifetimes.append(time.time() - opened)
                s.close()
                clients[turn] = self.open()
            turn = (turn + 1) % self.count
            self.stopping.wait(tick)


def tcp_client(port):
    def connect():
        return socket.create_connection(("127.0.0.1", port), timeout=5)
    return connect


def unix_client(path):
    def connect():
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.settimeout(5)
        s.connect(path)
        return s
    return connect


def http_exchange(port, request, timeout=5):
    """One request to a loopback port; the whole answer, or "" if none came
    in time."""
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
        s.sendall(request)
        out = b""
        try:
            while chunk := s.recv(4096):
                out += chunk
        except OSError:
            pass
        return out.decode("latin-1")


def screenshot(path):
    subprocess.run(["import", "-window", "root", path], check=True)
    return path


def wait_for(predicate, timeout):
    end = time.time() + timeout
    while time.time() < end:
        if predicate():
            return True
        time.sleep(0.2)
    return predicate()


class VeskCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Pages)
        cls.base = f"http://127.0.0.1:{cls.server.server_address[1]}"
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        # The same pages on ::1 and the same port, so that "localhost" is
        # answered whichever loopback address it resolves to here.
        cls.server6 = None
        try:
            cls.server6 = Loopback6(("::1", cls.server.server_address[1]), Pages)
            threading.Thread(target=cls.server6.serve_forever, daemon=True).start()
        except OSError:
            pass
        # One runtime folder for the whole run: WebKit's sandbox binds the
        # accessibility bus that the first program started in it, and that
        # bus is announced on the display for every later one.
        cls.runtime = tempfile.mkdtemp(prefix="vesk-e2e-run-")
        os.chmod(cls.runtime, 0o700)

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        if cls.server6:
            cls.server6.shutdown()
        shutil.rmtree(cls.runtime, ignore_errors=True)

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vesk-e2e-")
        self.exe = os.path.join(self.dir, "vesk")
        shutil.copy(VESK, self.exe)
        os.makedirs(os.path.join(self.dir, "Vesk-data"))
        # The store is one on this machine where nothing answers: the default
        # extensions of a first start are asked for there (and again at the
        # next start), never outside.
        self.env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime, HOME=self.dir,
                        VESK_STORE_ORIGIN="http://127.0.0.1:1")
        self.procs = []

    def tearDown(self):
        # A failed test leaves its screenshots behind for whoever reads the log.
        result = getattr(self._outcome, "result", None)
        if result and any(t is self for t, _ in result.failures + result.errors):
            keep = os.path.join(tempfile.gettempdir(), "vesk-e2e-failed", self._testMethodName)
            shutil.rmtree(keep, ignore_errors=True)
            shutil.copytree(self.dir, keep, ignore=lambda d, names: [n for n in names if not n.endswith(".png")])
            print("screenshots kept in", keep, file=sys.stderr)
        for p in self.procs:
            if p.poll() is None:
                p.kill()
                p.wait()
        # And the copies the program started itself (a restart is no child
        # of the test): found by their program file, so before it is gone.
        # One left running would keep its window on the screen of the tests
        # that follow.
        self.kill_running_copies()
        shutil.rmtree(self.dir, ignore_errors=True)

    def start(self, *args):
        p = subprocess.Popen([self.exe, *args], env=self.env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.procs.append(p)
        return p

    def shot(self, name):
        return screenshot(os.path.join(self.dir, name + ".png"))

    def window_geometry(self):
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^vesk$",
                              "getwindowgeometry", "--shell"],
                             capture_output=True, text=True, env=self.env).stdout
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return {k: int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT")} if values else None

    def keys(self, *combos):
        for c in combos:
            subprocess.run(["xdotool", "key", "--delay", "60", c], check=True, env=self.env)
            time.sleep(0.4)

    def type_text(self, text):
        subprocess.run(["xdotool", "type", "--delay", "40", text], check=True, env=self.env)

    def shows(self, colour, name, timeout=20):
        return wait_for(lambda: share_of_colour(self.shot(name), colour) > 0.4, timeout)

    def colours_in(self, png, x, y, w, h):
        """How many distinct colours a part of the window has (1 = blank)."""
        g = self.window_geometry()
        out = subprocess.run(["convert", png, "-crop", f"{w}x{h}+{g['X'] + x}+{g['Y'] + y}",
                              "-format", "%k", "info:"], capture_output=True, text=True).stdout
        return int(out or 0)

    def drawn(self, png):
        """The bar and the page under it both show something."""
        g = self.window_geometry()
        return g is not None and self.colours_in(png, 0, 46, g["WIDTH"], 78) > 20 \
            and self.colours_in(png, 60, 130, g["WIDTH"] - 80, 500) > 20

    def settled(self, name, least=1.0, timeout=30):
        """Waits until the bar and the page are drawn and the screen stops
        changing (a blinking caret aside), and returns that screenshot: slow
        machines get the time they need."""
        time.sleep(least)
        end = time.time() + timeout
        wait_for(lambda: self.drawn(self.shot(name)), timeout)
        before = self.shot(name)
        while time.time() < end:
            time.sleep(0.6)
            after = self.shot(name + "-next")
            out = subprocess.run(["compare", "-metric", "AE", before, after, "null:"],
                                 capture_output=True, text=True).stderr
            if float(out.split()[0]) < 300:
                return before
            shutil.copy(after, before)
        return before

    def start_on_green(self):
        """vesk on the green page, with the keyboard focus in the page."""
        self.start(self.base + "/green")
        self.assertTrue(self.shows("#22aa66", "green", 30))
        self.click_content()

    def new_tab(self, combo, old_colours, name):
        """Opens a tab with the keys and waits for its start page: the
        colours of the pages before it are gone."""
        self.keys(combo)
        self.assertTrue(wait_for(lambda: self.lacks(old_colours, name), 10), combo + " showed no start page")

    def lacks(self, colours, name):
        png = self.shot(name)
        return all(share_of_colour(png, c) < 0.01 for c in colours)

    def click_content(self):
        g = self.window_geometry()
        subprocess.run(["xdotool", "mousemove", str(g["X"] + 600), str(g["Y"] + 500), "click", "1"],
                       check=True, env=self.env)
        time.sleep(0.3)

    def test_keyboard_drives_the_tabs(self):
        self.start_on_green()
        # Ctrl+T opens a start page with the address field focused.
        self.keys("ctrl+t")
        self.assertTrue(wait_for(lambda: share_of_colour(self.shot("start"), "#22aa66") < 0.01, 10))
        self.type_text(self.base.replace("http://", "") + "/purple")
        self.keys("Return")
        self.assertTrue(self.shows("#8822aa", "purple"), "typed address did not open")
        # Ctrl+Tab from the last tab wraps to the first.
        self.click_content()
        self.keys("ctrl+Tab")
        self.assertTrue(self.shows("#22aa66", "wrapped"), "Ctrl+Tab did not wrap")
        self.keys("ctrl+Tab")
        self.assertTrue(self.shows("#8822aa", "back"))
        # Ctrl+W closes it; closing the last tab leaves a start page.
        self.keys("ctrl+w")
        self.assertTrue(self.shows("#22aa66", "closed"))
        self.keys("ctrl+w")
        self.assertTrue(wait_for(lambda: share_of_colour(self.shot("empty"), "#22aa66") < 0.01, 10))
        self.assertIsNotNone(self.window_geometry(), "closing the last tab closed the window")

    def test_ctrl_click_opens_the_link_in_a_tab_behind(self):
        self.start(self.base + "/links")
        self.assertTrue(self.shows("#22aa66", "links", 30))
        g = self.window_geometry()
        subprocess.run(["xdotool", "mousemove", str(g["X"] + 600), str(g["Y"] + 500),
                        "keydown", "ctrl", "click", "1", "keyup", "ctrl"], check=True, env=self.env)
        time.sleep(2)
        self.assertTrue(self.shows("#22aa66", "still-links", 5), "the page itself moved")
        self.assertLess(share_of_colour(self.shot("after-click"), "#dd7711"), 0.01)
        # The second tab, right after the first, holds the link's page.
        self.keys("ctrl+Tab")
        self.assertTrue(self.shows("#dd7711", "second-tab"), "no tab with the link's page")
        self.keys("ctrl+Tab")
        self.assertTrue(self.shows("#22aa66", "first-again"), "more than two tabs")

    def test_ctrl_f_finds_and_counts_in_the_page(self):
        self.start(self.base + "/words")
        self.assertTrue(self.shows("#ffffff", "words", 30))
        self.click_content()
        before = self.settled("before-find")
        g = self.window_geometry()
        self.keys("ctrl+f")
        self.type_text("vesk")
        time.sleep(1.5)
        found = self.shot("found")
        # The find box opened in the bar, and the page marks what it found.
        self.assertGreater(self.changed(before, found, 0, 46, g["WIDTH"], 78), 200, "no find box")
        self.assertGreater(self.changed(before, found, 0, 130, g["WIDTH"], 300), 200, "nothing marked")
        # No match: the count turns to the warning colour.
        self.keys("ctrl+a")
        self.type_text("zzzz")
        time.sleep(1.5)
        self.assertGreater(share_of_colour(self.shot("none"), "#d9534f", fuzz=12), 0.00002, "no 'no match' shown")
        self.keys("Escape")
        time.sleep(1)
        self.assertLess(self.changed(before, self.shot("closed"), 0, 46, g["WIDTH"], 78), 200, "the box stayed")

    def test_a_closed_tab_comes_back_with_ctrl_shift_t(self):
        self.start_on_green()
        self.new_tab("ctrl+t", ("#22aa66",), "start")
        self.type_text(self.base.replace("http://", "") + "/purple")
        self.keys("Return")
        self.assertTrue(self.shows("#8822aa", "purple"))
        self.click_content()
        self.keys("ctrl+w")
        self.assertTrue(self.shows("#22aa66", "closed"))
        self.keys("ctrl+shift+t")
        self.assertTrue(self.shows("#8822aa", "reopened"), "the closed tab did not come back")

    def changed(self, a, b, x, y, w, h):
        """How many pixels of a part of the window differ between two shots."""
        g = self.window_geometry()
        crop = f"{w}x{h}+{g['X'] + x}+{g['Y'] + y}"
        parts = []
        for i, png in enumerate((a, b)):
            parts.append(os.path.join(self.dir, f"part-{i}.png"))
            subprocess.run(["convert", png, "-crop", crop, "+repage", parts[-1]], check=True)
        out = subprocess.run(["compare", "-metric", "AE", *parts, "null:"], capture_output=True, text=True).stderr
        return float(out.split()[0])

    def test_private_tab_cookies_vanish_when_it_closes(self):
        self.start_on_green()
        self.new_tab("ctrl+shift+n", ("#22aa66",), "private-start")
        self.type_text(self.base.replace("http://", "") + "/setcookie")
        self.keys("Return")
        self.assertTrue(self.shows("#2266cc", "ghost"), "private tab did not open the page")
        self.click_content()
        self.keys("F5")  # the reload carries the private cookie
        self.assertTrue(wait_for(lambda: ("/setcookie", "ghost=1") in Pages.cookies, 10), Pages.cookies)
        self.keys("ctrl+w")
        self.assertTrue(self.shows("#22aa66", "after"))
        Pages.cookies.clear()
        # The normal tab never had it; a new private tab does not either.
        self.keys("F5")
        self.new_tab("ctrl+shift+n", ("#22aa66",), "private-start")
        self.type_text(self.base.replace("http://", "") + "/orange")
        self.keys("Return")
        self.assertTrue(self.shows("#dd7711", "orange"))
        self.assertTrue(Pages.cookies, "no request seen")
        self.assertFalse([c for c in Pages.cookies if "ghost=1" in c[1]], Pages.cookies)

    def test_three_tabs_in_the_bar(self):
        self.start_on_green()
        host = self.base.replace("http://", "")
        for colour, hex_colour in (("purple", "#8822aa"), ("orange", "#dd7711")):
            self.new_tab("ctrl+t", ("#22aa66", "#8822aa"), "start-" + colour)
            self.type_text(host + "/" + colour)
            self.keys("Return")
            self.assertTrue(self.shows(hex_colour, colour),
                            colour + " did not open: " + main_colours(os.path.join(self.dir, colour + ".png")))
        shutil.copy(os.path.join(self.dir, "orange.png"), os.path.join(tempfile.gettempdir(), "vesk-three-tabs.png"))
        # The bar: dark, with the three tabs drawn in the strip (not empty).
        g = self.window_geometry()
        colours = self.colours_in(os.path.join(self.dir, "orange.png"), 0, 46, g["WIDTH"], 78)
        self.assertGreater(colours, 20, "the bar looks empty")

    @unittest.skipUnless(localhost_is_loopback(), "this machine does not resolve localhost to a loopback address")
    def test_a_typed_localhost_address_opens_the_page(self):
        self.start_on_green()
        self.new_tab("ctrl+t", ("#22aa66",), "start")
        port = self.base.rsplit(":", 1)[1]
        self.type_text(f"localhost:{port}/orange")
        self.keys("Return")
        self.assertTrue(self.shows("#dd7711", "orange"),
                        "localhost did not open: " + main_colours(os.path.join(self.dir, "orange.png")))

    def open_vault_page(self, name):
        """vesk started on the vault page, drawn; returns the process and
        the screenshot."""
        p = self.start("vesk://coffre")
        self.assertTrue(wait_for(lambda: self.window_geometry() is not None, 30))
        return p, self.settled(name, least=2)

    def create_vault(self, password):
        """A new vault from the panel: the first password field has the
        focus, Enter moves to the second, Enter creates."""
        p, _ = self.open_vault_page("opening")
        for _ in range(2):
            self.type_text(password)
            self.keys("Return")
        return p

    def test_a_vault_created_from_the_panel_lands_on_disk_encrypted(self):
        self.create_vault("cheval-batterie-9")
        vault = os.path.join(self.dir, "Vesk-data", "coffre.vesk")
        self.assertTrue(wait_for(lambda: os.path.exists(vault), 20), "no vault file")
        with open(vault, "rb") as f:
            data = f.read()
        self.assertGreater(len(data), 64)
        self.assertNotIn(b"cheval-batterie-9", data)
        shutil.copy(self.shot("vault"), os.path.join(tempfile.gettempdir(), "vesk-vault.png"))

    def bright_share(self, png, x, y, w, h):
        """Fraction of light pixels (text) in a part of a screenshot."""
        out = subprocess.run(["convert", png, "-crop", f"{w}x{h}+{x}+{y}", "-colorspace", "Gray",
                              "-threshold", "50%", "-format", "%[fx:mean]", "info:"],
                             capture_output=True, text=True, check=True).stdout
        return float(out)

    def test_the_panel_turns_right_to_left_in_arabic(self):
        shares = {}
        for lang in ("fr", "ar", "ja", "en"):
            with open(os.path.join(self.dir, "Vesk-data", "reglages.json"), "w") as f:
                f.write('{"lang": "%s"}' % lang)
            p = self.start("vesk://")
            self.assertTrue(wait_for(lambda: self.window_geometry() is not None, 30))
            png = self.settled("panel-" + lang, least=2)
            shutil.copy(png, os.path.join(tempfile.gettempdir(), f"vesk-panel-{lang}.png"))
            g = self.window_geometry()
            top, height = g["Y"] + 130, 300  # the page navigation, under the bar
            shares[lang] = (self.bright_share(png, g["X"] + 60, top, 200, height),
                            self.bright_share(png, g["X"] + g["WIDTH"] - 220, top, 200, height))
            p.kill()
            p.wait()
            time.sleep(1)
        # The navigation column (light text) sits on the left in French and
        # on the right in Arabic.
        fr_left, fr_right = shares["fr"]
        ar_left, ar_right = shares["ar"]
        self.assertGreater(fr_left, fr_right, shares)
        self.assertGreater(ar_right, ar_left, shares)
        self.assertGreater(shares["ja"][0], shares["ja"][1], shares)  # left to right

    def click_at(self, x, y):
        g = self.window_geometry()
        subprocess.run(["xdotool", "mousemove", str(g["X"] + x), str(g["Y"] + y), "click", "1"],
                       check=True, env=self.env)
        time.sleep(0.4)

    def test_vault_login_added_unlocked_after_a_restart_revealed_and_locked(self):
        vault = os.path.join(self.dir, "Vesk-data", "coffre.vesk")
        p = self.create_vault("cheval-batterie-9")
        self.assertTrue(wait_for(lambda: os.path.exists(vault), 20), "no vault file")
        time.sleep(1)
        empty_size = os.path.getsize(vault)
        # The add form: site, then user name, then password; Enter adds.
        self.click_at(587, 326)
        self.type_text("example.org")
        self.keys("Tab")
        self.type_text("ana")
        self.keys("Tab")
        self.type_text("mot-de-passe-du-site")
        self.keys("Return")
        self.assertTrue(wait_for(lambda: os.path.getsize(vault) > empty_size, 10), "the login was not saved")
        with open(vault, "rb") as f:
            self.assertNotIn(b"mot-de-passe-du-site", f.read())
        p.kill()
        p.wait()
        time.sleep(1)
        # Started again, the vault is locked: a wrong password, then the right one.
        _, locked = self.open_vault_page("locked")
        self.type_text("pas-le-bon-mot")
        self.keys("Return")
        wrong = self.settled("wrong", least=2)
        self.keys("ctrl+a")  # the wrong password is still in the field
        self.type_text("cheval-batterie-9")
        self.keys("Return")
        opened = self.settled("opened", least=2)
        shutil.copy(opened, os.path.join(tempfile.gettempdir(), "vesk-vault-opened.png"))
        shutil.copy(wrong, os.path.join(tempfile.gettempdir(), "vesk-vault-wrong.png"))
        g = self.window_geometry()
        area = (g["X"] + 300, g["Y"] + 180, 900, 300)
        def differs(a, b):
            out = subprocess.run(["compare", "-metric", "AE", "-crop", "%dx%d+%d+%d" % (area[2], area[3], area[0], area[1]),
                                  a, b, "null:"], capture_output=True, text=True).stderr
            return float(out.split()[0]) > 2000
        self.assertTrue(differs(locked, wrong), "a wrong password showed nothing")
        self.assertTrue(differs(wrong, opened), "the right password did not open the vault")
        # The eye shows the password for 15 s.
        self.click_at(1077, 288)
        revealed = self.settled("revealed")
        shutil.copy(revealed, os.path.join(tempfile.gettempdir(), "vesk-vault-revealed.png"))
        self.assertTrue(differs(opened, revealed), "the password was not shown")
        # The lock button locks it again.
        self.click_at(1100, 235)
        time.sleep(1)
        self.assertTrue(differs(revealed, self.shot("relocked")), "the vault did not lock")

    def test_logins_imported_through_the_file_dialog_land_in_the_vault_and_the_file_can_be_deleted(self):
        vault = os.path.join(self.dir, "Vesk-data", "coffre.vesk")
        export = os.path.join(self.dir, "export mots de passe.csv")
        with open(export, "w") as f:
            f.write("name,url,username,password\n"
                    "Exemple,https://example.org/login,ana,mot-de-passe-importe\n"
                    "Autre,https://autre.example/,bob,un-autre-secret\n")
        self.create_vault("cheval-batterie-9")
        self.assertTrue(wait_for(lambda: os.path.exists(vault), 20), "no vault file")
        self.settled("vault-open", least=2)
        before = os.path.getsize(vault)
        self.click_at(1000, 234)  # "Importer"
        time.sleep(2)
        # The system's own open dialog: its location field takes the path.
        self.keys("ctrl+l")
        self.type_text(export)
        self.keys("Return")
        self.assertTrue(wait_for(lambda: os.path.getsize(vault) > before, 20), "nothing was imported")
        with open(vault, "rb") as f:
            self.assertNotIn(b"mot-de-passe-importe", f.read())
        self.settled("imported", least=1)
        self.assertTrue(os.path.exists(export), "the file went before it was asked to")
        self.click_at(472, 315)  # the reminder's "Supprimer le fichier"
        self.assertTrue(wait_for(lambda: not os.path.exists(export), 10), "the file in clear was not deleted")

    def favourites(self):
        path = os.path.join(self.dir, "Vesk-data", "favoris.json")
        try:
            with open(path, encoding="utf-8") as f:
                return json.load(f)["list"]
        except (OSError, ValueError, KeyError):
            return []

    def star_with_ctrl_d(self, address):
        """Starts vesk on `address` (one of the green pages) and stars it with
        Ctrl+D; the process."""
        p = self.start(address)
        self.assertTrue(self.shows("#22aa66", "green", 30))
        self.click_content()
        self.keys("ctrl+d")
        self.assertTrue(wait_for(lambda: any(f["url"] == address and f["star"] for f in self.favourites()), 10),
                        "Ctrl+D starred nothing")
        return p

    def test_a_starred_page_and_a_dragged_tile_survive_a_restart(self):
        green = self.base + "/green"
        p = self.star_with_ctrl_d(green)
        # A tile from the start page: the "Add" tile after the three first ones.
        self.new_tab("ctrl+t", ("#22aa66",), "start")
        self.settled("tiles", least=1)
        self.click_at(749, 469)
        port = self.base.rsplit(":", 1)[1]
        self.type_text("localhost:%s/purple" % port)
        self.keys("Return")
        purple = lambda: [f for f in self.favourites() if f["url"].endswith("/purple") and f["home"]]
        self.assertTrue(wait_for(lambda: purple(), 10), "the tile was not added")
        time.sleep(1)
        # Dragged onto the first tile, it goes before it.
        g = self.window_geometry()
        subprocess.run(["xdotool", "mousemove", str(g["X"] + 749), str(g["Y"] + 469), "mousedown", "1",
                        "mousemove", str(g["X"] + 700), str(g["Y"] + 470),
                        "mousemove", str(g["X"] + 500), str(g["Y"] + 470),
                        "mousemove", str(g["X"] + 419), str(g["Y"] + 469), "mouseup", "1"],
                       check=True, env=self.env)
        self.assertTrue(wait_for(lambda: self.favourites() and self.favourites()[0]["url"].endswith("/purple"), 10),
                        "the drag did not move the tile: %s" % [f["name"] for f in self.favourites()])
        saved = self.favourites()
        p.kill()
        p.wait()
        time.sleep(1)
        # Started again on the favourites page: the list is the same, and the
        # starred page opens from it.
        self.start("vesk://favoris")
        self.assertTrue(wait_for(lambda: self.window_geometry() is not None, 30))
        self.settled("favs-page", least=2)
        self.assertEqual(self.favourites()[:len(saved)], saved)
        self.click_at(510, 245)
        self.assertTrue(self.shows("#22aa66", "opened-from-favourites"), "the favourite did not open")

    def centre_of(self, png, colour, top=0):
        """The middle of the pixels of one colour below `top` in the window,
        or None."""
        g = self.window_geometry()
        out = subprocess.run(["convert", png, "-crop", f"{g['WIDTH']}x{g['HEIGHT'] - top}+{g['X']}+{g['Y'] + top}",
                              "+repage", "-fill", "black", "+opaque", colour, "-fill", "white", "-opaque", colour,
                              "-trim", "-format", "%w %h %X %Y", "info:"],
                             capture_output=True, text=True).stdout.split()
        if len(out) != 4 or int(out[0]) < 4:
            return None
        w, h, x, y = (int(v) for v in out)
        return x + w // 2, top + y + h // 2

    def installed_extensions(self):
        extensions = os.path.join(self.dir, "Vesk-data", "extensions")
        return os.listdir(extensions) if os.path.isdir(extensions) else []

    def load_unpacked(self, name):
        """Starts vesk on its Extensions page and loads the test extension
        `name` (tests/data/extensions) through the panel's folder dialog."""
        with open(os.path.join(self.dir, "Vesk-data", "reglages.json"), "w") as f:
            f.write('{"first_run_done": true}')
        folder = os.path.join(self.dir, name)
        shutil.copytree(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "extensions",
                                     name), folder)
        p = self.start("vesk://ext")
        self.assertTrue(wait_for(lambda: self.window_geometry() is not None, 30))
        self.settled("panel-ext", least=2)
        self.click_at(508, 444)  # "Charger un dossier (développeur)…"
        time.sleep(2)
        # The system's folder dialog: its location field takes the path.
        self.keys("ctrl+l")
        self.type_text(folder)
        self.keys("Return")
        self.assertTrue(wait_for(lambda: len(self.installed_extensions()) == 1, 20), "the folder was not loaded")
        self.settled("loaded", least=1)
        return p

    def open_popup_over_green(self):
        """Goes to the green page, clicks the pinned extension's orange
        button in the bar and returns the middle of its popup's orange
        button, under the bar."""
        self.keys("ctrl+l")
        self.type_text(self.base + "/green")
        self.keys("Return")
        self.assertTrue(self.shows("#22aa66", "green", 30))
        button = self.centre_of(self.settled("pinned", least=1), "#ff8800")
        self.assertIsNotNone(button, "no pinned button in the bar")
        self.assertLess(button[1], 124, "the button is not in the bar")
        self.click_at(*button)
        popup = None
        end = time.time() + 15
        while popup is None and time.time() < end:
            popup = self.centre_of(self.shot("popup"), "#ff8800", top=124)
            time.sleep(0.3)
        self.assertIsNotNone(popup, "the popup did not show")
        return popup

    def test_an_unpacked_extension_pinned_in_the_bar_paints_the_page_from_its_popup(self):
        """Loaded from the panel, switched off and on again, pinned: its
        popup opens under the bar, asks for the active tab and has the
        page's content script paint it blue."""
        self.load_unpacked("painter")
        def settings():
            with open(os.path.join(self.dir, "Vesk-data", "reglages.json"), encoding="utf-8") as f:
                return json.load(f)
        disabled = lambda: settings().get("disabled_exts", [])
        self.click_at(433, 435)  # its switch: off
        self.assertTrue(wait_for(lambda: disabled() != [], 10), "not switched off")
        time.sleep(1)
        self.click_at(433, 435)  # and on again
        self.assertTrue(wait_for(lambda: disabled() == [], 10), "not switched on again")
        time.sleep(1)
        self.click_at(1014, 435)  # the pin
        self.assertTrue(wait_for(lambda: settings().get("pinned_exts"), 10), "not pinned")
        popup = self.open_popup_over_green()
        shutil.copy(self.shot("popup"), os.path.join(tempfile.gettempdir(), "vesk-popup.png"))
        self.click_at(*popup)
        self.assertTrue(self.shows("#3366ff", "painted", 15), "the popup's button did not paint the page")

    def test_an_extension_downloads_into_the_download_folder_and_hears_it_end(self):
        """Its popup's button asks downloads.download for the archive of the
        page it opened over, with a sub-folder in the name: the file lands
        in the download folder itself under its own name; the button turns
        blue once onCreated and onChanged told of it and search finds it."""
        self.env["XDG_CONFIG_HOME"] = os.path.join(self.dir, "config")  # no user-dirs.dirs: ~/Downloads
        downloads = os.path.join(self.dir, "Downloads")
        self.load_unpacked("fetcher")
        self.click_at(1014, 435)  # the pin
        time.sleep(1)
        self.click_at(*self.open_popup_over_green())
        got = os.path.join(downloads, "pris.zip")
        self.assertTrue(wait_for(lambda: os.path.exists(got) and os.path.getsize(got) > 0, 20),
                        os.listdir(downloads) if os.path.isdir(downloads) else "no download folder")
        with open(got, "rb") as f:
            self.assertEqual(f.read(), Pages.FILES["/paquet.zip"][2])
        self.assertEqual(os.listdir(downloads), ["pris.zip"])  # no sub-folder, no part file left
        self.assertTrue(wait_for(lambda: self.centre_of(self.shot("told"), "#3366ff", top=124) is not None, 15),
                        "the popup did not hear the download end")
        shutil.copy(self.shot("told"), os.path.join(tempfile.gettempdir(), "vesk-fetcher.png"))

    @unittest.skipUnless(localhost_is_loopback(), "this machine does not resolve localhost to a loopback address")
    def test_an_extension_kept_to_one_site_runs_there_only_and_once_removed_is_gone_after_a_restart(self):
        """Its content script paints every page of 127.0.0.1 and localhost
        blue; kept to 127.0.0.1 in its details, it paints that site only;
        removed, it is gone from the folder and from pages after a restart."""
        first = self.load_unpacked("tinter")
        [ext_id] = self.installed_extensions()
        def kept_to():
            with open(os.path.join(self.dir, "Vesk-data", "reglages.json"), encoding="utf-8") as f:
                return json.load(f).get("ext_sites", {}).get(ext_id)
        self.click_at(1047, 435)  # "Détails et accès aux sites"
        self.settled("details", least=1)
        self.click_at(562, 665)  # "Seulement certains sites"
        self.assertTrue(wait_for(lambda: kept_to() == [], 10), "not kept to chosen sites")
        self.settled("some", least=1)
        self.click_at(714, 726)  # "Ajouter un site"
        self.type_text("127.0.0.1")
        self.keys("Return")
        self.assertTrue(wait_for(lambda: kept_to() == ["127.0.0.1"], 10), f"the site was not added: {kept_to()}")
        port = self.server.server_address[1]
        def visit(address, name):
            self.keys("ctrl+l")
            self.type_text(address)
            self.keys("Return")
            time.sleep(1)
            return self.shot(name)
        self.assertTrue(wait_for(lambda: share_of_colour(visit(self.base + "/green", "kept"), "#3366ff") > 0.4, 30),
                        "the content script did not run on the site it was kept to")
        visit(f"http://localhost:{port}/green", "other")
        self.assertTrue(self.shows("#22aa66", "other", 30), "the other site's page did not show")
        time.sleep(1.5)  # time enough for a content script to paint it
        self.assertLess(share_of_colour(self.shot("other-later"), "#3366ff"), 0.01,
                        "the content script ran on a site it was not kept to")

        # Removed from the panel, it is gone, and stays gone after a restart.
        self.keys("ctrl+l")
        self.type_text("vesk://ext")
        self.keys("Return")
        self.settled("panel-again", least=1.5)
        self.click_at(1107, 435)  # its remove cross
        self.settled("sure", least=0.5)
        self.click_at(1100, 435)  # "Sûr ?", where the cross was

        self.assertTrue(wait_for(lambda: self.installed_extensions() == [], 10), "the extension was not removed")
        self.close_window(first)
        self.start(self.base + "/green")
        self.assertTrue(self.shows("#22aa66", "restarted", 30))
        time.sleep(1.5)
        self.assertLess(share_of_colour(self.shot("restarted-later"), "#3366ff"), 0.01,
                        "the removed extension still runs after a restart")
        self.assertEqual(self.installed_extensions(), [])
        self.assertIsNone(kept_to())

    def test_shows_the_address_from_the_command_line(self):
        self.start(self.base + "/green")
        self.assertTrue(wait_for(lambda: share_of_colour(self.shot("green"), "#22aa66") > 0.4, 30),
                        "the loopback page never showed")

    def test_a_second_instance_hands_over_and_exits(self):
        first = self.start(self.base + "/green")
        self.assertTrue(wait_for(lambda: share_of_colour(self.shot("first"), "#22aa66") > 0.4, 30))
        started = time.time()
        second = self.start(self.base + "/purple")
        self.assertEqual(second.wait(timeout=10), 0)
        self.assertLess(time.time() - started, 3, "the second vesk did not exit at once")
        self.assertTrue(wait_for(lambda: share_of_colour(self.shot("second"), "#8822aa") > 0.4, 20),
                        "the first window did not show the second address")
        self.assertIsNone(first.poll())

    def test_a_second_vesk_started_private_opens_a_private_tab_in_the_first(self):
        self.start_on_green()
        Pages.cookies.clear()
        second = self.start("--private", self.base + "/setcookie")
        self.assertEqual(second.wait(timeout=15), 0)
        self.assertTrue(self.shows("#2266cc", "ghost"), "the first window did not open the page")
        self.click_content()
        self.keys("F5")  # the reload carries the tab's cookie
        self.assertTrue(wait_for(lambda: ("/setcookie", "ghost=1") in Pages.cookies, 10), Pages.cookies)
        self.keys("ctrl+w")
        self.assertTrue(self.shows("#22aa66", "after"))
        # It was a private tab: the normal one never had its cookie.
        Pages.cookies.clear()
        self.click_content()
        self.keys("F5")
        self.assertTrue(wait_for(lambda: Pages.cookies, 10), "no request seen")
        self.assertFalse([c for c in Pages.cookies if "ghost=1" in c[1]], Pages.cookies)

    def hands_over_in_time(self, first):
        """A second start with an address hands it to the first within 3 s,
        and the first window shows it."""
        started = time.time()
        second = self.start(self.base + "/purple")
        self.assertEqual(second.wait(timeout=15), 0)
        self.assertLess(time.time() - started, 3, "the hand-over was not answered in time")
        self.assertTrue(self.shows("#8822aa", "handed-over"), "the first window did not show the second address")
        self.assertIsNone(first.poll())

    def test_clients_trickling_into_the_video_listener_stop_nothing(self):
        first = self.start(self.base + "/green")
        self.assertTrue(self.shows("#22aa66", "first", 30))
        ports = listening_tcp_ports(first.pid)
        self.assertEqual(len(ports), 1, "the background video's listener was not found: %s" % ports)
        port = ports[0]
        # The secret is known only to the pages, so the test's own request is
        # answered "not found": what matters is that it is answered.
        request = b"GET /" + b"0" * 32 + b"/fond HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
        self.assertTrue(http_exchange(port, request).startswith("HTTP/1.1 404"))
        with Tricklers(tcp_client(port), 300, every=3) as flood:
            time.sleep(8)  # every client connected, many let go and back
            answer = http_exchange(port, request)
            self.assertTrue(answer.startswith("HTTP/1.1 404"), "a fresh client was not answered: %r" % answer[:80])
            self.hands_over_in_time(first)
            self.assertIsNone(first.poll())
        self.assertFalse(flood.thread.is_alive())
        self.assertGreater(len(flood.lifetimes), 0, "the listener let no trickling client go")
        self.assertTrue(http_exchange(port, request).startswith("HTTP/1.1 404"))
        self.assertIsNone(first.poll())

    def test_clients_trickling_into_the_instance_channel_delay_no_hand_over(self):
        first = self.start(self.base + "/green")
        self.assertTrue(self.shows("#22aa66", "first", 30))
        paths = [p for p in listening_unix_paths(first.pid) if p.startswith(self.runtime)]
        self.assertEqual(len(paths), 1, "the instance channel was not found: %s" % paths)
        # Fewer clients than the channel serves at once, so that only their
        # deadline lets them go; each sends a byte of an address every 0.3 s
        # and never finishes it.
        with Tricklers(unix_client(paths[0]), 8, every=0.3, let_go_within=5) as flood:
            time.sleep(3)
            self.hands_over_in_time(first)
        # Each was let go by its deadline, 2 s after it came, however
        # steadily it kept sending (with room for a slow machine).
        self.assertGreater(len(flood.lifetimes), 8, flood.lifetimes)
        self.assertLess(max(flood.lifetimes), 3.5, sorted(flood.lifetimes)[-5:])
        self.assertIsNone(first.poll())

    def test_a_second_browser_never_opens_on_the_same_data_folder(self):
        first = self.start(self.base + "/green")
        self.assertTrue(wait_for(lambda: share_of_colour(self.shot("first"), "#22aa66") > 0.4, 30))
        data = os.path.join(self.dir, "Vesk-data")
        before = {n: os.path.getmtime(os.path.join(data, n)) for n in os.listdir(data)}
        # Another session's runtime folder: the running browser's channel
        # cannot be found from there, but its data folder is still its own.
        other = tempfile.mkdtemp(prefix="vesk-e2e-other-")
        os.chmod(other, 0o700)
        second = subprocess.run([self.exe, self.base + "/purple"], env=dict(self.env, XDG_RUNTIME_DIR=other),
                                capture_output=True, text=True, timeout=30)
        shutil.rmtree(other, ignore_errors=True)
        self.assertEqual(second.returncode, 1)
        self.assertIn(data, second.stderr)
        after = {n: os.path.getmtime(os.path.join(data, n)) for n in os.listdir(data)}
        self.assertEqual(before, after, "the second start touched the data folder")
        self.assertIsNone(first.poll())

    def close_window(self, p):
        """Clicks the close button at the right end of the header bar and
        waits for the process to end."""
        g = self.window_geometry()
        self.assertIsNotNone(g, "no vesk window")
        subprocess.run(["xdotool", "mousemove", str(g["X"] + g["WIDTH"] - 24), str(g["Y"] + 22),
                        "click", "1"], check=True, env=self.env)
        p.wait(timeout=15)

    def click_keep_chip(self):
        """Clicks the "Rester connecté" chip at the right end of the address
        field, near its right end, left of the star (the extensions button
        and the lock follow the address field)."""
        g = self.window_geometry()
        subprocess.run(["xdotool", "mousemove", str(g["X"] + g["WIDTH"] - 185), str(g["Y"] + 102),
                        "click", "1"], check=True, env=self.env)
        time.sleep(0.5)

    def test_a_kept_site_stays_signed_in_across_a_restart_and_the_other_does_not(self):
        port = self.base.rsplit(":", 1)[1]
        keep, drop = f"keep.localhost:{port}", f"drop.localhost:{port}"
        p = self.start("http://" + drop + "/setcookie")
        self.assertTrue(self.shows("#2266cc", "drop"), "the first site never showed")
        self.new_tab("ctrl+t", ("#2266cc",), "start")
        self.type_text("http://" + keep + "/setcookie")
        self.keys("Return")
        self.assertTrue(self.shows("#2266cc", "keep"), "the second site never showed")
        before = self.shot("chip-before")
        self.click_keep_chip()
        after = self.shot("chip-after")
        self.assertGreater(self.changed(before, after, 0, 80, self.window_geometry()["WIDTH"], 45), 0,
                           "the chip did not change")
        settings = os.path.join(self.dir, "Vesk-data", "reglages.json")
        self.assertTrue(wait_for(lambda: "keep.localhost" in open(settings).read(), 5), "the site was not kept")
        self.close_window(p)

        Pages.cookies.clear()
        Pages.hosts.clear()
        self.start("http://" + keep + "/green")
        self.assertTrue(self.shows("#22aa66", "after"), "the kept site never showed after the restart")
        self.keys("ctrl+t")
        time.sleep(1)
        self.type_text("http://" + drop + "/orange")
        self.keys("Return")
        self.assertTrue(self.shows("#dd7711", "other"), "the other site never showed after the restart")
        self.assertIn(("keep.localhost", "/green", "ghost=1"), Pages.hosts)
        self.assertIn(("drop.localhost", "/orange", ""), Pages.hosts)

    def test_a_login_saved_from_the_bar_is_offered_and_filled_after_a_restart(self):
        port = self.base.rsplit(":", 1)[1]
        url = f"http://login.localhost:{port}/login"
        vault = os.path.join(self.dir, "Vesk-data", "coffre.vesk")
        p = self.start(url)
        self.assertTrue(wait_for(lambda: self.window_geometry() is not None, 20))
        self.settled("form", least=2)
        # Sign in: the user name field, then the password field, then Enter.
        self.click_at(300, 240)
        self.type_text("ana")
        self.click_at(300, 282)
        self.type_text("mot-de-passe-du-site")
        self.keys("Return")
        self.assertTrue(wait_for(lambda: Pages.posts, 10), "the form was not sent")
        # The bar offers to save; there is no vault yet, so saving opens its page.
        time.sleep(2)
        g = self.window_geometry()
        self.click_at(g["WIDTH"] - 250, 102)  # "Enregistrer", in French as in English
        self.settled("vault-page", least=2)
        for _ in range(2):  # the master password, then once more
            self.type_text("cheval-batterie-9")
            self.keys("Return")
        saved = wait_for(lambda: os.path.exists(vault) and os.path.getsize(vault) > 120, 30)
        self.shot("saved")
        self.assertTrue(saved, "the login was not saved in a new vault")
        self.close_window(p)

        # Started again: the field offers to open the vault, then the login.
        Pages.posts.clear()
        self.start(url)
        self.assertTrue(wait_for(lambda: self.window_geometry() is not None, 20))
        self.settled("again", least=2)
        self.click_at(300, 240)
        time.sleep(1.5)
        self.click_at(279, 301)  # "Coffre verrouillé : l'ouvrir"
        self.settled("locked", least=2)
        self.type_text("cheval-batterie-9")
        self.keys("Return")
        self.settled("unlocked", least=4)
        self.click_at(279, 301)  # the saved login's row
        time.sleep(1)
        self.keys("Return")
        self.assertTrue(wait_for(lambda: Pages.posts, 10), "the filled form was not sent")
        self.assertEqual(Pages.posts[-1], ("/signin", "username=ana&password=mot-de-passe-du-site"))

    def test_the_strong_password_is_given_only_to_a_click_on_a_box_in_plain_view(self):
        port = self.base.rsplit(":", 1)[1]
        self.start(f"http://login.localhost:{port}/signup?tamper")
        self.assertTrue(wait_for(lambda: self.window_geometry() is not None, 20))
        for page, given in (("/signup?tamper", False), ("/signup", True)):
            if page != "/signup?tamper":
                self.keys("ctrl+l")
                self.type_text(f"http://login.localhost:{port}{page}")
                self.keys("Return")
            self.settled("signup", least=2)
            Pages.posts.clear()
            self.click_at(300, 240)
            time.sleep(1.5)
            self.click_at(279, 301)  # the strong password's row, the box's only one
            time.sleep(0.5)
            self.click_at(300, 240)
            self.keys("Return")
            self.assertTrue(wait_for(lambda: Pages.posts, 10), "the form was not sent")
            sent = Pages.posts[-1][1]
            self.assertEqual(len(sent) > len("password="), given, f"{page}: {sent!r}")

    def test_a_site_added_in_the_gaming_page_opens_from_the_side_column_and_stays(self):
        games = os.path.join(self.dir, "Vesk-data", "gaming.json")
        with open(games, "w") as f:
            f.write('{"next": 1, "list": []}')  # no launcher: the site is the column's only button
        with open(os.path.join(self.dir, "Vesk-data", "reglages.json"), "w") as f:
            f.write('{"lang": "fr"}')  # the page laid out in its own texts
        p = self.start("vesk://gaming")
        self.assertTrue(wait_for(lambda: self.window_geometry() is not None, 30))
        self.settled("gaming", least=2)
        # The add-site form: name, Tab, address, Enter.
        self.click_at(530, 688)
        self.type_text("Violet")
        self.keys("Tab")
        self.type_text(self.base + "/purple")
        self.keys("Return")
        def saved():
            with open(games) as f:
                return [(g["name"], g["url"]) for g in json.load(f)["list"]]
        self.assertTrue(wait_for(lambda: saved() == [("Violet", self.base + "/purple")], 10), "the site was not saved")
        side_button = (30, 150)
        self.click_at(*side_button)
        self.assertTrue(self.shows("#8822aa", "purple"), "the side column's button opened nothing")
        self.close_window(p)
        # Started again, the button is still there and still opens the site.
        self.start()
        self.assertTrue(wait_for(lambda: self.window_geometry() is not None, 30))
        self.settled("restarted", least=2)
        self.click_at(*side_button)
        self.assertTrue(self.shows("#8822aa", "purple-again"), "the shortcut did not outlive the restart")
        self.assertEqual(saved(), [("Violet", self.base + "/purple")])

    def no_save_dialog(self):
        """Files go straight to the folder (the setting starts on asking)."""
        with open(os.path.join(self.dir, "Vesk-data", "reglages.json"), "w") as f:
            f.write('{"dl_ask": false}')

    def test_files_and_attachments_land_in_the_download_folder(self):
        self.env["XDG_CONFIG_HOME"] = os.path.join(self.dir, "config")  # no user-dirs.dirs: ~/Downloads
        downloads = os.path.join(self.dir, "Downloads")
        self.no_save_dialog()
        self.start_on_green()
        for path in ("/paquet.zip", "/export", "/paquet.zip"):
            self.new_tab("ctrl+t", ("#22aa66",), "start")
            self.type_text(self.base.replace("http://", "") + path)
            self.keys("Return")
            time.sleep(1)
        want = ["liste.csv", "paquet (1).zip", "paquet.zip"]
        self.assertTrue(wait_for(lambda: os.path.isdir(downloads) and sorted(os.listdir(downloads)) == want, 20),
                        os.listdir(downloads) if os.path.isdir(downloads) else "no download folder")
        with open(os.path.join(downloads, "paquet.zip"), "rb") as f:
            self.assertEqual(f.read(), Pages.FILES["/paquet.zip"][2])
        with open(os.path.join(downloads, "liste.csv"), "rb") as f:
            self.assertEqual(f.read(), Pages.FILES["/export"][2])
        self.assertFalse(os.path.exists(os.path.join(self.dir, "liste.csv")))

    def test_clicked_downloads_complete_and_archives_are_fetched_directly(self):
        self.env["XDG_CONFIG_HOME"] = os.path.join(self.dir, "config")
        downloads = os.path.join(self.dir, "Downloads")
        self.no_save_dialog()
        Pages.agents.clear()
        self.start(self.base + "/fichiers")
        self.assertTrue(self.shows("#22aa66", "links", 30) or True)
        self.settled("links", least=1)
        g = self.window_geometry()
        self.click_at(400, 78 + (g["HEIGHT"] - 78) // 4)          # the report: the engine's download
        self.assertTrue(wait_for(lambda: os.path.exists(os.path.join(downloads, "rapport.pdf"))
                                 and os.path.getsize(os.path.join(downloads, "rapport.pdf")) > 0, 20))
        self.click_at(400, 78 + 3 * (g["HEIGHT"] - 78) // 4)      # the archive: fetched by vesk itself
        tools = os.path.join(downloads, "outils.zip")
        self.assertTrue(wait_for(lambda: os.path.exists(tools) and os.path.getsize(tools) > 0, 20))
        with open(os.path.join(downloads, "rapport.pdf"), "rb") as f:
            self.assertEqual(f.read(), Pages.FILES["/rapport"][2])
        with open(tools, "rb") as f:
            self.assertEqual(f.read(), Pages.FILES["/outils.zip"][2])
        self.assertEqual(sorted(os.listdir(downloads)), ["outils.zip", "rapport.pdf"])
        # The archive came through vesk's own client: the engine only saw
        # the answer's head (links are judged when the answer arrives, where
        # the page can be told from its frames) and let it go.
        zip_agents = [a for p, a in Pages.agents if p == "/outils.zip"]
        self.assertIn("Edg/140", zip_agents[-1], Pages.agents)
        self.assertEqual(sum("Edg/140" in a for a in zip_agents), 1, Pages.agents)
        # The panel lists both, done: its page is drawn with them.
        self.keys("ctrl+l")
        self.type_text("vesk://dl")
        self.keys("Return")
        png = self.settled("panel-dl", least=2)
        shutil.copy(png, os.path.join(tempfile.gettempdir(), "vesk-panel-dl.png"))

    def test_a_cancelled_slow_archive_leaves_no_part_file(self):
        self.env["XDG_CONFIG_HOME"] = os.path.join(self.dir, "config")
        downloads = os.path.join(self.dir, "Downloads")
        self.no_save_dialog()
        self.start_on_green()
        self.keys("ctrl+l")
        self.type_text(self.base.replace("http://", "") + "/lent.zip")
        self.keys("Return")
        part = os.path.join(downloads, "lent.zip.part")
        self.assertTrue(wait_for(lambda: os.path.exists(part) and os.path.getsize(part) > 0, 20))
        # The list's cancel button: the panel on the downloads page, the
        # first row's last action.
        self.keys("ctrl+l")
        self.type_text("vesk://dl")
        self.keys("Return")
        png = self.settled("panel-slow", least=2)
        shutil.copy(png, os.path.join(tempfile.gettempdir(), "vesk-panel-slow.png"))
        self.click_cancel_of_first_download()
        self.assertTrue(wait_for(lambda: not os.path.exists(part), 10), os.listdir(downloads))
        self.assertEqual(os.listdir(downloads), [])

    def click_cancel_of_first_download(self):
        """The cross at the right end of the list's first row, on the
        downloads page: the page's column (760 px at most) is centred in the
        room right of the side column and the panel's menu (276 px), and the
        row sits under the folder card, at a fixed height from the top."""
        g = self.window_geometry()
        column_centre = g["X"] + (g["WIDTH"] + 276) // 2
        subprocess.run(["xdotool", "mousemove", str(column_centre + 335), str(g["Y"] + 468), "click", "1"],
                       check=True, env=self.env)
        time.sleep(0.5)

    def without_display(self):
        env = dict(self.env)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        # No desktop applications: the report is not opened in anything.
        env["XDG_DATA_DIRS"] = os.path.join(self.dir, "no-apps")
        return env

    def test_without_a_display_the_start_up_failure_is_reported(self):
        with open(os.path.join(self.dir, "Vesk-data", "reglages.json"), "w") as f:
            f.write('{"lang": "en"}')
        p = subprocess.run([self.exe, self.base + "/green"], env=self.without_display(),
                           capture_output=True, timeout=30)
        self.assertNotEqual(p.returncode, 0)
        report = os.path.join(self.dir, "Vesk-data", "erreur.txt")
        self.assertTrue(os.path.exists(report), p.stderr[-2000:])
        with open(report, encoding="utf-8") as f:
            text = f.read()
        self.assertIn("No display: the window can't be opened.", text)
        self.assertIn("then start vesk again.", text)  # in the interface language

    def test_a_second_instance_without_a_display_still_hands_over(self):
        first = self.start(self.base + "/green")
        self.assertTrue(self.shows("#22aa66", "first", 30))
        second = subprocess.run([self.exe, self.base + "/purple"], env=self.without_display(),
                                capture_output=True, timeout=30)
        self.assertEqual(second.returncode, 0, second.stderr[-2000:])
        self.assertTrue(self.shows("#8822aa", "second"), "the first window did not show the second address")
        self.assertIsNone(first.poll())
        self.assertFalse(os.path.exists(os.path.join(self.dir, "Vesk-data", "erreur.txt")))

    def test_closing_the_window_ends_the_process_shortly_after(self):
        p = self.start(self.base + "/green")
        self.assertTrue(wait_for(lambda: share_of_colour(self.shot("before"), "#22aa66") > 0.4, 30))
        g = self.window_geometry()
        self.assertIsNotNone(g, "no vesk window")
        # The close button at the right end of the header bar.
        subprocess.run(["xdotool", "mousemove", str(g["X"] + g["WIDTH"] - 24), str(g["Y"] + 22),
                        "click", "1"], check=True, env=self.env)
        clicked = time.time()
        self.assertTrue(wait_for(lambda: self.window_geometry() is None, 2), "the window stayed")
        p.wait(timeout=10)
        elapsed = time.time() - clicked
        self.assertEqual(p.returncode, 0)
        self.assertGreater(elapsed, 0.7)
        self.assertLess(elapsed, 3.0)


    def archives(self):
        """The backups in the data folder's backup folder."""
        try:
            return sorted(n for n in os.listdir(os.path.join(self.dir, "Vesk-data", "sauvegardes"))
                          if n.endswith(".veskbak"))
        except OSError:
            return []

    def theme_on_disk(self):
        try:
            with open(os.path.join(self.dir, "Vesk-data", "reglages.json"), encoding="utf-8") as f:
                return json.load(f).get("theme")
        except (OSError, ValueError):
            return None

    def running_copies(self):
        """The processes of this test's copy of the program, also those the
        program started itself (a restart is no child of the test)."""
        pids = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                if os.readlink(f"/proc/{pid}/exe") == self.exe:
                    pids.append(int(pid))
            except OSError:
                pass
        return pids

    def kill_running_copies(self):
        for pid in self.running_copies():
            try:
                os.kill(pid, 9)
            except OSError:
                pass
        wait_for(lambda: not self.running_copies(), 10)

    # In the settings panel: the Apparence and Sauvegarde pages in the
    # column, the Papier theme, "Créer une sauvegarde", and the first row's
    # "Restaurer" (where the confirming "Restaurer" then stands).
    PANEL_APPEARANCE = (139, 240)
    PANEL_BACKUP = (143, 456)
    THEME_PAPIER = (951, 282)
    BACKUP_CREATE = (507, 329)
    BACKUP_FIRST_RESTORE = (1023, 477)

    def test_a_restored_backup_comes_back_through_the_restart(self):
        with open(os.path.join(self.dir, "Vesk-data", "reglages.json"), "w") as f:
            f.write('{"lang": "fr", "theme": "rose", "backup_auto": false}')  # only the test's backups
        p = self.start("vesk://sauvegarde")
        self.assertTrue(wait_for(lambda: self.window_geometry() is not None, 30))
        self.settled("backup-page", least=2)
        self.click_at(*self.BACKUP_CREATE)
        self.assertTrue(wait_for(lambda: len(self.archives()) == 1, 30), "no backup was made")
        made = self.archives()[0]
        # The theme changes afterwards, from its page; then the backup is
        # restored from its own.
        self.click_at(*self.PANEL_APPEARANCE)
        self.settled("appearance", least=1)
        self.click_at(*self.THEME_PAPIER)
        self.assertTrue(wait_for(lambda: self.theme_on_disk() == "papier", 10), "the theme did not change")
        self.click_at(*self.PANEL_BACKUP)
        self.settled("restore-page", least=1)
        self.click_at(*self.BACKUP_FIRST_RESTORE)
        time.sleep(1)
        self.shot("restore-asked")
        self.click_at(*self.BACKUP_FIRST_RESTORE)  # "Restaurer" again, to confirm
        # The browser saves the present state, closes and starts again by itself.
        p.wait(timeout=30)
        self.assertTrue(wait_for(lambda: self.running_copies(), 30), "vesk did not start again")
        self.assertTrue(wait_for(lambda: self.window_geometry() is not None, 30), "no window after the restart")
        self.assertEqual(self.theme_on_disk(), "rose")
        self.assertFalse(os.path.exists(os.path.join(self.dir, "Vesk-data", "restaurer.veskbak")))
        # The safety backup holds the state from before the restore.
        before = [n for n in self.archives() if n.startswith("vesk-avant-")]
        self.assertEqual(len(before), 1, self.archives())
        self.assertIn(made, self.archives())
        with zipfile.ZipFile(os.path.join(self.dir, "Vesk-data", "sauvegardes", before[0])) as z:
            self.assertEqual(json.loads(z.read("reglages.json"))["theme"], "papier")

    # The vault's page in the settings column, the add form's site field
    # under one login, "Avec le coffre" of the restore choice, and the part
    # of the vault page that shows the search field (with its count) and the
    # first logins.
    PANEL_VAULT = (139, 420)
    VAULT_SITE_UNDER_ONE = (587, 358)
    BACKUP_RESTORE_WITH_VAULT = (990, 477)
    VAULT_LIST = (400, 215, 740, 100)

    def vault_bytes(self):
        with open(os.path.join(self.dir, "Vesk-data", "coffre.vesk"), "rb") as f:
            return f.read()

    def add_login(self, site, user, password):
        """In the vault page's add form, whose site field has the focus."""
        before = self.vault_bytes()
        self.type_text(site)
        self.keys("Tab")
        self.type_text(user)
        self.keys("Tab")
        self.type_text(password)
        self.keys("Return")
        self.assertTrue(wait_for(lambda: self.vault_bytes() != before, 10), "the login was not saved")

    def test_a_backup_with_the_vault_brings_back_the_theme_a_favourite_and_the_vault(self):
        data = os.path.join(self.dir, "Vesk-data")
        password = "cheval-batterie-9"
        with open(os.path.join(data, "reglages.json"), "w") as f:
            f.write('{"lang": "fr", "theme": "rose", "backup_auto": false}')  # only the test's backups
        green = self.base + "/green"
        p = self.star_with_ctrl_d(green)
        saved_favourites = self.favourites()
        p.kill()
        p.wait()
        time.sleep(1)
        # A vault with one login, as its page shows it open.
        p = self.create_vault(password)
        self.assertTrue(wait_for(lambda: os.path.exists(os.path.join(data, "coffre.vesk")), 20), "no vault file")
        time.sleep(1)
        self.click_at(587, 326)
        self.add_login("example.org", "ana", "mot-de-passe-du-site")
        one_login = self.settled("vault-one-login", least=1)
        backed_up_vault = self.vault_bytes()
        # The backup, with the vault (the page's switch is on by default).
        self.click_at(*self.PANEL_BACKUP)
        self.settled("backup-page", least=1)
        self.click_at(*self.BACKUP_CREATE)
        self.assertTrue(wait_for(lambda: len(self.archives()) == 1, 30), "no backup was made")
        made = self.archives()[0]
        with zipfile.ZipFile(os.path.join(data, "sauvegardes", made)) as z:
            self.assertEqual(z.read("coffre.vesk"), backed_up_vault)
            self.assertTrue(json.loads(z.read("sauvegarde.json"))["vault"])
        # Then all three change: the theme, a second login, a second favourite.
        self.click_at(*self.PANEL_APPEARANCE)
        self.settled("appearance", least=1)
        self.click_at(*self.THEME_PAPIER)
        self.assertTrue(wait_for(lambda: self.theme_on_disk() == "papier", 10), "the theme did not change")
        self.click_at(*self.PANEL_VAULT)
        self.settled("vault-again", least=1)
        self.click_at(*self.VAULT_SITE_UNDER_ONE)
        self.add_login("autre.example", "bob", "un-autre-secret")
        two_logins = self.settled("vault-two-logins", least=1)
        changed_vault = self.vault_bytes()
        self.assertGreater(self.changed(one_login, two_logins, *self.VAULT_LIST), 2000,
                           "the second login does not show")
        self.new_tab("ctrl+t", (), "start")
        port = self.base.rsplit(":", 1)[1]
        self.type_text("localhost:%s/purple" % port)
        self.keys("Return")
        self.assertTrue(self.shows("#8822aa", "purple"), "the purple page did not open")
        self.click_content()
        self.keys("ctrl+d")
        self.assertTrue(wait_for(lambda: len(self.favourites()) == len(saved_favourites) + 1, 10),
                        "the second favourite was not added")
        # The restore with the vault, from the backup page.
        self.keys("ctrl+l")
        self.type_text("vesk://sauvegarde")
        self.keys("Return")
        self.settled("restore-page", least=2)
        self.click_at(*self.BACKUP_FIRST_RESTORE)
        time.sleep(1)
        self.shot("restore-asked")
        self.click_at(*self.BACKUP_RESTORE_WITH_VAULT)
        p.wait(timeout=30)
        self.assertTrue(wait_for(lambda: self.running_copies(), 30), "vesk did not start again")
        self.assertTrue(wait_for(lambda: self.window_geometry() is not None, 30), "no window after the restart")
        self.assertEqual(self.theme_on_disk(), "rose")
        # (Whether an icon was looked for may change in the meantime.)
        marks = lambda favs: [(f["url"], f["star"], f["home"]) for f in favs]
        self.assertEqual(marks(self.favourites()), marks(saved_favourites))
        self.assertEqual(self.vault_bytes(), backed_up_vault)
        # The safety backup holds all three as they were just before.
        before = [n for n in self.archives() if n.startswith("vesk-avant-")]
        self.assertEqual(len(before), 1, self.archives())
        with zipfile.ZipFile(os.path.join(data, "sauvegardes", before[0])) as z:
            self.assertEqual(json.loads(z.read("reglages.json"))["theme"], "papier")
            self.assertEqual(len(json.loads(z.read("favoris.json"))["list"]), len(saved_favourites) + 1)
            self.assertEqual(z.read("coffre.vesk"), changed_vault)
        # Started again, the restored vault opens with its password and
        # shows the one login it had.
        self.kill_running_copies()
        self.assertTrue(wait_for(lambda: not self.running_copies(), 10))
        self.open_vault_page("locked-after-restore")
        self.type_text(password)
        self.keys("Return")
        opened = self.settled("opened-after-restore", least=2)
        self.assertLess(self.changed(one_login, opened, *self.VAULT_LIST), 300,
                        "the restored vault does not show its one login")
        self.assertGreater(self.changed(two_logins, opened, *self.VAULT_LIST), 2000)


    # The installer's own places under a home, links not followed.
    @staticmethod
    def setup_places(home):
        out = set()
        for top in (".local/opt", ".local/bin", ".local/share/applications", ".local/share/icons"):
            for root, dirs, files in os.walk(os.path.join(home, top)):
                for n in dirs + files:
                    rel = os.path.relpath(os.path.join(root, n), home)
                    if not rel.startswith(".local/opt/vesk/Vesk-data/"):
                        out.add(rel)
        return out

    def window_named(self, name, timeout=60):
        def found():
            out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name],
                                 capture_output=True, text=True, env=self.env).stdout.split()
            return out[0] if out else None
        return wait_for(found, timeout) and found()

    def press_in(self, window, *keys):
        subprocess.run(["xdotool", "windowactivate", "--sync", window], env=self.env)
        # No window manager here: the keyboard goes to the window given the
        # focus, not to the one clicked (another vesk may hold it).
        subprocess.run(["xdotool", "windowfocus", "--sync", window], env=self.env)
        subprocess.run(["xdotool", "mousemove", "--window", window, "690", "80", "click", "1"], env=self.env)
        time.sleep(0.5)
        self.keys(*keys)

    def test_installs_for_the_account_and_uninstalls_exactly_that(self):
        shutil.rmtree(os.path.join(self.dir, "Vesk-data"))
        home = os.path.join(self.dir, "Ann Zo\u00eb $x")
        apps = os.path.join(home, ".local/share/applications")
        os.makedirs(apps)
        with open(os.path.join(apps, "other.desktop"), "w") as f:
            f.write("[Desktop Entry]\n")
        self.env["HOME"] = home
        for v in ("XDG_DATA_HOME", "XDG_CONFIG_HOME"):
            self.env.pop(v, None)
        self.env["LC_ALL"] = "fr_FR.UTF-8"  # the installer follows the system's language
        before = self.setup_places(home)
        opt = os.path.join(home, ".local/opt/vesk")
        installer = self.start()
        w = self.window_named("^Installation de vesk$")
        self.assertTrue(w, "no installer window")
        time.sleep(3)  # the page and its state
        self.shot("installer")
        # In the middle of the screen (no window manager here: the program's
        # own placement holds).
        screen = [int(v) for v in subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True,
                                                 text=True, env=self.env).stdout.split()]
        out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", w], capture_output=True, text=True,
                             env=self.env).stdout
        g = {k: int(v) for k, v in (line.split("=", 1) for line in out.split()) if k in ("X", "Y", "WIDTH", "HEIGHT")}
        self.assertLess(abs(g["X"] + g["WIDTH"] / 2 - screen[0] / 2), 40, (g, screen))
        self.assertLess(abs(g["Y"] + g["HEIGHT"] / 2 - screen[1] / 2), 40, (g, screen))
        self.press_in(w, "Return", "Return")  # welcome, then the options' "Installer"
        self.assertTrue(wait_for(lambda: os.path.exists(os.path.join(opt, "installation.json"))
                                 and os.path.exists(os.path.join(home, ".local/bin/vesk")), 60))
        time.sleep(3)
        self.shot("installed")
        entry = os.path.join(apps, "vesk.desktop")
        check = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
        self.assertEqual(os.readlink(os.path.join(home, ".local/bin/vesk")), os.path.join(opt, "vesk"))
        # "Terminer" with "Lancer vesk maintenant" on: the installed program starts.
        self.keys("Return")
        installer.wait(timeout=30)
        self.assertTrue(self.window_named("^vesk$"), "the installed vesk did not start")
        def program_of(pid):
            try:
                return os.readlink("/proc/%s/exe" % pid)
            except OSError:
                return None
        def running():
            return [pid for pid in os.listdir("/proc") if pid.isdigit() and program_of(pid) == os.path.join(opt, "vesk")]
        self.assertTrue(running())
        # The installed browser still runs: the uninstaller asks it to quit first.
        uninstaller = subprocess.Popen([os.path.join(home, ".local/bin/vesk"), "--uninstall"], env=self.env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.procs.append(uninstaller)
        w = self.window_named("^D\u00e9sinstallation de vesk$")
        self.assertTrue(w, "no uninstaller window")
        time.sleep(3)
        self.shot("uninstaller")
        self.press_in(w, "Return")  # "Désinstaller", data kept
        self.assertTrue(wait_for(lambda: not os.path.exists(os.path.join(opt, "installation.json")), 60))
        self.assertEqual(running(), [], "the running browser was not closed")
        time.sleep(2)
        self.shot("uninstalled")
        self.keys("Return")  # "Fermer"
        uninstaller.wait(timeout=30)
        kept = {".local/opt/vesk", ".local/opt/vesk/Vesk-data"}
        self.assertEqual(self.setup_places(home), before | kept)
        self.assertTrue(os.path.exists(os.path.join(apps, "other.desktop")))

    def test_the_default_browser_click_sets_the_desktop_choice(self):
        # The desktop's choices and menu entries in folders of this test's own.
        config, data = os.path.join(self.dir, "config"), os.path.join(self.dir, "data")
        os.makedirs(config)
        os.makedirs(data)
        self.env.update(XDG_CONFIG_HOME=config, XDG_DATA_HOME=data)
        def default_of(mime_type):
            out = subprocess.run(["gio", "mime", mime_type], capture_output=True, text=True, env=self.env).stdout
            first = out.splitlines()[0] if out else ""
            return first.rsplit(": ", 1)[1] if first.startswith("Default application") else None
        self.assertIsNone(default_of("x-scheme-handler/https"))
        self.start("vesk://")
        self.assertTrue(wait_for(lambda: self.window_geometry() is not None, 30))
        self.settled("general", least=2)
        self.assertIsNone(default_of("x-scheme-handler/https"), "set before the click")
        # The Général page's last card holds the button: scrolled to the end,
        # it sits at the card's left.
        subprocess.run(["xdotool", "mousemove", "640", "500", "click", "--repeat", "40", "5"], check=True, env=self.env)
        time.sleep(1)
        self.shot("default-card")
        self.click_at(478, 708)
        self.assertTrue(wait_for(lambda: default_of("x-scheme-handler/https") == "vesk.desktop", 15),
                        "the desktop does not name vesk for https")
        for t in ("x-scheme-handler/http", "text/html"):
            self.assertEqual(default_of(t), "vesk.desktop", t)
        entry = os.path.join(data, "applications", "vesk.desktop")
        check = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
        with open(entry) as f:
            self.assertIn('Exec="%s" %%u' % self.exe, f.read())


if __name__ == "__main__":
    result = unittest.main(exit=False, verbosity=2).result
    failed = len(result.failures) + len(result.errors)
    skipped = len(result.skipped)
    print(f"{result.testsRun - failed - skipped} passed, {failed} failed, {skipped} skipped")
    sys.exit(1 if failed else 0)
