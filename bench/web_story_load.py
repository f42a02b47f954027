#!/usr/bin/env python3
"""The web page's first passage at three story sizes, in headless Chromium.

  bench/web_story_load.py [BUILD_DIR]   (default build; it holds bin/bench_story_load)

Builds the page (scripts/web), writes the load benchmark's generated story of 20,000, 100,000
and 300,000 passages, serves each in turn as the page's story.json from 127.0.0.1 and measures,
in the page's own clock, the time from the navigation to the game screen's first frame (the
program and the story fetched, the story read, the first passage laid out, the splash's wait
included). The demo story runs first in the same run as the reference: what a story adds over
it is the story's own cost. Each size runs three times, each in a new browser; the fastest
counts. Prints each time, what it adds over the demo and its ratio to the
20,000 one, the browser's CPU time (user and system of all its processes, with their thread
count) beside the wall time, the processor count, and the growth of the added time from 20,000 to 300,000 as the
slope of log time over log passages: linear reading is 1; above 1.1 prints MISSED.
"""
import functools
import http.server
import math
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "web"))
from devtools import DevTools  # noqa: E402  (the web test's client)

BUILD = Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "build"
WRITER = BUILD / "bin" / "bench_story_load"
SITE = Path(os.environ.get("ORVANEL_WEB_BUILD", ROOT / "build-web")) / "site"
SIZES = (20000, 100000, 300000)
SLOPE_GOAL = 1.1
RUNS = 3  # of each size, each in a new browser


class Handler(http.server.SimpleHTTPRequestHandler):
    story = None  # the story.json served

    def do_GET(self):
        if self.path.split("?", 1)[0] == "/report/shown":
            self.send_response(204)
            self.end_headers()
            return
        super().do_GET()

    def translate_path(self, path):
        if path.split("?", 1)[0] == "/story.json" and Handler.story is not None:
            return str(Handler.story)
        return super().translate_path(path)

    def log_message(self, *args):
        pass


def chromium_command(profile):
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if chromium is None:
        sys.exit("web bench: chromium is not installed")
    command = [chromium, "--headless", "--disable-gpu", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--user-data-dir=" + str(profile), "--window-size=390,844"]
    if os.geteuid() == 0:
        command.append("--no-sandbox")
    return command


def tree_cpu(root):
    """CPU seconds (user and system) of the process `root` and its descendants, and their
    thread count, read from /proc."""
    parents, seconds, threads = {}, {}, 0
    tick = os.sysconf("SC_CLK_TCK")
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            fields = Path("/proc/%s/stat" % entry).read_text().rsplit(")", 1)[1].split()
        except OSError:
            continue
        parents[int(entry)] = int(fields[1])
        seconds[int(entry)] = (int(fields[11]) + int(fields[12])) / tick
        seconds[int(entry), "threads"] = int(fields[17])
    total = 0.0
    for pid in seconds:
        if isinstance(pid, tuple):
            continue
        at = pid
        while at not in (0, 1, root) and at in parents:
            at = parents[at]
        if at == root:
            total += seconds[pid]
            threads += seconds[pid, "threads"]
    return total, threads


def first_passage(base, profile):
    """(milliseconds to the first frame in the page's clock, CPU seconds of the browser's
    processes, their threads)."""
    page = DevTools(chromium_command(profile)).open_page("about:blank")
    try:
        page.send("Page.navigate", {"url": base + "index.html?report"})
        shown = page.wait_for("window.orvanelGameShownMs", 900)
        error = page.evaluate("orvanelState() && orvanelState().storyError")
        if error:
            sys.exit("web bench: the story did not load: " + error)
        cpu, threads = tree_cpu(page.process.pid)
    finally:
        page.close()
    return shown, cpu, threads


def main():
    if not WRITER.is_file():
        sys.exit("web bench: %s is missing: build bench_story_load (-DORVANEL_BENCH=ON)" % WRITER)
    subprocess.run([str(ROOT / "scripts" / "web")], check=True, stdout=subprocess.DEVNULL)
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(Handler, directory=str(SITE)))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = "http://127.0.0.1:%d/" % server.server_address[1]
    temp = Path(tempfile.mkdtemp(prefix="orvanel-web-bench-"))
    print("web bench: first passage in headless Chromium, %d processors" % os.cpu_count())
    try:
        rows = []
        for passages in (None,) + SIZES:
            if passages is None:
                Handler.story = None
                name, size = "demo", (SITE / "story.json").stat().st_size
            else:
                Handler.story = temp / ("story-%d.json" % passages)
                subprocess.run([str(WRITER), "--write-story", str(passages), str(Handler.story)],
                               check=True)
                name, size = "%d passages" % passages, Handler.story.stat().st_size
            runs = []
            for run in range(RUNS):
                profile = temp / ("profile-%s-%d" % (name.split()[0], run))
                started = time.monotonic()
                shown, cpu, threads = first_passage(base, profile)
                runs.append((shown, (cpu, threads), time.monotonic() - started))
            shown, cpu, wall = min(runs)  # the fastest of the runs: the least disturbed
            rows.append((passages, name, size, shown, cpu, wall))
            if Handler.story is not None:
                Handler.story.unlink()
        demo = rows[0][3]
        added = {r[0]: max(r[3] - demo, 1.0) for r in rows}
        for passages, name, size, shown, cpu, wall in rows:
            extra = ""
            if passages is not None:
                extra = "  +%6.0f ms over the demo (x%.2f of %d)" % (
                    added[passages], added[passages] / added[SIZES[0]], SIZES[0])
            print("  %-16s %6.1f MB  first passage %7.0f ms%s  browser CPU %.1f s in %d threads"
                  " over %.1f s wall" % (name, size / 1048576, shown, extra, cpu[0], cpu[1], wall))
        slope = math.log(added[SIZES[-1]] / added[SIZES[0]]) / math.log(SIZES[-1] / SIZES[0])
        print("  growth of the added time from %d to %d passages: slope %.2f (goal <= %.1f)%s" % (
            SIZES[0], SIZES[-1], slope, SLOPE_GOAL, "  MISSED" if slope > SLOPE_GOAL else ""))
    finally:
        server.shutdown()
        shutil.rmtree(temp, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
