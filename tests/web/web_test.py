#!/usr/bin/env python3
"""The web version in headless Chromium, served from 127.0.0.1.

Builds it (scripts/web), then checks:
- the browser backends' tests (checks.html: the desktop's tests of the JSON reader, word
  counting, number text and parsing, and the backends' own) pass in the browser;
- a scripted route of the demo story gives the same `state` lines as the native headless run of
  the same script, field by field;
- a reload of the page resumes at the passage the route ended on (progress kept in the
  browser's storage);
- a touch, a key and a mouse click at a phone's pixel ratio play passages, the first tap starts
  the sound (AudioContext running, the scene's loop playing), a hidden page stops game time and
  sound, the terms of use open in a new tab and the data folder outlives a reload (driven
  through the DevTools protocol);
- story prose with markup is drawn in its faces (bold, italic, underline, headings) with a rule
  for <hr>, no tag or entity drawn as words;
- screenshots of the first passage and of a picker have drawn content.
It prints the download's size (compressed) and the time to the first passage.

    tests/web/web_test.py --native build/bin/orvanel [--docs docs]

Exit 77 (skipped, with the reason) only when emscripten or Chromium is not installed.
"""
import argparse
import base64
import collections
import functools
import gzip
import http.server
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import zlib
from html import unescape
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from devtools import DevTools  # noqa: E402  (beside this file)

ROOT = Path(__file__).resolve().parents[2]
ROUTE = ROOT / "tests" / "e2e" / "routes" / "golden_cage.txt"
SCRIPTS = Path(__file__).resolve().parent / "scripts"
SKIP = 77


def fail(message):
    print("web test: FAILED: " + message, file=sys.stderr)
    sys.exit(1)


def find_chromium():
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    return None


class Handler(http.server.SimpleHTTPRequestHandler):
    """The built page, and the test's scripts of moves under /moves/."""

    times = {}
    missing = set()  # answered 404
    story = None  # a story file served as story.json in place of the built one

    def do_GET(self):
        clean = self.path.split("?", 1)[0]
        Handler.times.setdefault(clean, time.monotonic())
        if clean in Handler.missing:
            self.send_error(404)
            return
        if clean == "/report/shown":
            self.send_response(204)
            self.end_headers()
            return
        if clean.startswith("/redirect/"):
            # An open redirect on the hosting site: it may lead anywhere, here to our own moves.
            self.send_response(302)
            self.send_header("Location", "/moves/" + os.path.basename(clean))
            self.end_headers()
            return
        if clean == "/storage.html":
            # What the site keeps in the browser's storage, written into the page; ?seed= first
            # stores the player's own progress.
            page = ("<html><body><pre id='storage'></pre><script>"
                    "const seed = new URLSearchParams(location.search).get('seed');"
                    "if (seed !== null) { localStorage.setItem('orvanel.preferences', seed); }"
                    "document.getElementById('storage').textContent = "
                    "JSON.stringify(Object.assign({}, localStorage));"
                    "</script></body></html>").encode()
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(page)))
            self.end_headers()
            self.wfile.write(page)
            return
        super().do_GET()

    def translate_path(self, path):
        clean = path.split("?", 1)[0].split("#", 1)[0]
        if clean == "/story.json" and Handler.story is not None:
            return str(Handler.story)
        if clean.startswith("/moves/"):
            name = os.path.basename(clean)
            for folder in (SCRIPTS, ROUTE.parent):
                if (folder / name).is_file():
                    return str(folder / name)
        return super().translate_path(path)

    def log_message(self, *args):
        pass


def serve(directory):
    handler = functools.partial(Handler, directory=str(directory))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


class Browser:
    def __init__(self, chromium, base):
        self.chromium = chromium
        self.base = base
        self.temp = Path(tempfile.mkdtemp(prefix="orvanel-web-"))
        self.profiles = 0

    def new_profile(self):
        self.profiles += 1
        path = self.temp / ("profile-%d" % self.profiles)
        path.mkdir()
        return path

    def command(self, profile, size=(390, 844), ratio=1):
        command = [self.chromium, "--headless", "--disable-gpu", "--no-first-run",
                   "--disable-background-networking", "--disable-component-update",
                   "--disable-sync", "--user-data-dir=" + str(profile), "--hide-scrollbars",
                   "--window-size=%d,%d" % size, "--force-device-scale-factor=%g" % ratio]
        if os.geteuid() == 0:
            command.append("--no-sandbox")  # Chromium's sandbox refuses to run as root
        return command

    def run(self, profile, page, *extra, size=(390, 844), ratio=1, budget=20000):
        command = self.command(profile, size, ratio)
        if budget:
            command.append("--virtual-time-budget=%d" % budget)
        command += list(extra) + [self.base + page]
        done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=180, check=False)
        if done.returncode != 0:
            fail("chromium exited with %d for %s:\n%s" % (done.returncode, page,
                                                          done.stderr.decode()[-2000:]))
        return done.stdout.decode("utf-8", "replace")

    def script(self, profile, moves, **options):
        """Plays /moves/<moves> in the page; returns its JSON lines and its result."""
        dom = self.run(profile, "index.html?script=moves/" + moves, "--dump-dom", **options)
        out = re.search(r'<pre id="orvanel-script-output"[^>]*>(.*?)</pre>', dom, re.S)
        done = re.search(r'<div id="orvanel-script-done"[^>]*>(.*?)</div>', dom, re.S)
        if not out or not done or not done.group(1):
            fail("the page did not finish the script " + moves)
        result = json.loads(unescape(done.group(1)))
        lines = [json.loads(unescape(line)) for line in out.group(1).splitlines() if line]
        return lines, result

    def screenshot(self, profile, moves, file, size, ratio):
        self.run(profile, "index.html?script=moves/" + moves, "--screenshot=" + str(file),
                 size=size, ratio=ratio)
        if not file.is_file():
            fail("no screenshot " + str(file))


def storage(browser, profile, seed=None):
    """The site's browser storage in this profile, after storing `seed` as the player's own."""
    page = "storage.html" + ("" if seed is None else "?seed=" + urllib.parse.quote(seed))
    dom = browser.run(profile, page, "--dump-dom")
    found = re.search(r"<pre id=\"storage\">(.*?)</pre>", dom, re.S)
    if not found:
        fail("the storage page did not load")
    return json.loads(unescape(found.group(1)))


def check_script_storage(browser):
    """A script of moves plays on storage of its own, never on the player's progress, and it is
    never fetched through a redirect."""
    profile = browser.new_profile()
    own = json.dumps({"launchFirstTime": ["int32", 1], "diamonds": ["int32", 77],
                      "level": ["text", "Sleep On It"]})
    storage(browser, profile, own)
    lines, result = browser.script(profile, "state.txt")
    if result.get("code") != 0 or not lines:
        fail("the script in a player's browser ended with %s" % result)
    if lines[0].get("currentLevel") != "Start" or lines[0].get("diamonds") == 77:
        fail("the script played on the player's progress: %s" % json.dumps(lines[0])[:300])
    kept = storage(browser, profile)
    if kept.get("orvanel.preferences") != own:
        fail("the script changed the player's progress: %s" % kept.get("orvanel.preferences"))
    if "orvanel.script-preferences" not in kept:
        fail("scripted play kept nothing of its own: %s" % list(kept))
    dom = browser.run(browser.new_profile(), "index.html?script=redirect/state.txt", "--dump-dom")
    done = re.search(r'<div id="orvanel-script-done"[^>]*>(.*?)</div>', dom, re.S)
    result = json.loads(unescape(done.group(1))) if done and done.group(1) else {}
    if result.get("code") != 2 or "redirect" not in result.get("errors", ""):
        fail("a script behind a redirect was not refused: %s" % result)
    print("  the player's progress untouched; a script behind a redirect refused")


def tap_point(page, caption):
    """The page point (CSS pixels) at the middle of the reachable button with this caption."""
    view = page.evaluate("(() => { const c = document.getElementById('orvanel-canvas');"
                         " return [c.clientWidth, c.clientHeight]; })()")
    # Reachable, and still: a button sliding into view is not where it will be.
    buttons, deadline = None, time.monotonic() + 10
    while time.monotonic() < deadline:
        now = page.evaluate("orvanelButtons()")
        if now == buttons and any(b["caption"] == caption for b in now):
            break
        buttons = now
        time.sleep(0.25)
    for button in buttons:
        if button["caption"] == caption:
            scale = min(view[0] / 1080, view[1] / 1920)
            left, top = (view[0] - 1080 * scale) / 2, (view[1] - 1920 * scale) / 2
            return (left + (button["x"] + button["width"] / 2) * scale,
                    top + (button["y"] + button["height"] / 2) * scale)
    fail("no button \"%s\" to tap; reachable: %s" % (caption, [b["caption"] for b in buttons]))
    return None


def check_input(browser):
    """Touch, mouse and keys reach the game at a phone's pixel ratio; a hidden page stops time."""
    command = browser.command(browser.new_profile(), size=(390, 844))
    page = DevTools(command).open_page("about:blank")
    try:
        page.send("Emulation.setDeviceMetricsOverride",
                  {"width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True})
        page.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 1})
        page.send("Page.navigate", {"url": browser.base + "index.html"})
        page.wait_for("window.orvanelState && orvanelState() && orvanelState().panels.firstLaunch")
        ratio = page.evaluate("window.devicePixelRatio")
        backing = page.evaluate("document.getElementById('orvanel-canvas').width")
        if ratio != 3 or backing != 1170:
            fail("the canvas is %s pixels wide at pixel ratio %s, not 1170 at 3" % (backing, ratio))

        def key(name, code):
            for kind in ("keyDown", "keyUp"):
                page.send("Input.dispatchKeyEvent", {"type": kind, "key": name, "code": code})

        def level_becomes(name):
            return page.wait_for("orvanelState().currentLevel === %s && "
                                 "!orvanelState().panels.firstLaunch" % json.dumps(name), 10)

        key("Escape", "Escape")  # closes the first-launch panel
        page.wait_for("!orvanelState().panels.firstLaunch", 10)
        if not page.wait_for("orvanelButtons().some(b => b.caption === 'Send it' && b.hint)", 10):
            fail("no key badge before the first touch")
        x, y = tap_point(page, "Send it")
        for kind in ("touchStart", "touchEnd"):
            points = [{"x": x, "y": y}] if kind == "touchStart" else []
            page.send("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})
        level_becomes("Resignation Sent")
        # Sound starts with the first gesture: the context runs and the scene's loop plays.
        page.wait_for("orvanelAudio().state === 'running' && orvanelAudio().playing && "
                      "orvanelAudio().music === orvanelState().music", 10)
        page.wait_for("orvanelButtons().some(b => b.caption === 'Make a plan')", 10)
        page.wait_for("orvanelButtons().every(b => !b.hint)", 10)  # a touch hides the badges
        key("1", "Digit1")
        level_becomes("Kitchen Table")
        page.wait_for("orvanelButtons().length > 1", 10)
        caption = page.evaluate("orvanelState().buttons[0].caption")
        target = page.evaluate("orvanelState().buttons[0].link")
        x, y = tap_point(page, caption)
        for kind in ("mousePressed", "mouseReleased"):
            page.send("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y,
                                                   "button": "left", "clickCount": 1})
        level_becomes(target)
        page.evaluate("Object.defineProperty(document, 'visibilityState', {value: 'hidden',"
                      " configurable: true}); document.dispatchEvent(new Event('visibilitychange'))")
        page.wait_for("orvanelState().timeScale === 0", 10)
        page.wait_for("!orvanelAudio().playing && orvanelAudio().state === 'suspended'", 10)
        page.evaluate("Object.defineProperty(document, 'visibilityState', {value: 'visible',"
                      " configurable: true}); document.dispatchEvent(new Event('visibilitychange'))")
        page.wait_for("orvanelState().timeScale === 1", 10)
        page.wait_for("orvanelAudio().playing && orvanelAudio().state === 'running'", 10)
        # The menu's terms of use open in a new tab, from the page's own folder.
        key("m", "KeyM")
        x, y = tap_point(page, "Terms of use")
        for kind in ("mousePressed", "mouseReleased"):
            page.send("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y,
                                                   "button": "left", "clickCount": 1})
        deadline, opened = time.monotonic() + 10, []
        while not opened:
            if time.monotonic() > deadline:
                fail("the terms of use did not open in a new tab")
            time.sleep(0.1)
            opened = [t for t in page.send("Target.getTargets", session=False)["targetInfos"]
                      if t.get("url", "").endswith("/pages/terms.html")]
        page.send("Target.closeTarget", {"targetId": opened[0]["targetId"]}, session=False)
        page.send("Page.bringToFront")
        key("Escape", "Escape")

        # The data folder outlives the page: the same installation after a reload.
        read_id = "FS.readFile('/data/installation_id', {encoding: 'utf8'})"
        installation = page.wait_for(read_id, 10)
        page.wait_for("new Promise(done => FS.syncfs(false, e => done(!e)))", 10)
        page.send("Page.reload", {"ignoreCache": True})
        page.wait_for("window.orvanelState && orvanelState() && orvanelState().currentLevel", 30)
        if page.evaluate(read_id) != installation:
            fail("the installation id changed with a reload")

        # Pinching zooms the page in (a trackpad's pinch: headless Chromium pinches no touch
        # screen); the browser's zoom (a higher pixel ratio over fewer CSS pixels) draws the
        # canvas again at its new size.
        page.wait_for("!orvanelState().panels.firstLaunch", 10)
        page.send("Input.synthesizePinchGesture", {"x": 195, "y": 400, "scaleFactor": 2,
                                                   "gestureSourceType": "mouse"}, timeout=60)
        scale = page.wait_for("window.visualViewport.scale > 1.5 && window.visualViewport.scale",
                              10)
        page.send("Emulation.setDeviceMetricsOverride",
                  {"width": 195, "height": 422, "deviceScaleFactor": 6, "mobile": True})
        page.wait_for("(c => c.clientWidth === 195 && c.width === 1170)"
                      "(document.getElementById('orvanel-canvas'))", 10)
        page.send("Emulation.setDeviceMetricsOverride",
                  {"width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True})

        # The back button closes the open panel first, then leaves the page.
        key("m", "KeyM")
        page.wait_for("orvanelState().panels.menu", 10)
        page.evaluate("history.back()")
        page.wait_for("!orvanelState().panels.menu", 10)
        if not page.evaluate("location.pathname.endsWith('/index.html')"):
            fail("the back button left the page with the menu open")
        page.evaluate("history.back()")
        page.wait_for("location.href === 'about:blank'", 10)
        print("  a touch, a key and a click played three passages, the touch hid the key badges;"
              " sound ran from the first tap; hidden, time and sound stood still; the terms"
              " opened in a new tab; the data folder outlived"
              " a reload; a pinch zoomed to %.1f and the canvas followed the browser's zoom; the"
              " back button closed the menu, then left" % scale)
    finally:
        page.close()


# A recording speechSynthesis, put in place before the page's scripts run: what the game says and
# where it cuts, in order.
FAKE_VOICE = """
window.orvanelSpoken = [];
Object.defineProperty(window, "speechSynthesis", {configurable: true, value: {
  speak(u) { window.orvanelSpoken.push("say " + u.text); },
  cancel() { window.orvanelSpoken.push("stop"); },
  getVoices() { return []; }, pause() {}, resume() {}, speaking: false, pending: false,
  addEventListener() {}, removeEventListener() {}}});
window.SpeechSynthesisUtterance = function (text) { this.text = text; this.lang = ""; };
"""


def ax_nodes(page):
    """(role, name) of the accessibility tree's nodes that are not ignored."""
    nodes = page.send("Accessibility.getFullAXTree")["nodes"]
    return [(n.get("role", {}).get("value"), n.get("name", {}).get("value"))
            for n in nodes if not n.get("ignored")]


def route_moves(file):
    return [line.split("#", 1)[0].split() for line in file.read_text().splitlines()
            if line.split("#", 1)[0].strip()]


def check_reader(browser, native):
    """A screen reader's page: the texts and the buttons in the accessibility tree, the route to
    an ending played with Tab and Enter on the page's buttons, the voice's record, the ring."""
    command = browser.command(browser.new_profile(), size=(390, 844))
    page = DevTools(command).open_page("about:blank")
    try:
        page.send("Page.addScriptToEvaluateOnNewDocument", {"source": FAKE_VOICE})
        page.send("Accessibility.enable")
        page.send("Page.navigate", {"url": browser.base + "index.html?timer"})
        page.wait_for("window.orvanelState && orvanelState() && orvanelState().panels.firstLaunch")

        def key(name, code, **more):
            for kind in ("keyDown", "keyUp"):
                page.send("Input.dispatchKeyEvent", dict({"type": kind, "key": name, "code": code},
                                                         **more))

        def settled_buttons():
            """The game's pressable buttons, once they stand still, and the page's."""
            last, deadline = None, time.monotonic() + 10
            while time.monotonic() < deadline:
                now = (page.evaluate("orvanelButtons().map(b => b.caption)"),
                       page.evaluate("[...document.querySelectorAll('#orvanel-buttons button')]"
                                     ".filter(b => !b.hasAttribute('aria-disabled'))"
                                     ".map(b => b.textContent)"))
                if now == last and now[0]:
                    return now
                last = now
                time.sleep(0.2)
            fail("the buttons did not settle: %s" % (last,))
            return None

        # The tree holds the panel's text and one button per button a player can press.
        game, dom = settled_buttons()
        nodes = ax_nodes(page)
        texts = [name for role, name in nodes if role == "StaticText"]
        buttons = [name for role, name in nodes if role == "button"]
        welcome = page.evaluate("orvanelState().text")
        if "Welcome!" not in texts or len(buttons) != len(game) or buttons != dom:
            fail("the accessibility tree has texts %s and buttons %s; the game's buttons: %s" % (
                texts[:8], buttons, game))

        # The voice on (V), then the route played through the page's buttons: Tab moves the
        # ring, and the page's focus with it, to the button wanted; Enter presses it.
        key("v", "KeyV")
        page.wait_for("orvanelSpoken.includes('say Welcome!')", 10)
        for move in route_moves(ROUTE):
            verb = move[0]
            if verb == "state":
                continue
            if verb == "choose":
                # The choices once the passage change is over: every one pressable on the page.
                choices = page.wait_for(
                    "(s => { const pressable = [...document.querySelectorAll("
                    "'#orvanel-buttons button:not([aria-disabled])')].map(b => b.textContent);"
                    " return s.buttons.every(c => pressable.some(p => p.startsWith(c.caption)))"
                    " && s.buttons.map(c => c.caption); })(orvanelState())", 10)
                wanted = choices[int(move[1]) - 1]
            else:
                wanted = {"close": "Let's go", "pick": "Pick", "key": "Not now"}[verb]
            page.wait_for("[...document.querySelectorAll('#orvanel-buttons button')].some(b =>"
                          " b.textContent.startsWith(%s) && !b.hasAttribute('aria-disabled'))"
                          % json.dumps(wanted), 10)
            game, dom = settled_buttons()
            for _ in range(len(dom) + 1):
                if page.evaluate("document.activeElement.textContent").startswith(wanted):
                    break
                key("Tab", "Tab")
                time.sleep(0.15)
            else:
                fail("Tab never reached \"%s\" (the page's buttons: %s)" % (wanted, dom))
            if page.evaluate("document.activeElement.parentElement.id") != "orvanel-buttons":
                fail("the focus is not on the page's button \"%s\"" % wanted)
            level = page.evaluate("orvanelState().currentLevel")
            key("Enter", "Enter", windowsVirtualKeyCode=13, text="\r")
            done = {"choose": "s.currentLevel !== %s || s.picker !== null" % json.dumps(level),
                    "pick": "s.currentLevel !== %s" % json.dumps(level)}.get(
                        verb, "!Object.values(s.panels).some(v => v)")
            page.wait_for("(s => %s)(orvanelState())" % done, 10)
            if verb == "close":
                # The passage in view: its text, and each counter with its caption.
                first = page.evaluate("orvanelState().text").split("\n")[0]
                page.wait_for("document.getElementById('orvanel-texts').textContent.includes(%s)"
                              % json.dumps(first), 10)
                texts = [name for role, name in ax_nodes(page) if role == "StaticText"]
                if not any(first in t for t in texts) or "MONEY $ 0" not in texts:
                    fail("the accessibility tree lacks the passage or the counters: %s" % texts)
        final = page.wait_for("(s => s.ending && s)(orvanelState())", 20)
        last = native[-1]
        for field in ("currentLevel", "money", "diamonds", "audience", "subscribers", "rating"):
            if final.get(field) != last.get(field):
                fail("the route through the page's buttons ended with %s %s, natively %s" % (
                    field, json.dumps(final.get(field)), json.dumps(last.get(field))))

        # What was said: each passage of the route as natively shown, in order, each after a
        # cut; the welcome panel's title before the first; the ending card after the last.
        spoken = page.evaluate("orvanelSpoken")
        passages = []
        for line in native:
            if line.get("text") and (not passages or passages[-1] != line["text"]):
                passages.append(line["text"])
        position = spoken.index("say Welcome!")
        for text in passages:
            try:
                found = spoken.index("say " + text, position)
            except ValueError:
                fail("the voice never said the passage %s after %s" % (
                    json.dumps(text[:60]), json.dumps(spoken[position:position + 3])))
            if "stop" not in spoken[position:found]:
                fail("the passage %s did not cut what was said before it" % json.dumps(text[:60]))
            position = found
        # The ending card after the last passage: its title, the run, the endings found.
        card = final["ending"]
        said = page.wait_for("(said => said.includes(%s) && said)(orvanelSpoken.slice(%d))" % (
            json.dumps("say " + card["title"]), position), 10)
        if not any(card["endingsFound"] in line for line in said):
            fail("the ending card's endings found were not said: %s" % said[:8])
        spoken = page.evaluate("orvanelSpoken")
        print("  the accessibility tree held the welcome panel's text and its %d buttons; Tab and"
              " Enter on the page's buttons reached \"%s\" as natively; the voice said the %d"
              " passages in order (%d utterances)" % (len(buttons), final["currentLevel"],
                                                     len(passages), len(spoken)))

        # The ring drawn on the canvas after Tab, in its colour.
        key("Tab", "Tab")
        page.wait_for("document.activeElement.parentElement.id === 'orvanel-buttons'", 10)
        time.sleep(0.5)
        shot = page.send("Page.captureScreenshot", {"format": "png"})["data"]
        file = browser.temp / "ring.png"
        file.write_bytes(base64.b64decode(shot))
        width, height, channels, rows = png_pixels(file)
        ring = sum(1 for row in rows for x in range(0, width * channels, channels)
                   if abs(row[x] - 255) < 8 and abs(row[x + 1] - 214) < 8 and row[x + 2] < 40)
        if ring < 100:
            fail("after Tab the canvas shows %d pixels of the ring's colour" % ring)
        print("  after Tab the ring is drawn: %d pixels of its colour" % ring)

        # The backlog outlives a reload: History shows the passages before the ending.
        page.send("Page.reload", {"ignoreCache": True})
        page.wait_for("window.orvanelState && orvanelState() && orvanelState().ending", 30)
        key("h", "KeyH")
        page.wait_for("orvanelState().panels.history", 10)
        before = passages[-2]
        page.wait_for("document.getElementById('orvanel-texts').textContent.includes(%s)"
                      % json.dumps(before[:80]), 10)
        print("  after a reload the backlog still holds the route's passages")
    finally:
        page.close()


# Every text the loading line shows, from the first paint on.
RECORD_PROGRESS = """
window.orvanelProgressTexts = [];
document.addEventListener("DOMContentLoaded", () => {
  const line = document.getElementById("orvanel-progress-text");
  window.orvanelProgressTexts.push(line.textContent);
  new MutationObserver(() => window.orvanelProgressTexts.push(line.textContent))
    .observe(line, {childList: true, characterData: true, subtree: true});
});
"""


def check_loading(browser):
    """A progress bar from the first paint: the program's and the story's bytes, the passages
    counted as they come, then the game in its place."""
    passages = len(json.loads((ROOT / "assets" / "story.json").read_text())["passages"])
    page = DevTools(browser.command(browser.new_profile())).open_page("about:blank")
    try:
        page.send("Page.addScriptToEvaluateOnNewDocument", {"source": RECORD_PROGRESS})
        page.send("Page.navigate", {"url": browser.base + "index.html?timer"})
        page.wait_for("window.orvanelGameShownMs", 30)
        texts = page.evaluate("orvanelProgressTexts")
        hidden = page.evaluate("document.getElementById('orvanel-loading').hidden")
    finally:
        page.close()
    story = "%.1f MB, %d passages" % ((ROOT / "assets" / "story.json").stat().st_size / 1048576,
                                     passages)
    if not texts or not texts[0].startswith("Loading the game"):
        fail("the page did not say it was loading from the first paint: %s" % texts[:3])
    if not any(story in t for t in texts) or not any("Reading the story" in t for t in texts):
        fail("the progress never showed the whole story (%s) and its reading: %s" % (story,
                                                                                   texts[-4:]))
    if not hidden:
        fail("the progress stayed over the game")
    print("  %d progress lines, from \"%s\" to \"%s\"" % (len(texts), texts[0], texts[-1]))

    # A story that cannot be fetched is said where the progress was.
    Handler.missing.add("/story.json")
    try:
        dom = browser.run(browser.new_profile(), "index.html?timer", "--dump-dom")
    finally:
        Handler.missing.discard("/story.json")
    said = re.search(r'id="orvanel-progress-text">(.*?)<', dom)
    if not said or "could not start: story.json could not be fetched: HTTP 404" not in said.group(1):
        fail("without its story the page says %s" % (said.group(1) if said else "nothing"))
    print("  without its story: \"%s\"" % unescape(said.group(1)))


def check_preferences(browser):
    """The browser's reduced motion and more contrast are the defaults, the player's choice wins;
    OpenDyslexic is drawn once chosen."""
    command = browser.command(browser.new_profile(), size=(390, 844))
    page = DevTools(command).open_page("about:blank")
    try:
        page.send("Emulation.setEmulatedMedia", {"features": [
            {"name": "prefers-reduced-motion", "value": "reduce"},
            {"name": "prefers-contrast", "value": "more"}]})

        def settings_buttons():
            page.wait_for("window.orvanelState && orvanelState() && orvanelState().currentLevel",
                          30)
            if page.evaluate("orvanelState().panels.firstLaunch"):
                page.evaluate("document.querySelector('#orvanel-buttons button').click()")
                page.wait_for("!orvanelState().panels.firstLaunch", 10)
            page.send("Input.dispatchKeyEvent", {"type": "keyDown", "key": "s", "code": "KeyS"})
            page.send("Input.dispatchKeyEvent", {"type": "keyUp", "key": "s", "code": "KeyS"})
            page.wait_for("orvanelState().panels.settings", 10)
            return page.wait_for("(n => n.some(t => t.startsWith('Font')) && n)([...document."
                                 "querySelectorAll('#orvanel-buttons button')]"
                                 ".map(b => b.textContent))", 10)

        def press(caption_start):
            page.evaluate("[...document.querySelectorAll('#orvanel-buttons button')].find(b =>"
                          " b.textContent.startsWith(%s)).click()" % json.dumps(caption_start))

        page.send("Page.navigate", {"url": browser.base + "index.html"})
        shown = settings_buttons()
        for wanted in ("High contrast: On", "Reduce motion: On"):
            if wanted not in shown:
                fail("with the browser's preference the settings show %s, not %s" % (shown,
                                                                                     wanted))
        bundled = page.evaluate("Orvanel.measureText('Orvanel reads', 40, false)")
        press("High contrast")
        press("Font")
        page.wait_for("[...document.querySelectorAll('#orvanel-buttons button')].some(b =>"
                      " b.textContent === 'Font: OpenDyslexic')", 10)
        try:
            dyslexic = page.wait_for("(w => Math.abs(w - %f) >= 1 && w)(Orvanel.measureText("
                                     "'Orvanel reads', 40, false))" % bundled, 10)
        except RuntimeError:
            fail("OpenDyslexic chosen, the text still measures %.1f wide as in the bundled face"
                 % bundled)
        page.wait_for("new Promise(done => FS.syncfs(false, e => done(!e)))", 10)
        page.send("Page.reload", {"ignoreCache": True})
        shown = settings_buttons()
        for wanted in ("High contrast: Off", "Reduce motion: On", "Font: OpenDyslexic"):
            if wanted not in shown:
                fail("after the player's choices and a reload the settings show %s, not %s" % (
                    shown, wanted))
        print("  the browser's reduced motion and more contrast were the defaults, the player's"
              " choice won after a reload; OpenDyslexic measured %.0f for %.0f" % (dyslexic,
                                                                                 bundled))
    finally:
        page.close()


def native_lines(native, moves):
    with tempfile.TemporaryDirectory(prefix="orvanel-native-") as data:
        done = subprocess.run([str(native), "--script", str(moves), "--data", data],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300,
                              check=False)
    if done.returncode != 0:
        fail("the native run of %s exited with %d:\n%s" % (moves, done.returncode,
                                                            done.stderr.decode()[-2000:]))
    return [json.loads(line) for line in done.stdout.decode().splitlines() if line]


def compare(web, native):
    problems = []
    if len(web) != len(native):
        problems.append("%d lines in the page, %d natively" % (len(web), len(native)))
    for number, (w, n) in enumerate(zip(web, native), 1):
        for field in sorted(set(w) | set(n)):
            if w.get(field) != n.get(field):
                problems.append("line %d (%s) field %s: page %s, native %s" % (
                    number, n.get("event"), field, json.dumps(w.get(field))[:120],
                    json.dumps(n.get(field))[:120]))
    return problems


def png_pixels(file):
    """(width, height, rows of RGB(A) bytes) of an 8-bit, non-interlaced PNG."""
    data = file.read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail(str(file) + " is not a PNG file")
    position, chunks, header = 8, [], None
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks.append(body)
        position += 12 + length
    width, height, depth, colour, _, _, interlace = header
    channels = {2: 3, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace:
        fail("%s: unexpected PNG form" % file)
    raw = zlib.decompress(b"".join(chunks))
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if kind == 1:
            for i in range(channels, stride):
                line[i] = (line[i] + line[i - channels]) & 255
        elif kind == 2:
            for i in range(stride):
                line[i] = (line[i] + previous[i]) & 255
        elif kind == 3:
            for i in range(stride):
                left = line[i - channels] if i >= channels else 0
                line[i] = (line[i] + ((left + previous[i]) >> 1)) & 255
        elif kind == 4:
            for i in range(stride):
                a = line[i - channels] if i >= channels else 0
                b = previous[i]
                c = previous[i - channels] if i >= channels else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        rows.append(line)
        previous = line
    return width, height, channels, rows


# Records what the page draws: each text with its face (1 bold, 2 italic, 4 underline) and each
# fill, from the moment the page's helpers exist.
RECORD_DRAWING = """
Object.defineProperty(window, "Orvanel", { configurable: true, get() { return this._orvanel; },
  set(helpers) {
    window.orvanelTexts = [];
    window.orvanelFills = [];
    const text = helpers.drawText, fill = helpers.drawFill;
    helpers.drawText = function (t, x, y, size, face, rgba) {
      orvanelTexts.push([t, face]);
      return text.apply(this, arguments);
    };
    helpers.drawFill = function (x, y, w, h, rgba) {
      orvanelFills.push([w, h]);
      return fill.apply(this, arguments);
    };
    this._orvanel = helpers;
  } });
"""


def check_styled_prose(browser):
    """Story prose with markup is drawn in its faces, as the window draws it: every kind of
    styling in the fixture, a rule, and no tag or entity left in what is drawn."""
    Handler.story = ROOT / "tests" / "fixtures" / "prose" / "markup.json"
    command = browser.command(browser.new_profile(), size=(390, 844))
    page = DevTools(command).open_page("about:blank")
    try:
        page.send("Page.addScriptToEvaluateOnNewDocument", {"source": RECORD_DRAWING})
        page.send("Page.navigate", {"url": browser.base + "index.html?timer"})
        page.wait_for("window.orvanelState && orvanelState() && orvanelState().currentLevel",
                      30)
        if page.evaluate("orvanelState().panels.firstLaunch"):
            page.evaluate("document.querySelector('#orvanel-buttons button').click()")
            page.wait_for("!orvanelState().panels.firstLaunch", 10)
        page.wait_for("orvanelTexts.some(([t]) => t.includes('Below the rule'))", 10)
        texts = page.evaluate("orvanelTexts.splice(0)")
        fills = page.evaluate("orvanelFills.splice(0)")
    finally:
        page.close()
        Handler.story = None
    faces = {}
    for text, face in texts:
        for word in re.findall(r"\w+", text):
            faces.setdefault(word, set()).add(face)
    # The heading bold; ''Twine bold'' and //Twine italic// as <b> and <i>; <b><i> both.
    wanted = [("Markup", 1), ("Plain", 0), ("bold", 1), ("italic", 2), ("underlined", 4),
              ("Twine", 1), ("Twine", 2), ("both", 3)]
    for word, face in wanted:
        if face not in faces.get(word, set()):
            fail("the page drew %r in faces %s, not %d (drawn: %s)" % (
                word, sorted(faces.get(word, [])), face, texts[:40]))
    raw = [t for t, _ in texts if re.search(r"<|>|''|//|&\w+;|never shown", t)]
    if raw:
        fail("the page drew markup as words: %s" % raw[:5])
    column = min(390, 1080 * 844 / 1920)  # the canvas column in the 390 x 844 window
    rules = [f for f in fills if f[1] <= 3 and f[0] >= 0.8 * column]
    if not rules:
        fail("the page drew no rule for <hr> (fills: %s)" % fills[:20])
    print("  %d runs of text in %d faces, a rule %.0f px wide; no tag or entity drawn" % (
        len(texts), len({f for _, f in texts}), rules[0][0]))


def check_drawn(file, what):
    """The game's column shows a picture, text and panels: many colours, no colour filling it."""
    width, height, channels, rows = png_pixels(file)
    scale = min(width / 1080, height / 1920)
    column, tall = int(1080 * scale), int(1920 * scale)
    left, top = (width - column) // 2, (height - tall) // 2
    counts = {}
    for y in range(top, top + tall, 3):
        row = rows[y]
        for x in range(left, left + column, 3):
            pixel = bytes(row[x * channels:x * channels + 3])
            counts[pixel] = counts.get(pixel, 0) + 1
    seen = sum(counts.values())
    commonest = max(counts.values()) / max(seen, 1)
    if len(counts) < 200 or commonest > 0.9:
        fail("%s looks empty: %d colours, the commonest on %.0f%% of the column (%s)" % (
            what, len(counts), commonest * 100, file))
    print("  %s: %d colours, the commonest on %.0f%% of the column" % (
        what, len(counts), commonest * 100))


# What the site folder may hold: the page, the program, the story, its faces, pictures, pages,
# music, sounds and icons, and the licences. Nothing of the build (caches, libraries, links to the system).
SITE_FILES = re.compile(r"(index\.html|page\.js|sw\.js|font_ranges\.js|manifest\.webmanifest|"
                        r"orvanel\.(js|wasm|data)|story\.json|info\.json|pictures\.json|LICENSES\.md|"
                        r"fonts/[\w-]+\.(ttf|otf|txt)|pictures/[^/]+\.png|pages/[\w-]+\.html|"
                        r"(music|sounds)/[^/]+\.ogg|"
                        r"icons/[\w-]+\.png)")


def check_site(site):
    """The folder to copy to a web host holds only what is served."""
    files = sorted(str(p.relative_to(site)) for p in site.rglob("*") if not p.is_dir()
                   or p.is_symlink())
    stray = [f for f in files if (site / f).is_symlink() or not SITE_FILES.fullmatch(f)]
    if stray:
        fail("the site folder %s holds what is not served: %s" % (site, stray[:10]))
    for needed in ("index.html", "orvanel.wasm", "story.json", "sw.js"):
        if needed not in files:
            fail("the site folder %s has no %s" % (site, needed))
    kinds = collections.Counter(f.split("/")[0] if "/" in f else "top" for f in files)
    print("  %d files: %s" % (len(files), ", ".join("%s %d" % k for k in sorted(kinds.items()))))


def download_size(build):
    """Compressed bytes of what the page loads before the first passage, and of all pictures."""
    core = ["index.html", "font_ranges.js", "page.js", "orvanel.js", "orvanel.wasm",
            "orvanel.data", "story.json", "info.json", "pictures.json",
            "fonts/DejaVuSans-common.ttf",
            "fonts/DejaVuSans-Bold-common.ttf"]
    sizes = {name: len(gzip.compress((build / name).read_bytes(), 9)) for name in core}
    pictures = sum(p.stat().st_size for p in (build / "pictures").glob("*.png"))
    return sizes, pictures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--native", required=True, help="the native game program")
    parser.add_argument("--docs", help="also write the README's screenshots to this folder")
    args = parser.parse_args()

    chromium = find_chromium()
    if shutil.which("emcmake") is None or chromium is None:
        missing = "emscripten (emcmake)" if shutil.which("emcmake") is None else "chromium"
        print("web test: SKIPPED: %s is not installed (scripts/deps.sh installs it)" % missing)
        return SKIP

    started = time.monotonic()
    build = Path(os.environ.get("ORVANEL_WEB_BUILD", ROOT / "build-web"))
    subprocess.run([str(ROOT / "scripts" / "web")], check=True, stdout=subprocess.DEVNULL)
    built = time.monotonic()

    site = build / "site"
    server = serve(site)
    checks_server = serve(build / "checks")
    browser = Browser(chromium, "http://127.0.0.1:%d/" % server.server_address[1])
    try:
        print("web test: the site folder")
        check_site(site)

        print("web test: the browser backends' tests (checks.html)")
        checks_page = Browser(chromium, "http://127.0.0.1:%d/" % checks_server.server_address[1])
        checks_page.temp = browser.temp
        dom = checks_page.run(browser.new_profile(), "checks.html", "--dump-dom")
        result = re.search(r'<div id="checks-result">(.*?)</div>', dom, re.S)
        report = re.search(r'<pre id="checks-output">(.*?)</pre>', dom, re.S)
        if not result or not result.group(1):
            fail("checks.html did not finish:\n" + unescape(report.group(1) if report else dom)[-3000:])
        checks = json.loads(unescape(result.group(1)))
        if checks["failed"] != 0:
            fail("%d of the backends' tests failed:\n%s" % (
                checks["failed"], unescape(report.group(1))[-6000:]))
        print("  %d tests passed" % checks["total"])

        print("web test: the route %s" % ROUTE.name)
        profile = browser.new_profile()
        web, result = browser.script(profile, ROUTE.name)
        if result.get("code") != 0:
            fail("the page's script ended with %s: %s" % (result.get("code"),
                                                          result.get("errors")))
        native = native_lines(args.native, ROUTE)
        problems = compare(web, native)
        if problems:
            fail("the page's lines differ from the native run:\n  " + "\n  ".join(problems[:20]))
        print("  %d state lines, the same as the native run field by field" % len(web))

        print("web test: a reload resumes")
        again, result = browser.script(profile, "state.txt")
        last = native[-1]
        resumed = again[0]
        for field in ("currentLevel", "money", "diamonds", "audience", "subscribers", "rating",
                      "background", "text"):
            if resumed.get(field) != last.get(field):
                fail("after a reload %s is %s, not %s" % (field, json.dumps(resumed.get(field)),
                                                           json.dumps(last.get(field))))
        print("  at \"%s\" with $%d and %d diamonds" % (resumed["currentLevel"],
                                                      resumed["money"], resumed["diamonds"]))

        print("web test: a screen reader's page, the voice and the focus ring")
        check_reader(browser, native)

        print("web test: the progress while the program and the story load")
        check_loading(browser)

        print("web test: the browser's preferences and OpenDyslexic")
        check_preferences(browser)

        print("web test: styled prose")
        check_styled_prose(browser)

        print("web test: scripted play keeps apart from the player's progress")
        check_script_storage(browser)

        print("web test: touch, mouse, keys and visibility")
        check_input(browser)

        print("web test: screenshots")
        shots = [("first passage", "first_passage.txt"), ("picker", "picker.txt")]
        for what, moves in shots:
            file = browser.temp / (moves.replace(".txt", ".png"))
            browser.screenshot(browser.new_profile(), moves, file, (390, 844), 1)
            check_drawn(file, what)
        if args.docs:
            docs = Path(args.docs)
            for name, moves, size, ratio in [("web_phone.png", "first_passage.txt", (390, 844), 3),
                                             ("web_desktop.png", "picker.txt", (1280, 800), 1)]:
                browser.screenshot(browser.new_profile(), moves, docs / name, size, ratio)
                print("  wrote %s" % (docs / name))

        print("web test: time to the first passage")
        Handler.times.clear()
        dom = browser.run(browser.new_profile(), "index.html?report", "--dump-dom")
        asked, shown = Handler.times.get("/index.html"), Handler.times.get("/report/shown")
        page = re.search(r'<div id="orvanel-shown"[^>]*>(\d+)</div>', dom)
        if asked is None or shown is None or not page:
            fail("the page did not report its first passage")
        whole = [name for name in Handler.times if name.startswith("/fonts/")
                 and not name.endswith("-common.ttf")]
        if whole:
            fail("the demo's first passage fetched the whole faces %s" % whole)
        print("  %.0f ms of real time from asking for the page to the game screen's first frame,"
              " the splash's %s ms included on Chromium's virtual clock" % (
                  (shown - asked) * 1000, page.group(1)))

        sizes, pictures = download_size(site)
        total = sum(sizes.values())
        print("web test: download before the first passage, gzip -9: %.0f KiB (%s)" % (
            total / 1024, ", ".join("%s %.0f KiB" % (n, s / 1024) for n, s in sizes.items())))
        print("  pictures, fetched as they are first shown: %.1f MiB in all (PNG)" % (
            pictures / 1048576))
        # The README says it, as measured here.
        said = re.search(r"about (\d+) KiB compressed before the first passage",
                         (ROOT / "README.md").read_text())
        if not said or abs(int(said.group(1)) * 1024 - total) > 0.1 * total:
            fail("the README says %s KiB before the first passage, the page loads %.0f KiB" % (
                said.group(1) if said else "nothing of the", total / 1024))
    finally:
        server.shutdown()
        checks_server.shutdown()
        shutil.rmtree(browser.temp, ignore_errors=True)
    print("web test: passed (build %.1f s, browser checks %.1f s)" % (
        built - started, time.monotonic() - built))
    return 0


if __name__ == "__main__":
    sys.exit(main())
