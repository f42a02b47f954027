// The offline copy of the game: the page and the game are kept when the page is first opened,
// every picture soon after; each answer comes from the copy at once and is refreshed from the
// site in the background, so a new version is in use from the next visit on.
"use strict";

// A published story names itself, its story file and its content here: each story on a host
// keeps a copy of its own, and a new publish of it a new one.
const Story = "";
const Version = "v3";
const StoryFile = "story.json";
const Family = Story === "" ? "orvanel-site-" : "orvanel-story-" + encodeURIComponent(Story) + "-";
const Copy = Family + Version;
const Shell = ["./", "index.html", "page.js", "orvanel.js", "orvanel.wasm", "orvanel.data",
               StoryFile, "info.json", "pictures.json", "manifest.webmanifest", "font_ranges.js", "fonts/DejaVuSans-common.ttf",
               "fonts/DejaVuSans-Bold-common.ttf", "fonts/DejaVuSans.ttf", "fonts/DejaVuSans-Bold.ttf",
               "fonts/DejaVuSans-Oblique.ttf", "fonts/DejaVuSans-BoldOblique.ttf",
               "fonts/OpenDyslexic-Regular.otf", "fonts/OpenDyslexic-Bold.otf",
               "fonts/OpenDyslexic-Italic.otf", "fonts/OpenDyslexic-BoldItalic.otf",
               "icons/icon-192.png", "icons/icon-512.png", "pages/terms.html",
               "pages/privacy.html"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(Copy).then((cache) => cache.addAll(Shell)));
  self.skipWaiting();
});

async function keepPictures() {
  const cache = await caches.open(Copy);
  const list = await fetch("pictures.json").then((answer) => answer.json());
  for (const key of Object.keys(list)) {
    const address = "pictures/" + encodeURIComponent(key) + ".png";
    if (!(await cache.match(address))) {
      try {
        await cache.add(address);
      } catch (e) {
        // offline again, or the quota is full: the picture is fetched when it is shown
      }
    }
  }
}

self.addEventListener("activate", (event) => {
  // Only this site's older copies go: another story on the same host keeps its own.
  const older = (name) => name !== Copy &&
    (name.startsWith(Family) || (Story === "" && /^orvanel-v\d+$/.test(name)));
  event.waitUntil(caches.keys().then((names) => Promise.all(
    names.filter(older).map((name) => caches.delete(name)))));
  self.clients.claim();
  keepPictures().catch(() => {});
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== "GET" || url.origin !== self.location.origin || url.search !== "") {
    return; // scripts of moves, reports and other sites go to the network as they are
  }
  event.respondWith(caches.open(Copy).then(async (cache) => {
    const kept = await cache.match(request);
    const fresh = fetch(request).then((answer) => {
      if (answer.ok) {
        cache.put(request, answer.clone());
      }
      return answer;
    });
    if (kept) {
      fresh.catch(() => {});
      return kept;
    }
    return fresh;
  }));
});
