#!/usr/bin/env python3
"""The web page's first passage at three story sizes, in headless Chromium, for the JSON export
and for the compact form of the same story.

  bench/web_story_load.py [BUILD_DIR]   (default build; it holds bin/bench_story_load and
                                         bin/orvanel-story)

Builds the page (scripts/web), writes the load benchmark's generated story of 20,000, 100,000
and 300,000 passages and its compact form (orvanel-story compact), serves each in turn from
127.0.0.1 (the compact one named by the page, as a published game's page names it) and measures,
in the page's own clock, the time from the navigation to the game screen's first frame (the
program and the story fetched, the story read, the first passage laid out, the splash's wait
included). The demo story runs first in the same run as the reference: what a story adds over
it is the story's own cost. Each runs three times, each in a new browser; the fastest counts.
Prints the bytes on the wire (whole and gzipped), each time, what it adds over the demo, the
compact form's ratios to the JSON export's, the browser's CPU time (user and system of all its
processes, with their thread count) beside the wall time, the processor count, and for each form
the growth of the added time from 20,000 to 300,000 as the slope of log time over log passages:
linear reading is 1. MISSED: a slope above 1.1, a compact form no smaller gzipped than the JSON,
or one that adds more than 5 % over the JSON's time.
"""
import functools
import gzip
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
TOOL = BUILD / "bin" / "orvanel-story"
COMPACT_FILE = "story-data.txt"
# The compact form reads at least as fast as the JSON export: its added time may exceed the
# JSON's by no more than the runs' own spread.
SAME_SPEED = 1.05
SITE = Path(os.environ.get("ORVANEL_WEB_BUILD", ROOT / "build-web")) / "site"
SIZES = (20000, 100000, 300000)
SLOPE_GOAL = 1.1
RUNS = 3  # of each size, each in a new browser


class Handler(http.server.SimpleHTTPRequestHandler):
    story = None  # the story file served as the page's story.json or story-data.txt
    page = None   # index.html as served: the site's, or one that names the compact story

    def do_GET(self):
        clean = self.path.split("?", 1)[0]
        if clean == "/report/shown":
            self.send_response(204)
            self.end_headers()
            return
        if clean == "/index.html" and Handler.page is not None:
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(Handler.page)))
            self.end_headers()
            self.wfile.write(Handler.page)
            return
        super().do_GET()

    def translate_path(self, path):
        clean = path.split("?", 1)[0]
        if clean in ("/story.json", "/" + COMPACT_FILE) and Handler.story is not None:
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


def measured(base, temp, name):
    """The fastest of RUNS first passages, each in a new browser: (ms, (cpu, threads), wall)."""
    runs = []
    for run in range(RUNS):
        profile = temp / ("profile-%s-%d" % (name, run))
        started = time.monotonic()
        shown, cpu, threads = first_passage(base, profile)
        runs.append((shown, (cpu, threads), time.monotonic() - started))
        shutil.rmtree(profile, ignore_errors=True)
    return min(runs)  # the least disturbed


def on_the_wire(path):
    """Bytes as a web host serves them: whole, and gzipped at the usual level 6."""
    data = path.read_bytes()
    return len(data), len(gzip.compress(data, 6))


def main():
    for needed, target in ((WRITER, "bench_story_load (-DORVANEL_BENCH=ON)"), (TOOL, "orvanel-story")):
        if not needed.is_file():
            sys.exit("web bench: %s is missing: build %s" % (needed, target))
    subprocess.run([str(ROOT / "scripts" / "web")], check=True, stdout=subprocess.DEVNULL)
    site_page = (SITE / "index.html").read_bytes()
    compact_page = site_page.replace(
        b'<meta charset="utf-8">',
        b'<meta charset="utf-8">\n<meta name="orvanel-story" content="' + COMPACT_FILE.encode() + b'">')
    if compact_page == site_page:
        sys.exit("web bench: the site's index.html has no <meta charset=\"utf-8\"> to name the story after")
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(Handler, directory=str(SITE)))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = "http://127.0.0.1:%d/" % server.server_address[1]
    temp = Path(tempfile.mkdtemp(prefix="orvanel-web-bench-"))
    print("web bench: first passage in headless Chromium, %d processors; the JSON export and the "
          "compact form of each story in the same run" % os.cpu_count())
    missed = False
    try:
        Handler.story, Handler.page = None, None
        demo = measured(base, temp, "demo")
        print("  %-16s %6.1f MB  first passage %7.0f ms  browser CPU %.1f s in %d threads over"
              " %.1f s wall" % ("demo (JSON)", (SITE / "story.json").stat().st_size / 1048576,
                                demo[0], demo[1][0], demo[1][1], demo[2]))
        added = {"JSON": {}, "compact": {}}
        for passages in SIZES:
            story = temp / ("story-%d.json" % passages)
            compact = temp / ("story-%d.txt" % passages)
            subprocess.run([str(WRITER), "--write-story", str(passages), str(story)], check=True)
            subprocess.run([str(TOOL), "compact", str(story), "-o", str(compact)], check=True)
            wire = {}
            for form, file, page in (("JSON", story, None), ("compact", compact, compact_page)):
                Handler.story, Handler.page = file, page
                shown, cpu, wall = measured(base, temp, "%s-%d" % (form, passages))
                added[form][passages] = max(shown - demo[0], 1.0)
                wire[form] = on_the_wire(file)
                print("  %6d passages, %-7s %6.1f MB, %5.1f MB gzipped  first passage %7.0f ms"
                      "  +%6.0f ms over the demo  browser CPU %.1f s in %d threads over %.1f s wall"
                      % (passages, form, wire[form][0] / 1e6, wire[form][1] / 1e6, shown,
                         added[form][passages], cpu[0], cpu[1], wall))
            smaller = wire["compact"][1] / wire["JSON"][1]
            faster = added["compact"][passages] / added["JSON"][passages]
            late = faster > SAME_SPEED
            bigger = smaller >= 1
            missed = missed or late or bigger
            print("  %6d passages: compact/JSON  bytes x%.2f (gzipped x%.2f)%s, added time x%.2f"
                  " (goal <= %.2f)%s" % (passages, wire["compact"][0] / wire["JSON"][0], smaller,
                                         "  MISSED" if bigger else "", faster, SAME_SPEED,
                                         "  MISSED" if late else ""))
            story.unlink()
            compact.unlink()
        for form in ("JSON", "compact"):
            slope = math.log(added[form][SIZES[-1]] / added[form][SIZES[0]]) / math.log(
                SIZES[-1] / SIZES[0])
            missed = missed or slope > SLOPE_GOAL
            # Beside it, the growth between the two larger sizes: a frame's clock takes at most a
            # quarter second, so part of a short read hides in the splash's wait.
            upper = math.log(added[form][SIZES[-1]] / added[form][SIZES[1]]) / math.log(
                SIZES[-1] / SIZES[1])
            print("  %s: growth of the added time from %d to %d passages: slope %.2f (goal <= %.1f)%s;"
                  " from %d: %.2f" % (form, SIZES[0], SIZES[-1], slope, SLOPE_GOAL,
                                      "  MISSED" if slope > SLOPE_GOAL else "", SIZES[1], upper))
    finally:
        server.shutdown()
        shutil.rmtree(temp, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
