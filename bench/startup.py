#!/usr/bin/env python3
"""Start-up time and memory of vesk beside WebKitGTK's own MiniBrowser.

Usage (under a display, e.g. xvfb-run -a): bench/startup.py build/vesk [runs] [--own-sizes]
Time: from starting the process to the moment the loopback page's load
event reaches the test server. Memory: resident set (RSS, PSS and USS) of the
whole process tree (UI, web and network processes) once the page has loaded,
with the PSS of each process.

Both windows have vesk's size: the buffers a page is drawn into grow with its
window, and MiniBrowser's own is smaller (1024 x 768). It is given vesk's
through bench_window_size, built beside vesk. --own-sizes measures each at its
own size instead.
"""
import http.server
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkitgtk-6.0/MiniBrowser"
PAGE = b"<html><body><h1>bench</h1><script>onload=()=>fetch('/loaded')</script></body></html>"
loaded = threading.Event()


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        if self.path == "/loaded":
            loaded.set()
        body = PAGE if self.path == "/" else b"ok"
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *a):
        pass


def process_tree(pid):
    """pid and every process below it."""
    children = {}
    for p in os.listdir("/proc"):
        if p.isdigit():
            try:
                with open(f"/proc/{p}/stat") as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(ppid, []).append(int(p))
            except OSError:
                pass
    tree, todo = [], [pid]
    while todo:
        q = todo.pop()
        tree.append(q)
        todo += children.get(q, [])
    return tree


def process_label(pid, root):
    """The UI process, the network process, or the n-th web process started."""
    if pid == root:
        return "ui"
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            exe = os.path.basename(f.read().split(b"\0")[0].decode(errors="replace"))
    except OSError:
        return None
    if exe == "WebKitNetworkProcess":
        return "network"
    if exe == "WebKitWebProcess":
        return "web"
    return None


def tree_memory_kib(pid):
    """(RSS, PSS, PSS by process, USS) summed over the process tree. RSS
    counts a shared library once per process that maps it; PSS splits shared
    pages among them, so its sum is what the tree really holds, but its share
    of a library moves with whatever else on the machine maps it (other
    browsers, tests). USS, the pages no other process maps, does not: it
    is the steadier figure for comparing two builds. Web processes are named
    in the order they started (web1 first)."""
    rss, pss, parts, webs, uss = 0, 0, {}, 0, 0
    for q in sorted(process_tree(pid)):
        try:
            with open(f"/proc/{q}/smaps_rollup") as f:
                mine = 0
                for line in f:
                    if line.startswith("Rss:"):
                        rss += int(line.split()[1])
                    elif line.startswith("Pss:"):
                        mine = int(line.split()[1])
                        pss += mine
                    elif line.startswith("Private_"):
                        uss += int(line.split()[1])
        except OSError:
            continue
        label = process_label(q, pid)
        if label == "web":
            webs += 1
            label = f"web{webs}"
        if label:
            parts[label] = mine
    return rss, pss, parts, uss


def run_once(cmd, env):
    loaded.clear()
    start = time.monotonic()
    p = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    ok = loaded.wait(60)
    elapsed = time.monotonic() - start
    time.sleep(1.0)  # let the page settle before measuring memory
    memory = tree_memory_kib(p.pid)
    p.kill()
    p.wait()
    time.sleep(0.5)
    return (elapsed if ok else float("nan")), memory


def vesk_window_size():
    """The size vesk opens its window at, read from its source."""
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "main", "startup", "run_browser.h")
    with open(source) as f:
        w, h = re.search(r"kWindowSize\{(\d+), (\d+)\}", f.read()).groups()
    return f"{w}x{h}"


def minibrowser_env(vesk, env, own_sizes):
    if own_sizes:
        return env
    shim = os.path.join(os.path.dirname(vesk), "libbench_window_size.so")
    if not os.path.exists(shim):
        sys.exit(f"{shim} is missing: build the benchmarks (scripts/build.sh)")
    return dict(env, LD_PRELOAD=shim, BENCH_WINDOW_SIZE=vesk_window_size())


def main():
    args = [a for a in sys.argv[1:] if a != "--own-sizes"]
    own_sizes = len(args) < len(sys.argv) - 1
    vesk = os.path.abspath(args[0])
    runs = int(args[1]) if len(args) > 1 else 5
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{server.server_address[1]}/"
    work = tempfile.mkdtemp(prefix="vesk-bench-")
    shutil.copy(vesk, os.path.join(work, "vesk"))
    os.makedirs(os.path.join(work, "Vesk-data"))
    env = dict(os.environ, HOME=work)
    programs = (("vesk", [os.path.join(work, "vesk"), url], env),
                ("MiniBrowser", [MINIBROWSER, url], minibrowser_env(vesk, env, own_sizes)))
    for _, cmd, penv in programs:
        run_once(cmd, penv)  # warm the caches once
    # The two programs take turns, so that a machine busy with other work
    # weighs on both alike.
    samples = {name: [] for name, _, _ in programs}
    for _ in range(runs):
        for name, cmd, penv in programs:
            samples[name].append(run_once(cmd, penv))
    results = {}
    for name, _, _ in programs:
        mine = samples[name]
        t = statistics.median(s[0] for s in mine)
        rss = statistics.median(s[1][0] for s in mine)
        pss = statistics.median(s[1][1] for s in mine)
        uss = statistics.median(s[1][3] for s in mine)
        results[name] = (t, rss, pss, uss)
        print(f"{name:12s} start-to-load {t * 1000:7.0f} ms   process tree RSS {rss / 1024:6.1f} MiB"
              f"   PSS {pss / 1024:6.1f} MiB   USS {uss / 1024:6.1f} MiB")
        labels = sorted({k for s in mine for k in s[1][2]}, key=lambda k: (k != "ui", k))
        print(" " * 13 + "PSS by process (median MiB): " + "  ".join(
            f"{k} {statistics.median(s[1][2].get(k, 0) for s in mine) / 1024:.1f}" for k in labels))
    v, m = results["vesk"], results["MiniBrowser"]
    print(f"ratio        time {v[0] / m[0]:.2f}x   RSS {v[1] / m[1]:.2f}x   PSS {v[2] / m[2]:.2f}x"
          f"   USS {v[3] / m[3]:.2f}x")
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
