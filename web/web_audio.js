// Music and sounds of the game in the page (src/platform/web/web_audio.cpp calls these).
// Browsers let an AudioContext run only after a gesture: it is made on the first tap, click or
// key, and the music asked for before then starts at that moment. Music streams from an audio
// element through a gain node per loop (two while one fades into the next); short sounds are
// fetched and decoded once.
var OrvanelAudio = (function () {
  "use strict";
  let context = null;
  let musicBus = null;
  let soundsBus = null;
  let musicVolume = 1;
  let soundsVolume = 1;
  let paused = false;
  let wanted = null; // the music asked for before the context ran: [name, fade, once]
  let loops = []; // {name, element, gain}, the newest last
  const decoded = new Map(); // sound name -> Promise of an AudioBuffer (null when it failed)

  function address(folder, name) {
    return folder + "/" + encodeURIComponent(name) + ".ogg";
  }

  function start() {
    if (context === null) {
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) {
        console.log("No sound device (this browser has no WebAudio): the game plays silent.");
        context = false;
        return;
      }
      context = new Context();
      musicBus = context.createGain();
      soundsBus = context.createGain();
      musicBus.connect(context.destination);
      soundsBus.connect(context.destination);
      volumes(musicVolume, soundsVolume);
      if (wanted !== null) {
        const asked = wanted;
        wanted = null;
        music(asked[0], asked[1], asked[2]);
      }
    }
    // A gesture also lets a loop start that the browser refused to play before one.
    if (context && !paused) {
      if (context.state === "suspended") {
        context.resume();
      }
      for (const loop of loops) {
        if (loop.element.paused) {
          loop.element.play().catch(() => {});
        }
      }
    }
  }
  for (const gesture of ["pointerup", "touchend", "click", "keydown"]) {
    window.addEventListener(gesture, start, true);
  }

  function fadeTo(gain, value, seconds) {
    const now = context.currentTime;
    gain.gain.cancelScheduledValues(now);
    gain.gain.setValueAtTime(gain.gain.value, now);
    gain.gain.linearRampToValueAtTime(value, now + Math.max(seconds, 0.01));
  }

  // `once` and `hold` below come from C++ as 0 or 1.
  function music(name, fade, once) {
    if (!context) {
      wanted = [name, fade, once];
      return;
    }
    for (const loop of loops) {
      fadeTo(loop.gain, 0, fade);
      const element = loop.element;
      setTimeout(() => {
        element.pause();
        element.removeAttribute("src"); // lets the stream go
        element.load();
      }, (Math.max(fade, 0.01) + 0.2) * 1000);
    }
    loops = [];
    if (name === "") {
      return;
    }
    const element = new Audio(address("music", name));
    element.loop = !once;
    const gain = context.createGain();
    gain.gain.value = fade > 0 ? 0 : 1;
    context.createMediaElementSource(element).connect(gain);
    gain.connect(musicBus);
    fadeTo(gain, 1, fade);
    loops.push({name, element, gain});
    if (!paused) {
      element.play().catch(() => {});
    }
  }

  function sound(name) {
    if (!context || paused) {
      return;
    }
    if (!decoded.has(name)) {
      decoded.set(name, fetch(address("sounds", name))
        .then((response) => (response.ok ? response.arrayBuffer() : Promise.reject(response.status)))
        .then((bytes) => context.decodeAudioData(bytes))
        .catch(() => null));
    }
    decoded.get(name).then((buffer) => {
      if (buffer !== null && !paused) {
        const source = context.createBufferSource();
        source.buffer = buffer;
        source.connect(soundsBus);
        source.start();
      }
    });
  }

  function pause(hold) {
    paused = Boolean(hold);
    if (!context) {
      return;
    }
    for (const loop of loops) {
      if (hold) {
        loop.element.pause();
      } else {
        loop.element.play().catch(() => {});
      }
    }
    if (hold) {
      context.suspend();
    } else {
      context.resume();
    }
  }

  function volumes(musicGain, soundsGain) {
    musicVolume = musicGain;
    soundsVolume = soundsGain;
    if (context) {
      musicBus.gain.value = musicGain;
      soundsBus.gain.value = soundsGain;
    }
  }

  // For tests and the console: the context's state and the loop playing.
  window.orvanelAudio = () => {
    const newest = loops.length > 0 ? loops[loops.length - 1] : null;
    return {
      state: context ? context.state : "not started",
      music: newest ? newest.name : (wanted ? wanted[0] : null),
      playing: newest !== null && !newest.element.paused,
    };
  };

  return {music, sound, pause, volumes};
})();
