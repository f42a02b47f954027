// The page around the game: loads the bundled font and the script of moves before the game
// starts, passes input to it, and lends it the browser's canvas, storage, number text and HTTP.
// The game's backends (src/platform/web/) call the helpers of the global `Orvanel` object.
"use strict";

(function () {
  const params = new URLSearchParams(window.location.search);
  const events = [];
  const pictures = new Map();
  const presses = new Map();
  let redraw = true;
  let measureContext = null;
  let readerFocus = -1;
  let readerSyncing = false;
  const FontName = "OrvanelSans";
  // A published story says in the page which file holds it and whose progress it keeps: each
  // story on a host keeps its own storage entries and data folder.
  function pageMeta(name) {
    const element = document.querySelector('meta[name="' + name + '"]');
    return element ? element.getAttribute("content") || "" : "";
  }
  const storyFile = /^[\w.-]+$/.test(pageMeta("orvanel-story")) ? pageMeta("orvanel-story")
                                                                 : "story.json";
  const storyId = pageMeta("orvanel-id");
  function storageKey(key) {
    return storyId === "" ? key : "orvanel-story:" + storyId + ":" + key;
  }

  function heap16() {
    return typeof HEAPU16 !== "undefined" ? HEAPU16 : Module.HEAPU16;
  }

  function deviceRatio() {
    return window.devicePixelRatio || 1;
  }

  function canvasPoint(canvas, e) {
    const box = canvas.getBoundingClientRect();
    const ratio = deviceRatio();
    return [(e.clientX - box.left) * ratio, (e.clientY - box.top) * ratio];
  }

  function keyCode(e) {
    const named = { Enter: 0x110001, Escape: 0x110002, Backspace: 0x110003, ArrowUp: 0x110004,
                    ArrowDown: 0x110005, ArrowLeft: 0x110006, ArrowRight: 0x110007, Tab: 0x110008 };
    if (named[e.key] !== undefined) {
      return named[e.key];
    }
    if ([...e.key].length === 1) {
      return e.key.toLowerCase().codePointAt(0);
    }
    return 0;
  }

  function colour(rgba) {
    return "rgba(" + ((rgba >>> 24) & 255) + "," + ((rgba >>> 16) & 255) + "," +
           ((rgba >>> 8) & 255) + "," + ((rgba & 255) / 255) + ")";
  }

  // The font text is drawn and measured in: the bundled one, or OpenDyslexic once its upright
  // faces have loaded, with the bundled one after it for the signs it lacks. Italic faces load
  // when text is first measured in them; the game then measures its text again.
  let family = FontName;
  let facesArrived = false;
  const faces = { bundled: { family: FontName, state: 1,
                             italics: [["DejaVuSans-Oblique.ttf", "normal"],
                                       ["DejaVuSans-BoldOblique.ttf", "bold"]] },
                  opendyslexic: { family: "OrvanelDyslexic", state: null,
                                  files: [["OpenDyslexic-Regular", "normal"],
                                          ["OpenDyslexic-Bold", "bold"]],
                                  italics: [["OpenDyslexic-Italic.otf", "normal"],
                                            ["OpenDyslexic-BoldItalic.otf", "bold"]] } };
  // `face`: 1 bold, 2 italic, 4 underline (the game's faces).
  function fontOf(size, face) {
    return ((face & 2) ? "italic " : "") + ((face & 1) ? "bold " : "") + size + "px " + family +
           (family !== FontName ? ", " + FontName : "") + ", sans-serif";
  }
  function loadItalics() {
    for (const face of Object.values(faces)) {
      if (face.family !== family || face.italicState !== undefined) {
        continue;
      }
      face.italicState = 0;
      Promise.all(face.italics.map(([file, weight]) =>
        new FontFace(face.family, "url(fonts/" + file + ")", { weight, style: "italic" }).load()
          .then((f) => document.fonts.add(f))))
        .then(() => {
          face.italicState = 1;
          facesArrived = true;
          redraw = true;
        }, (e) => {
          // drawn slanted from the upright faces, as the window does without them
          console.error("Orvanel: the italic faces of " + face.family + " could not be loaded (" +
                        e + ")");
        });
    }
  }

  // The picture with each colour multiplied by a tint (0xRRGGBB), as the desktop's renderer
  // draws a tinted picture; white is the picture itself. Kept per tint.
  function tinted(picture, rgb) {
    if (rgb === 0xFFFFFF) {
      return picture.image;
    }
    picture.tints = picture.tints || new Map();
    let canvas = picture.tints.get(rgb);
    if (!canvas) {
      canvas = document.createElement("canvas");
      canvas.width = picture.image.naturalWidth;
      canvas.height = picture.image.naturalHeight;
      const c = canvas.getContext("2d");
      c.drawImage(picture.image, 0, 0);
      c.globalCompositeOperation = "multiply";
      c.fillStyle = "#" + rgb.toString(16).padStart(6, "0");
      c.fillRect(0, 0, canvas.width, canvas.height);
      c.globalCompositeOperation = "destination-in";
      c.drawImage(picture.image, 0, 0);
      picture.tints.set(rgb, canvas);
    }
    return canvas;
  }

  // Word characters as the desktop's regular expressions see them.
  const Word = "[\\p{Alphabetic}\\p{M}\\p{Nd}\\p{Pc}\\u200c\\u200d]";
  const Boundary = "(?:(?<=" + Word + ")(?!" + Word + ")|(?<!" + Word + ")(?=" + Word + "))";

  const Orvanel = {
    str16(pointer, length) {
      const units = heap16().subarray(pointer >> 1, (pointer >> 1) + length);
      let text = "";
      for (let i = 0; i < units.length; i += 8192) {
        text += String.fromCharCode.apply(null, units.subarray(i, i + 8192));
      }
      return text;
    },
    allocText(text) {
      if (text === null || text === undefined) {
        return 0;
      }
      const size = lengthBytesUTF8(text) + 1;
      const pointer = _malloc(size);
      stringToUTF8(text, pointer, size);
      return pointer;
    },

    // ---- text ----
    foldChar(ch) {
      return ch.toLowerCase();
    },
    countWholeWords(text, needle) {
      const literal = needle.replace(/[\\^$.*+?()[\]{}|\/-]/g, "\\$&");
      let pattern;
      try {
        pattern = new RegExp(Boundary + literal + Boundary, "giu");
      } catch (e) {
        return 0;
      }
      let count = 0;
      for (let m = pattern.exec(text); m !== null; m = pattern.exec(text)) {
        if (m[0].length === 0) {
          pattern.lastIndex++;
        }
        if (count < 2147483647) {
          count++;
        }
      }
      return count;
    },
    formatSignificant(value, digits, locale) {
      let tag = locale.split(/[.@]/)[0].replace(/_/g, "-");
      if (tag === "" || tag === "C" || tag === "POSIX") {
        tag = "en-US";
      }
      const options = { minimumSignificantDigits: 1, maximumSignificantDigits: digits,
                        useGrouping: false };
      try {
        if (Intl.NumberFormat.supportedLocalesOf([tag]).length === 0) {
          tag = "en"; // the root culture's text
        }
        return this.latinDigits(tag, options, value);
      } catch (e) {
        return new Intl.NumberFormat("en", options).format(value);
      }
    },
    // The culture's separators around ASCII digits, whatever digits the culture counts in.
    latinDigits(tag, options, value) {
      const own = {};
      for (const part of new Intl.NumberFormat(tag).formatToParts(12345.5)) {
        own[part.type] = part.value;
      }
      const latin = new Intl.NumberFormat(tag, { ...options, numberingSystem: "latn" });
      return latin.formatToParts(value).map((part) =>
        (part.type === "decimal" || part.type === "group") && own[part.type] !== undefined
          ? own[part.type] : part.value).join("");
    },
    formatWhole(value, locale) {
      let tag = locale.split(/[.@]/)[0].replace(/_/g, "-");
      if (tag === "" || tag === "C" || tag === "POSIX") {
        tag = "en-US";
      }
      try {
        if (Intl.NumberFormat.supportedLocalesOf([tag]).length === 0) {
          tag = "en";
        }
        return this.latinDigits(tag, { maximumFractionDigits: 0 }, value);
      } catch (e) {
        return new Intl.NumberFormat("en", { maximumFractionDigits: 0 }).format(value);
      }
    },
    // The elements of the wanted kinds, as the browser reads the page: [[tag, [[name, value]...],
    // text]...] in document order. A wanted element's text leaves out that of wanted ones inside.
    collectHtml(html, wantedList) {
      const wanted = new Set(wantedList.split(","));
      const page = new DOMParser().parseFromString(html, "text/html");
      const found = [];
      const textOf = (node) => {
        let text = "";
        for (const child of node.childNodes) {
          if (child.nodeType === Node.TEXT_NODE || child.nodeType === Node.CDATA_SECTION_NODE) {
            text += child.data;
          } else if (child.nodeType === Node.ELEMENT_NODE &&
                     !wanted.has(child.localName.toLowerCase())) {
            text += textOf(child);
          }
        }
        return text;
      };
      for (const element of page.querySelectorAll("*")) {
        const tag = element.localName.toLowerCase();
        if (wanted.has(tag)) {
          const attributes = [];
          for (const attribute of element.attributes) {
            attributes.push([attribute.name.toLowerCase(), attribute.value]);
          }
          found.push([tag, attributes, textOf(element)]);
        }
      }
      return JSON.stringify(found);
    },
    mediaMatches(query) {
      return typeof window.matchMedia === "function" && window.matchMedia(query).matches;
    },
    pageLocale() {
      return (navigator.language || "en-US").replace(/-/g, "_");
    },
    // 1 when the face is in use, 0 while it loads (asked again each frame), -1 when it failed.
    useFont(name) {
      const face = faces[name];
      if (!face) {
        return -1;
      }
      if (face.state === null) {
        face.state = 0;
        Promise.all(face.files.map(([file, weight]) =>
          new FontFace(face.family, "url(fonts/" + file + ".otf)", { weight }).load()
            .then((f) => document.fonts.add(f))))
          .then(() => { face.state = 1; }, (e) => {
            console.error("Orvanel: the font " + name + " could not be loaded (" + e + ")");
            face.state = -1;
          });
      }
      if (face.state === 1) {
        family = face.family;
        redraw = true;
      }
      return face.state;
    },
    measureText(text, size, face) {
      if (measureContext === null) {
        measureContext = document.createElement("canvas").getContext("2d");
      }
      if (face & 2) {
        loadItalics();
      }
      measureContext.font = fontOf(size, face);
      return measureContext.measureText(text).width;
    },
    takeFacesArrived() {
      const was = facesArrived;
      facesArrived = false;
      return was;
    },

    // ---- the canvas ----
    canvasSize(id) {
      const canvas = document.getElementById(id);
      const ratio = deviceRatio();
      const width = Math.max(1, Math.round(canvas.clientWidth * ratio));
      const height = Math.max(1, Math.round(canvas.clientHeight * ratio));
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
        redraw = true;
      }
      return [width, height];
    },
    nextEvent() {
      return events.length > 0 ? events.shift() : null;
    },
    takeRedraw() {
      const was = redraw;
      redraw = false;
      return was;
    },
    // Clears the page's canvas and keeps what follows inside the game's 9:16 column.
    drawBegin(id, left, top, width, height) {
      const canvas = document.getElementById(id);
      Orvanel.context = canvas.getContext("2d", { alpha: false });
      const c = Orvanel.context;
      if (Orvanel.clipped) {
        c.restore();
      }
      c.setTransform(1, 0, 0, 1, 0, 0);
      c.globalAlpha = 1;
      c.fillStyle = "#000";
      c.fillRect(0, 0, canvas.width, canvas.height);
      c.save();
      c.beginPath();
      c.rect(left, top, width, height);
      c.clip();
      Orvanel.clipped = true;
      c.imageSmoothingQuality = "high";
    },
    drawFill(x, y, w, h, rgba) {
      const c = Orvanel.context;
      c.globalAlpha = 1;
      c.fillStyle = colour(rgba);
      c.fillRect(x, y, w, h);
    },
    drawPicture(key, x, y, w, h, rgba) {
      const picture = pictures.get(key);
      if (!picture || !picture.ready) {
        return;
      }
      const c = Orvanel.context;
      c.globalAlpha = (rgba & 255) / 255;
      c.drawImage(tinted(picture, rgba >>> 8), x, y, w, h);
      c.globalAlpha = 1;
    },
    drawText(text, x, y, size, face, rgba) {
      const c = Orvanel.context;
      c.globalAlpha = 1;
      c.font = fontOf(size, face);
      c.textBaseline = "alphabetic";
      c.fillStyle = colour(rgba);
      c.fillText(text, x, y);
      if (face & 4) {
        const thick = Math.max(1, Math.floor(size / 16));
        c.fillRect(x, y + Math.round(size * 0.12), c.measureText(text).width, thick);
      }
    },
    requestPicture(key, address) {
      if (pictures.has(key)) {
        return;
      }
      const image = new Image();
      const picture = { image: image, ready: false };
      pictures.set(key, picture);
      image.decoding = "async";
      image.onload = () => {
        picture.ready = true;
        redraw = true;
      };
      image.onerror = () => console.error("Picture \"" + key + "\" could not be fetched: " +
                                          address);
      image.src = address;
    },
    openPage(address) {
      window.open(address, "_blank", "noopener");
    },

    // ---- the voice ----
    speechUnavailable() {
      if (!window.speechSynthesis || typeof SpeechSynthesisUtterance !== "function") {
        return "this browser has no speech synthesis";
      }
      return "";
    },
    // Whether a voice speaks the language ("pt-BR"), or before the voices are listed, whether
    // the browser may have one.
    speechSpeaks(tag) {
      if (!window.speechSynthesis) {
        return false;
      }
      const voices = window.speechSynthesis.getVoices();
      if (voices.length === 0) {
        return true; // listed later: the browser picks the nearest
      }
      const base = tag.split("-")[0].toLowerCase();
      return voices.some((v) => v.lang.toLowerCase().split("-")[0] === base);
    },
    speechSay(text, language) {
      if (!window.speechSynthesis) {
        return;
      }
      const utterance = new SpeechSynthesisUtterance(text);
      if (language) {
        utterance.lang = language;
      }
      window.speechSynthesis.speak(utterance);
    },
    speechStop() {
      if (window.speechSynthesis) {
        window.speechSynthesis.cancel();
      }
    },

    // ---- the screen reader's elements ----
    // The texts on the screen (a live region: a text that appears is read out, one that stays
    // is not read again) and one button per button the player can press now, focused where the
    // game's focus ring is.
    readerUpdate(json) {
      const view = JSON.parse(json);
      const texts = document.getElementById("orvanel-texts");
      const group = document.getElementById("orvanel-buttons");
      if (!texts || !group) {
        return;
      }
      // The texts: those that stay keep their element, so that only new ones are announced.
      const old = new Map();
      for (const p of [...texts.children]) {
        const list = old.get(p.textContent) || [];
        list.push(p);
        old.set(p.textContent, list);
      }
      const wanted = view.texts.map((text) => {
        const kept = old.get(text);
        if (kept && kept.length > 0) {
          return kept.shift();
        }
        const p = document.createElement("p");
        p.textContent = text;
        return p;
      });
      for (const list of old.values()) {
        list.forEach((p) => p.remove());
      }
      wanted.forEach((p, i) => {
        if (texts.children[i] !== p) {
          texts.insertBefore(p, texts.children[i] || null);
        }
      });
      // The buttons, made again when the list changes.
      const names = view.buttons.map((b) => b.name + "\n" + b.key + "\n" + b.pressable).join("\t");
      if (group.dataset.names !== names) {
        group.dataset.names = names;
        readerSyncing = true;
        group.replaceChildren(...view.buttons.map((b, i) => {
          const button = document.createElement("button");
          button.type = "button";
          button.textContent = b.name;
          if (b.key) {
            button.setAttribute("aria-keyshortcuts", b.key);
          }
          if (!b.pressable) {
            button.setAttribute("aria-disabled", "true");
          }
          button.addEventListener("click", (e) => {
            e.preventDefault();
            events.push([5, i]);
          });
          button.addEventListener("focus", () => {
            if (!readerSyncing && readerFocus !== i) {
              events.push([6, i]);
            }
          });
          return button;
        }));
        readerSyncing = false;
      }
      readerFocus = view.focus;
      if (view.focus >= 0) {
        const button = group.children[view.focus];
        if (button && document.activeElement !== button) {
          readerSyncing = true;
          button.focus({ preventScroll: true });
          readerSyncing = false;
        }
      }
    },

    // ---- storage and HTTP ----
    storageGet(key) {
      try {
        return window.localStorage.getItem(storageKey(key));
      } catch (e) {
        return "\x01" + e.name + ": " + e.message;
      }
    },
    storageSet(key, value) {
      try {
        window.localStorage.setItem(storageKey(key), value);
        return null;
      } catch (e) {
        return e.name + ": " + e.message;
      }
    },
    // The services call it from their jobs between frames and wait for the answer.
    httpRequest(method, url, body, headers, timeoutMs) {
      const request = new XMLHttpRequest();
      try {
        request.open(method, url, false);
        for (const line of headers.split("\n")) {
          const colon = line.indexOf(":");
          if (colon > 0) {
            request.setRequestHeader(line.slice(0, colon).trim(), line.slice(colon + 1).trim());
          }
        }
        request.send(body);
        return { status: request.status, body: request.responseText };
      } catch (e) {
        return { status: 0, body: "", error: e.name + ": " + e.message };
      }
    },

    // ---- scripted play ----
    // Tests and scripted play: frames on a timer (?script=..., ?report, ?timer).
    timerFrames() {
      return params.has("script") || params.has("report") || params.has("timer");
    },
    scriptText() {
      return Orvanel.script;
    },
    storyPath() {
      return "/assets/" + storyFile;
    },
    scriptLine(line) {
      console.log(line);
      window.orvanelScriptLines.push(line);
      const out = document.getElementById("orvanel-script-output");
      if (out) {
        out.textContent += line + "\n";
      }
    },
    scriptDone(code, errors) {
      if (errors) {
        console.error(errors);
      }
      window.orvanelScriptDone = { code: code, errors: errors };
      const done = document.getElementById("orvanel-script-done");
      if (done) {
        done.textContent = JSON.stringify(window.orvanelScriptDone);
      }
    },
    gameShown() {
      const loading = document.getElementById("orvanel-loading");
      if (loading) {
        loading.hidden = true;
      }
      // The back button closes the open panel first: the page keeps one entry of its own in the
      // browser's history, taken again each time back closed something.
      window.history.pushState({ orvanel: true }, "");
      window.addEventListener("popstate", () => {
        if (_orvanel_back() !== 0) {
          window.history.pushState({ orvanel: true }, "");
        } else {
          window.history.back();
        }
      });
      window.orvanelGameShownMs = performance.now();
      const shown = document.getElementById("orvanel-shown");
      if (shown) {
        shown.textContent = String(Math.round(window.orvanelGameShownMs));
      }
      if (params.has("report")) {
        // Tells the test's server, which measures the time on its own clock.
        fetch("report/shown", { cache: "no-store" }).catch(() => {});
      }
    },
    script: null,
  };
  window.Orvanel = Orvanel;
  window.orvanelScriptLines = [];
  // Developer aids: the state a `state` move prints, the buttons a player can reach now.
  window.orvanelState = () => JSON.parse(Module.ccall("orvanel_state_json", "string", [], []));
  window.orvanelButtons = () => JSON.parse(Module.ccall("orvanel_buttons_json", "string", [],
                                                        []));
  window.orvanelLog = () => {
    try {
      return Module.ccall("orvanel_log_lines", "string", [], []);
    } catch (e) {
      return "";
    }
  };

  // ---- input ----
  function listen(canvas) {
    canvas.addEventListener("pointerdown", (e) => {
      presses.set(e.pointerId, canvasPoint(canvas, e));
      canvas.setPointerCapture(e.pointerId);
      e.preventDefault();
    });
    canvas.addEventListener("pointerup", (e) => {
      const pressed = presses.get(e.pointerId);
      presses.delete(e.pointerId);
      if (pressed) {
        const released = canvasPoint(canvas, e);
        events.push([2, pressed[0], pressed[1], released[0], released[1],
                     e.pointerType === "touch" ? 1 : 0]);
      }
      e.preventDefault();
    });
    canvas.addEventListener("pointercancel", (e) => presses.delete(e.pointerId));
    canvas.addEventListener("contextmenu", (e) => e.preventDefault());
    window.addEventListener("keydown", (e) => {
      if (e.repeat || e.ctrlKey || e.metaKey || e.altKey) {
        return;
      }
      // Enter and Space on one of the screen reader's buttons press it as a click does.
      const target = e.target;
      if ((e.key === "Enter" || e.key === " ") && target instanceof HTMLButtonElement &&
          target.parentElement && target.parentElement.id === "orvanel-buttons" &&
          target.getAttribute("aria-disabled") !== "true") {
        return;
      }
      const code = keyCode(e);
      if (code !== 0) {
        events.push([1, code]);
        e.preventDefault();
      }
    });
    document.addEventListener("visibilitychange", () => {
      events.push([document.visibilityState === "hidden" ? 3 : 4]);
    });
    const resized = () => {
      redraw = true;
      if (typeof _orvanel_redraw === "function" && runtimeInitialized) {
        _orvanel_redraw();
      }
    };
    window.addEventListener("resize", resized);
    if (typeof ResizeObserver === "function") {
      new ResizeObserver(resized).observe(canvas);
    }
  }

  // "U+0000-024F,U+0300-036F" -> "U+250-2FF,U+370-10FFFF": the characters outside the ranges.
  function complementOf(ranges) {
    const spans = ranges.split(",").map((r) => r.trim().slice(2).split("-")
      .map((n) => parseInt(n, 16))).map((p) => [p[0], p.length > 1 ? p[1] : p[0]])
      .sort((a, b) => a[0] - b[0]);
    const out = [];
    let next = 0;
    for (const [first, last] of spans) {
      if (first > next) {
        out.push("U+" + next.toString(16) + "-" + (first - 1).toString(16));
      }
      next = Math.max(next, last + 1);
    }
    if (next <= 0x10FFFF) {
      out.push("U+" + next.toString(16) + "-10FFFF");
    }
    return out.join(",");
  }

  // ---- loading: the game's program and the story, with their progress from the first paint ----
  const progress = { game: [0, 0], story: [0, 0], passages: 0, reading: false };
  function megabytes(bytes) {
    return (bytes / 1048576).toFixed(1) + " MB";
  }
  function amount([loaded, total]) {
    return total > loaded ? megabytes(loaded) + " of " + megabytes(total) : megabytes(loaded);
  }
  function showProgress() {
    const bar = document.getElementById("orvanel-progress");
    const text = document.getElementById("orvanel-progress-text");
    if (!bar || !text) {
      return;
    }
    const total = Math.max(progress.game[0], progress.game[1]) +
                  Math.max(progress.story[0], progress.story[1]);
    if (total > 0) {
      bar.max = total;
      bar.value = progress.game[0] + progress.story[0];
    }
    const passages = progress.passages.toLocaleString("en") + " passages";
    text.textContent = progress.reading ? "Reading the story: " + passages + "\u2026"
      : "Loading the game: " + amount(progress.game) + "; the story: " + amount(progress.story) +
        ", " + passages;
  }

  // What stopped the start, where the progress was.
  function cannotStart(why) {
    const text = document.getElementById("orvanel-progress-text");
    if (text) {
      text.textContent = "The game could not start: " + why;
    }
  }

  // The bytes of a file of the page's folder, telling `step` (bytes so far, bytes in all when the
  // site says) as they come.
  async function fetchBytes(address, step) {
    const answer = await fetch(address);
    if (!answer.ok) {
      throw new Error(address + " could not be fetched: HTTP " + answer.status);
    }
    const total = Number(answer.headers.get("Content-Length")) || 0;
    if (!answer.body || typeof answer.body.getReader !== "function") {
      const whole = new Uint8Array(await answer.arrayBuffer());
      step(whole, whole.length, total);
      return whole;
    }
    const reader = answer.body.getReader();
    const chunks = [];
    let loaded = 0;
    for (let part = await reader.read(); !part.done; part = await reader.read()) {
      chunks.push(part.value);
      loaded += part.value.length;
      step(part.value, loaded, total);
    }
    const whole = new Uint8Array(loaded);
    let at = 0;
    for (const chunk of chunks) {
      whole.set(chunk, at);
      at += chunk.length;
    }
    return whole;
  }

  // Passages seen so far: in a JSON export each has one "text" member (a link has none); in
  // the compact form each is a header line whose lengths say where the next one starts.
  const TextKey = [34, 116, 101, 120, 116, 34];
  let keyMatched = 0;
  let counting = null; // "json", "compact", or "stopped" when a compact header was not one
  const compact = { line: [], skip: 0, links: 0, inHeader: true };
  const CompactMagic = "orvanel-story-data 1\n";
  function countCompact(chunk) {
    for (let i = 0; i < chunk.length;) {
      if (compact.skip > 0) {
        const step = Math.min(compact.skip, chunk.length - i);
        compact.skip -= step;
        i += step;
        continue;
      }
      const byte = chunk[i++];
      if (byte !== 10) {
        compact.line.push(byte);
        if (compact.line.length > 64) {
          counting = "stopped"; // not a header line: the count stays where it is
          return;
        }
        continue;
      }
      const words = String.fromCharCode(...compact.line).split(" ");
      compact.line = [];
      if (compact.inHeader) {
        if (words[0] === "passages") {
          compact.inHeader = false;
        } else if (words.length === 2) {
          compact.skip = Number(words[1]) + 1; // a field's value and its line end
        }
      } else if (compact.links > 0) {
        compact.links--;
        compact.skip = Number(words[0]) + Number(words[1]) + 1;
      } else if (words.length === 3) {
        progress.passages++;
        compact.links = words[2] === "=" ? 0 : Number(words[2]);
        compact.skip = (words[0] === "-" ? 0 : Number(words[0])) + Number(words[1]) + 1;
      }
    }
  }
  function countPassages(chunk) {
    if (counting === null) {
      const start = String.fromCharCode(...chunk.subarray(0, CompactMagic.length));
      counting = start === CompactMagic ? "compact" : "json";
      compact.skip = counting === "compact" ? CompactMagic.length : 0;
    }
    if (counting === "compact") {
      countCompact(chunk);
    }
    if (counting !== "json") {
      return;
    }
    for (let i = 0; i < chunk.length; i++) {
      keyMatched = chunk[i] === TextKey[keyMatched] ? keyMatched + 1 : (chunk[i] === 34 ? 1 : 0);
      if (keyMatched === TextKey.length) {
        progress.passages++;
        keyMatched = 0;
      }
    }
  }

  // The story is a file of its own, fetched beside the program from the start.
  const storyBytes = window.orvanelChecksPage === true ? null :
    fetchBytes(storyFile, (chunk, loaded, total) => {
      countPassages(chunk);
      progress.story = [loaded, total];
      showProgress();
    });
  if (storyBytes !== null) {
    storyBytes.catch(() => {}); // its failure is told when the start waits for it
  }
  // The info book and the list of pictures: files beside the story, so that a published story
  // brings its own.
  const bookFiles = window.orvanelChecksPage === true ? [] :
    ["info.json", "pictures.json"].map((name) => [name, fetchBytes(name, () => {})]);
  bookFiles.forEach(([, bytes]) => bytes.catch(() => {}));

  // ---- start ----
  async function prepare() {
    // The whole faces first, then the common characters' cut of them, which the browser looks at
    // first for the characters it has: only the cut is loaded before the game starts.
    const ranges = window.orvanelFontRanges || "U+0000-10FFFF";
    const beyond = complementOf(ranges);
    for (const [file, weight] of [["DejaVuSans", "normal"], ["DejaVuSans-Bold", "bold"]]) {
      if (beyond !== "") {
        document.fonts.add(new FontFace(FontName, "url(fonts/" + file + ".ttf)",
                                        { weight, unicodeRange: beyond }));
      }
    }
    const cut = [["DejaVuSans-common", "normal"], ["DejaVuSans-Bold-common", "bold"]].map(
      ([file, weight]) => new FontFace(FontName, "url(fonts/" + file + ".ttf)",
                                       { weight, unicodeRange: ranges }));
    const loaded = cut.map((face) => face.load().then((f) => document.fonts.add(f)));
    const address = params.get("script");
    if (address !== null) {
      // Moves come from the page's own site only.
      const url = new URL(address, window.location.href);
      if (url.origin !== window.location.origin) {
        throw new Error("the script " + address + " is not on this site");
      }
      // Never through a redirect: an open redirect on this site would hand the moves to
      // another one.
      let answer;
      try {
        answer = await fetch(url, { cache: "no-store", redirect: "error" });
      } catch (e) {
        throw new Error("the script " + address + " could not be fetched (" + e.message +
                        "); a script is not fetched through a redirect");
      }
      if (!answer.ok) {
        throw new Error("the script " + address + " could not be fetched: HTTP " + answer.status);
      }
      Orvanel.script = await answer.text();
    }
    await Promise.all(loaded);
    FS.mkdirTree("/assets");
    for (const [name, bytes] of bookFiles) {
      FS.writeFile("/assets/" + name, await bytes);
    }
    if (storyBytes !== null) {
      const story = await storyBytes;
      FS.writeFile("/assets/" + storyFile, story);
      // Said before the program reads it (the page does not draw meanwhile).
      progress.reading = true;
      showProgress();
      // (A headless browser may draw no frame: then a moment's wait.)
      await new Promise((painted) => {
        requestAnimationFrame(() => setTimeout(painted, 0));
        setTimeout(painted, 50);
      });
    }
  }

  // The game's data folder (installation id, the rating dialog's answer, the remote values in
  // force) lives in the browser's IndexedDB: read before the game starts, written back a moment
  // after the game writes and when the page is hidden or closed.
  const DataFolder = "/data";
  let dataMounted = false;
  let dataSaving = false;
  function saveData() {
    if (!dataMounted || dataSaving) {
      return;
    }
    dataSaving = true;
    FS.syncfs(false, (e) => {
      dataSaving = false;
      if (e) {
        console.error("Orvanel: the data folder could not be kept (" + e + ")");
      }
    });
  }
  function mountData() {
    // Scripted play and the tests start from a new folder each time, as the desktop's do with a
    // new --data folder (and a headless browser's virtual clock does not wait for IndexedDB).
    const test = params.has("script") || params.has("report") || params.has("timer") ||
                 window.orvanelChecksPage === true;
    if (test || typeof IDBFS === "undefined" || !window.indexedDB) {
      return; // the folder lasts while the page is open
    }
    // The browser's database is named after the folder it is mounted on: a published story's
    // folder of its own, which the game sees as its data folder.
    if (storyId === "") {
      FS.mkdir(DataFolder);
      FS.mount(IDBFS, {}, DataFolder);
    } else {
      const own = "/stories/" + encodeURIComponent(storyId);
      FS.mkdirTree(own);
      FS.mount(IDBFS, {}, own);
      FS.symlink(own, DataFolder);
    }
    addRunDependency("orvanel-data");
    FS.syncfs(true, (e) => {
      if (e) {
        console.error("Orvanel: the data folder could not be read (" + e + ")");
      }
      dataMounted = true;
      removeRunDependency("orvanel-data");
    });
    window.setInterval(saveData, 2000);
    document.addEventListener("visibilitychange", saveData);
    window.addEventListener("pagehide", saveData);
  }

  window.Module = {
    preRun: [function () {
      try {
        mountData();
      } catch (e) {
        console.error("Orvanel: no lasting data folder (" + e.message + ")");
      }
      addRunDependency("orvanel-page");
      prepare().then(() => removeRunDependency("orvanel-page"), (e) => {
        console.error("Orvanel: " + e.message);
        cannotStart(e.message);
        Orvanel.scriptDone(2, e.message);
      });
    }],
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
  };
  if (window.orvanelChecksPage !== true && typeof WebAssembly.instantiateStreaming === "function" &&
      typeof ReadableStream === "function") {
    // The program fetched here, compiled as it comes (as the runtime would) and counted on the way.
    window.Module.instantiateWasm = (imports, receive) => {
      fetch("orvanel.wasm").then((answer) => {
        if (!answer.ok || !answer.body) {
          throw new Error("orvanel.wasm could not be fetched: HTTP " + answer.status);
        }
        const total = Number(answer.headers.get("Content-Length")) || 0;
        const reader = answer.body.getReader();
        let loaded = 0;
        const counted = new ReadableStream({
          async pull(controller) {
            const part = await reader.read();
            if (part.done) {
              controller.close();
              return;
            }
            loaded += part.value.length;
            progress.game = [loaded, total];
            showProgress();
            controller.enqueue(part.value);
          },
        });
        return WebAssembly.instantiateStreaming(
          new Response(counted, { headers: { "Content-Type": "application/wasm" } }), imports);
      }).then((made) => receive(made.instance, made.module), (e) => {
        console.error("Orvanel: the program could not be started (" + e.message + ")");
        cannotStart(e.message);
        Orvanel.scriptDone(2, e.message);
      });
      return {};
    };
  }

  window.addEventListener("DOMContentLoaded", () => {
    listen(document.getElementById("orvanel-canvas"));
  });

  // Not for scripted play and the tests, which measure the page itself.
  if ("serviceWorker" in navigator && !Orvanel.timerFrames() && window.orvanelChecksPage !== true &&
      window.location.protocol !== "file:") {
    window.addEventListener("load", () => {
      navigator.serviceWorker.register("sw.js").catch((e) =>
        console.log("Orvanel: no offline copy (" + e.message + ")"));
    });
  }
})();
