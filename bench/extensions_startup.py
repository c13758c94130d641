#!/usr/bin/env python3
"""What installed extensions cost: vesk's start-to-load with ten installed
extensions beside none (the aim: under 100 ms more), and the time a content
script adds to the page's own load (navigation start to the load event, as
the page measures it).

Usage (under a display, e.g. xvfb-run -a): bench/extensions_startup.py build/vesk [runs]
Each extension is a folder in the data folder's extensions/, as an unpacked
load leaves it: a service worker, and a content script on the bench page
that writes into the document at its end.
"""
import http.server
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

PAGE = (b"<html><body><h1>bench</h1><script>onload=()=>setTimeout(()=>{"
        b"const n=performance.getEntriesByType('navigation')[0];"
        b"fetch('/loaded?page='+n.loadEventStart)},0)</script></body></html>")
loaded = threading.Event()
page_ms = []


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        if self.path.startswith("/loaded"):
            query = urllib.parse.parse_qs(urllib.parse.urlparse(self.path).query)
            page_ms.append(float(query.get("page", ["nan"])[0]))
            loaded.set()
        body = PAGE if self.path == "/" else b"ok"
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *a):
        pass


def extension_id(n):
    """A valid extension id (32 letters a..p), one per n."""
    return "".join("abcdefghijklmnop"[(n * 7 + i) % 16] for i in range(32))


def install(data, count, content_script, background=True):
    folder = os.path.join(data, "extensions")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for n in range(count):
        d = os.path.join(folder, extension_id(n))
        os.makedirs(d)
        manifest = {"manifest_version": 3, "name": f"Bench {n}", "version": "1.0"}
        if background:
            manifest["background"] = {"service_worker": "bg.js"}
        if content_script:
            manifest["content_scripts"] = [{"matches": ["http://127.0.0.1/*"], "js": ["cs.js"]}]
        with open(os.path.join(d, "manifest.json"), "w") as f:
            json.dump(manifest, f)
        with open(os.path.join(d, "bg.js"), "w") as f:
            f.write("chrome.runtime.onMessage.addListener(() => {});\n")
        with open(os.path.join(d, "cs.js"), "w") as f:
            f.write("document.body.dataset.bench = (document.body.dataset.bench || '') + 'x';\n")
        with open(os.path.join(d, ".vesk-local"), "w") as f:
            f.write(d)


def run_once(cmd, env):
    loaded.clear()
    start = time.monotonic()
    p = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    ok = loaded.wait(60)
    elapsed = time.monotonic() - start
    p.terminate()
    try:
        p.wait(10)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()
    time.sleep(0.5)
    return (elapsed if ok else float("nan")), (page_ms[-1] if ok and page_ms else float("nan"))


def main():
    vesk = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{server.server_address[1]}/"
    work = tempfile.mkdtemp(prefix="vesk-bench-ext-")
    exe = os.path.join(work, "vesk")
    shutil.copy(vesk, exe)
    data = os.path.join(work, "Vesk-data")
    os.makedirs(data)
    with open(os.path.join(data, "reglages.json"), "w") as f:
        f.write('{"first_run_done": true}')
    # No store is asked for anything outside this machine.
    env = dict(os.environ, HOME=work, VESK_STORE_ORIGIN="http://127.0.0.1:1")
    results = {}
    cases = (("none", 0, False, False), ("ten, background only", 10, False, True),
             ("ten, content script only", 10, True, False), ("ten, both", 10, True, True),
             ("one, content script only", 1, True, False))
    for name, count, cs, bg in cases:
        install(data, count, cs, bg)
        run_once([exe, url], env)  # warm the caches once
        samples = [run_once([exe, url], env) for _ in range(runs)]
        t = statistics.median(s[0] for s in samples)
        page = statistics.median(s[1] for s in samples)
        results[name] = (t, page)
        print(f"{name:34s} start-to-load {t * 1000:7.0f} ms   page's own load {page:6.1f} ms")
    none = results["none"]
    for name in results:
        if name != "none":
            t, page = results[name]
            print(f"{name:34s} adds {(t - none[0]) * 1000:+6.0f} ms to start-up, {page - none[1]:+6.1f} ms to the page")
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
