#!/usr/bin/env python3
"""A published story in headless Chromium, served from 127.0.0.1.

Builds the web program (scripts/web), publishes the fixture story tests/fixtures/publish (not the
demo) to a web folder, a zip, a desktop folder and a .tar.gz with orvanel-story publish, and
checks:
- the route tests/fixtures/publish/route.txt played in the page, from a folder of the host that is
  not the build's, and inside an iframe of another page, gives the same `state` lines as the
  desktop folder unpacked elsewhere and played headless;
- two published stories served side by side keep separate progress in one browser, and each
  keeps an offline copy of its own;
- after one visit the page plays with the site gone (offline), at the passage it was left on.
It prints the zip's file count and compressed size.

    tests/web/publish_test.py --tool build/bin/orvanel-story

Exit 77 (skipped, with the reason) only when emscripten or Chromium is not installed.
"""
import argparse
import functools
import http.server
import json
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import threading
import time
import zipfile
from html import unescape
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from devtools import DevTools  # noqa: E402  (beside this file)
from web_test import Browser, compare, fail, find_chromium, SKIP  # noqa: E402

ROOT = Path(__file__).resolve().parents[2]
FIXTURE = ROOT / "tests" / "fixtures" / "publish"
STORY = FIXTURE / "night-ferry.html"
ROUTE = FIXTURE / "route.txt"
FIRST_ID = "7D3A9C41-2B6E-4F18-A0D5-3E9B61C4F8A2"
SECOND_ID = "0B5E2F77-9C1A-4D3E-8F60-2A7C4B9D1E05"


class Handler(http.server.SimpleHTTPRequestHandler):
    """The host: published games under /games/, the route under /moves/, and a page that embeds
    a game in an iframe, as game sites do."""

    embed = b""

    def do_GET(self):
        clean = self.path.split("?", 1)[0]
        if clean == "/embed.html":
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(Handler.embed)))
            self.end_headers()
            self.wfile.write(Handler.embed)
            return
        super().do_GET()

    def translate_path(self, path):
        clean = path.split("?", 1)[0]
        if clean == "/moves/route.txt":
            return str(ROUTE)
        return super().translate_path(path)

    def log_message(self, *args):
        pass


def publish(tool, story, *arguments):
    done = subprocess.run([str(tool), "publish", str(story)] + [str(a) for a in arguments],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300, check=False)
    if done.returncode != 0:
        fail("publish %s exited with %d:\n%s%s" % (story.name, done.returncode,
                                                   done.stdout.decode()[-2000:],
                                                   done.stderr.decode()[-2000:]))
    return done.stdout.decode()


def desktop_lines(play, data):
    """The route played headless by the unpacked desktop folder's launcher."""
    environment = dict(os.environ, XDG_DATA_HOME=str(data), SDL_VIDEODRIVER="dummy",
                       SDL_AUDIODRIVER="dummy")
    done = subprocess.run([str(play), "--script", str(ROUTE), "--front", "headless"],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=environment,
                          timeout=300, check=False)
    if done.returncode != 0:
        fail("the desktop folder's route exited with %d:\n%s" % (done.returncode,
                                                                 done.stderr.decode()[-2000:]))
    return [json.loads(line) for line in done.stdout.decode().splitlines() if line]


def page_lines(browser, address):
    dom = browser.run(browser.new_profile(), address, "--dump-dom")
    out = re.search(r'<pre id="orvanel-script-output"[^>]*>(.*?)</pre>', dom, re.S)
    done = re.search(r'<div id="orvanel-script-done"[^>]*>(.*?)</div>', dom, re.S)
    if not out or not done or not done.group(1):
        fail("the page %s did not finish the route" % address)
    result = json.loads(unescape(done.group(1)))
    if result.get("code") != 0:
        fail("the route in %s ended with %s" % (address, result))
    return [json.loads(unescape(line)) for line in out.group(1).splitlines() if line]


def same_as_desktop(web, native, where):
    problems = compare(web, native)
    if problems:
        fail("the route %s differs from the desktop folder's:\n  %s" % (where,
                                                                       "\n  ".join(problems[:20])))


def iframe_lines(browser, base):
    page = DevTools(browser.command(browser.new_profile())).open_page("about:blank")
    try:
        page.send("Page.navigate", {"url": base + "embed.html"})
        frame = "document.querySelector('iframe').contentWindow"
        page.wait_for("(() => { try { return %s.orvanelScriptDone; } catch (e) { return null; } })()"
                      % frame, 120)
        result = page.evaluate(frame + ".orvanelScriptDone")
        if result.get("code") != 0:
            fail("the route in the iframe ended with %s" % result)
        return [json.loads(line) for line in page.evaluate(frame + ".orvanelScriptLines")]
    finally:
        page.close()


def check_progress_and_offline(browser, base, server):
    """Two stories on one host keep their own progress and offline copies; the first plays on
    with the site gone."""
    page = DevTools(browser.command(browser.new_profile())).open_page("about:blank")
    try:
        def key(name, code):
            for kind in ("keyDown", "keyUp"):
                page.send("Input.dispatchKeyEvent", {"type": kind, "key": name, "code": code})

        def open_game(folder):
            page.send("Page.navigate", {"url": base + "games/%s/index.html" % folder})
            return page.wait_for("window.orvanelState && orvanelState() && orvanelState()", 60)

        state = open_game("ferry")
        if state["currentLevel"] != "Start" or not state["panels"]["firstLaunch"]:
            fail("the first visit did not start the story: %s" % json.dumps(state)[:300])
        key("Escape", "Escape")
        page.wait_for("!orvanelState().panels.firstLaunch", 10)
        page.wait_for("orvanelButtons().some(b => b.caption === 'Walk along the river')", 20)
        key("2", "Digit2")
        page.wait_for("orvanelState().currentLevel === 'Riverside'", 10)
        # Saved once the passage has come in.
        page.wait_for("(localStorage.getItem('orvanel-story:%s:orvanel.preferences') || '')"
                      ".includes('Riverside')" % FIRST_ID, 30)
        # Its offline copy, kept once the service worker runs.
        page.wait_for("navigator.serviceWorker.ready.then(() => true)", 30)
        page.wait_for("caches.keys().then(k => k.some(n => n.startsWith('orvanel-story-%s-')))"
                      % FIRST_ID, 30)
        page.wait_for("(async () => { const name = (await caches.keys()).find(n => n.includes("
                      "'%s')); return !!(await (await caches.open(name)).match('story-data.txt'));"
                      " })()" % FIRST_ID, 30)

        state = open_game("ferry-again")
        if state["currentLevel"] != "Start" or not state["panels"]["firstLaunch"]:
            fail("the second story started from the first one's progress: %s"
                 % json.dumps(state)[:300])
        page.wait_for("navigator.serviceWorker.ready.then(() => true)", 30)
        names = page.wait_for("caches.keys().then(k => k.some(n => n.includes('%s')) && k)"
                              % SECOND_ID, 30)
        kept = page.evaluate("Object.keys(localStorage)")
        for story_id in (FIRST_ID, SECOND_ID):
            if not any(k.startswith("orvanel-story:%s:" % story_id) for k in kept):
                fail("no storage entry of the story %s: %s" % (story_id, kept))
        if any(not k.startswith("orvanel-story:") for k in kept):
            fail("a published story kept an entry shared by every story: %s" % kept)

        # The data folders: a database of each story's own (named after its folder).
        page.wait_for("new Promise(done => FS.syncfs(false, e => done(!e)))", 10)
        databases = page.evaluate("indexedDB.databases().then(d => d.map(x => x.name))")
        if sorted(databases) != sorted("/stories/" + i for i in (FIRST_ID, SECOND_ID)):
            fail("the stories' data folders are not their own: %s" % databases)

        state = open_game("ferry")
        if state["currentLevel"] != "Riverside":
            fail("the first story lost its progress to the second: %s (storage: %s)"
                 % (state["currentLevel"], page.evaluate("JSON.stringify(localStorage)")[:1500]))
        print("  two stories side by side: own progress (%s), own offline copies (%s)"
              % (", ".join(sorted(kept)), ", ".join(sorted(names))))

        server.shutdown()
        server.server_close()
        page.send("Page.reload", {"ignoreCache": False})
        state = page.wait_for("window.orvanelState && orvanelState() && orvanelState()", 60)
        if state["currentLevel"] != "Riverside":
            fail("offline, the page did not resume the story: %s" % json.dumps(state)[:300])
        print("  offline after one visit: the page played on at %s" % state["currentLevel"])
    finally:
        page.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True, help="orvanel-story")
    args = parser.parse_args()
    tool = Path(args.tool).resolve()

    chromium = find_chromium()
    if shutil.which("emcmake") is None or chromium is None:
        missing = "emscripten (emcmake)" if shutil.which("emcmake") is None else "chromium"
        print("publish test: SKIPPED: %s is not installed (scripts/deps.sh installs it)" % missing)
        return SKIP
    subprocess.run([str(ROOT / "scripts" / "web")], check=True, stdout=subprocess.DEVNULL)
    site = Path(os.environ.get("ORVANEL_WEB_BUILD", ROOT / "build-web")) / "site"

    temp = Path(tempfile.mkdtemp(prefix="orvanel-publish-"))
    try:
        www = temp / "www"
        print("publish test: the fixture story to the web and the desktop")
        said = publish(tool, STORY, "--assets", FIXTURE / "ferry-assets", "--icon",
                       FIXTURE / "icon.png", "--web-program", site, "--web", www / "games" / "ferry",
                       "--zip", "--desktop", temp / "night-ferry", "--tar")
        for line in said.splitlines():
            if not line.startswith("wrote " + str(www)):
                print("  " + line)
        zipped = re.search(r"ferry\.zip: (\d+) files, (\d+) bytes compressed", said)
        if not zipped:
            fail("publish did not say what the zip holds:\n" + said[-2000:])
        with zipfile.ZipFile(www / "games" / "ferry.zip") as archive:
            if archive.testzip() is not None or len(archive.namelist()) != int(zipped.group(1)):
                fail("the zip is damaged or holds other than %s files" % zipped.group(1))
        if int(zipped.group(1)) >= 1000:
            fail("the zip holds %s files, more than a game upload takes" % zipped.group(1))
        print("  the web zip: %s files, %s bytes compressed" % zipped.groups())

        second = temp / "night-ferry-again.html"
        second.write_text(STORY.read_text().replace(FIRST_ID, SECOND_ID)
                          .replace('name="The Night Ferry"', 'name="The Night Ferry Again"'))
        publish(tool, second, "--assets", FIXTURE / "ferry-assets", "--web-program", site,
                "--web", www / "games" / "ferry-again")

        elsewhere = temp / "unpacked"
        with tarfile.open(temp / "night-ferry.tar.gz") as archive:
            archive.extractall(elsewhere)
        shutil.rmtree(temp / "night-ferry")  # the folder written plays from nowhere else
        native = desktop_lines(elsewhere / "night-ferry" / "play", temp / "xdg")
        if not (temp / "xdg" / "orvanel" / "stories" / FIRST_ID).is_dir():
            fail("the desktop game kept its progress elsewhere than under the story's id")
        print("  the desktop folder unpacked elsewhere played the route headless: %d lines"
              % len(native))

        Handler.embed = ('<!doctype html><title>A game site</title><iframe width="390" '
                         'height="700" src="games/ferry/index.html?script=../../moves/route.txt">'
                         '</iframe>').encode()
        server = http.server.ThreadingHTTPServer(
            ("127.0.0.1", 0), functools.partial(Handler, directory=str(www)))
        threading.Thread(target=server.serve_forever, daemon=True).start()
        base = "http://127.0.0.1:%d/" % server.server_address[1]
        browser = Browser(chromium, base)
        try:
            print("publish test: the route in the page, from its own folder and in an iframe")
            same_as_desktop(page_lines(browser, "games/ferry/index.html?script=../../moves/"
                                       "route.txt"), native, "in games/ferry/")
            same_as_desktop(iframe_lines(browser, base), native, "in an iframe")
            print("  the same %d state lines as the desktop folder's, both ways" % len(native))
            print("publish test: progress and offline copies")
            check_progress_and_offline(browser, base, server)
        finally:
            shutil.rmtree(browser.temp, ignore_errors=True)
    finally:
        shutil.rmtree(temp, ignore_errors=True)
    print("publish test: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
