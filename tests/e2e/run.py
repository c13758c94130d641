#!/usr/bin/env python3
"""End-to-end tests: the real vesk under Xvfb, driven as a person would.

Usage: run.py path/to/vesk   (under xvfb-run, so that DISPLAY is set)
Each test copies the program into a fresh folder, so that its data folder
("Vesk-data" beside the program) and its instance socket are its own.
"""
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

VESK = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else "build/vesk"


class Pages(http.server.BaseHTTPRequestHandler):
    """Plain coloured pages on 127.0.0.1: /green, /purple."""
    COLOURS = {"/green": "#22aa66", "/purple": "#8822aa"}

    def do_GET(self):
        colour = self.COLOURS.get(self.path, "#ffffff")
        body = f"<html><body style='margin:0;background:{colour}'><h1>vesk e2e</h1></body></html>".encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def share_of_colour(png, colour):
    """Fraction of the screenshot's pixels that have exactly this colour."""
    out = subprocess.run(["convert", png, "-fill", "black", "+opaque", colour, "-fill", "white",
                          "-opaque", colour, "-format", "%[fx:mean]", "info:"],
                         capture_output=True, text=True, check=True).stdout
    return float(out)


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
        # One runtime folder for the whole run: WebKit's sandbox binds the
        # accessibility bus that the first program started in it, and that
        # bus is announced on the display for every later one.
        cls.runtime = tempfile.mkdtemp(prefix="vesk-e2e-run-")
        os.chmod(cls.runtime, 0o700)

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        shutil.rmtree(cls.runtime, ignore_errors=True)

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vesk-e2e-")
        self.exe = os.path.join(self.dir, "vesk")
        shutil.copy(VESK, self.exe)
        os.makedirs(os.path.join(self.dir, "Vesk-data"))
        self.env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime, HOME=self.dir)
        self.procs = []

    def tearDown(self):
        for p in self.procs:
            if p.poll() is None:
                p.kill()
                p.wait()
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


if __name__ == "__main__":
    result = unittest.main(exit=False, verbosity=2).result
    failed = len(result.failures) + len(result.errors)
    print(f"{result.testsRun - failed} passed, {failed} failed")
    sys.exit(1 if failed else 0)
