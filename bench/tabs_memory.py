#!/usr/bin/env python3
"""Memory of twenty tabs: vesk with twenty start pages beside WebKitGTK's
MiniBrowser with twenty tabs of one loopback page.

Usage (under a display, e.g. xvfb-run -a): bench/tabs_memory.py build/vesk
Opens the tabs as a person would (Ctrl+T, with xdotool), waits for them to
settle, and sums PSS over the process tree (UI, web and network
processes): shared pages are split among the processes that map them, so
the sum is what the tree really holds. Also counts the web processes.
"""
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from startup import MINIBROWSER, Handler, process_tree, tree_memory_kib  # noqa: E402

TABS = 20


def web_processes(pid):
    """The web processes among the descendants of pid."""
    count = 0
    for q in process_tree(pid):
        try:
            with open(f"/proc/{q}/cmdline", "rb") as f:
                count += f.read().split(b"\0")[0].endswith(b"WebKitWebProcess")
        except OSError:
            pass
    return count


def measure(cmd, env, open_tabs):
    p = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(6)
    open_tabs()
    time.sleep(8)
    rss, pss = tree_memory_kib(p.pid)
    webs = web_processes(p.pid)
    p.kill()
    p.wait()
    time.sleep(1)
    return pss, webs


def main():
    vesk = os.path.abspath(sys.argv[1])
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{server.server_address[1]}/"
    work = tempfile.mkdtemp(prefix="vesk-bench-")
    shutil.copy(vesk, os.path.join(work, "vesk"))
    os.makedirs(os.path.join(work, "Vesk-data"))
    env = dict(os.environ, HOME=work)

    def ctrl_t():
        for _ in range(TABS - 1):
            subprocess.run(["xdotool", "key", "ctrl+t"], env=env)
            time.sleep(0.8)

    v = measure([os.path.join(work, "vesk")], env, ctrl_t)
    m = measure([MINIBROWSER] + [url] * TABS, env, lambda: None)
    print(f"vesk         {TABS} start pages      PSS {v[0] / 1024:7.1f} MiB   web processes {v[1]}")
    print(f"MiniBrowser  {TABS} tabs of one page  PSS {m[0] / 1024:7.1f} MiB   web processes {m[1]}")
    print(f"ratio        PSS {v[0] / m[0]:.2f}x")
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
