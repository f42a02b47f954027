#!/usr/bin/python3
"""Writes the game's music and sounds into assets/music/ and assets/sounds/ from the notes below.

    /usr/bin/python3 tools/audio/generate.py [--out DIR] [NAME ...]

Each piece is written here as chords and patterns, turned into a MIDI file by the small writer
below, rendered by fluidsynth with the General MIDI soundfont of fluid-soundfont-gm and encoded
to OGG Vorbis by oggenc (Debian: apt-get install fluidsynth fluid-soundfont-gm vorbis-tools).
Only regenerating the audio needs them; building the game does not.

A loop is rendered three times over and the middle pass is kept, so the reverb of its end rings
on into its start and the loop has no seam. Without names it writes everything; with names only
those (a background key, "default", "ending", or a sound's name).
"""
import argparse
import array
import os
import struct
import subprocess
import sys
import tempfile
import wave

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
RATE = 44100
TICKS = 480  # per beat

NOTE_NAMES = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}
CHORDS = {"": (0, 4, 7), "m": (0, 3, 7), "7": (0, 4, 7, 10), "maj7": (0, 4, 7, 11),
          "m7": (0, 3, 7, 10), "sus": (0, 5, 7)}

# General MIDI programs used below.
PIANO, EPIANO, CELESTA, GLOCKEN, VIBES, MARIMBA, BELLS = 0, 4, 8, 9, 11, 12, 14
ORGAN, NYLON, JAZZ_GUITAR, CLEAN_GUITAR = 16, 24, 26, 27
BASS, FINGER_BASS, SYNTH_BASS = 32, 33, 38
STRINGS, SLOW_STRINGS, CHOIR, HARP = 48, 49, 52, 46
BRASS, FLUTE, WARM_PAD, NEW_AGE_PAD, WOODBLOCK = 61, 73, 89, 88, 115


def parse_chord(name):
    """'F#m7' -> (root pitch class, intervals)."""
    root = NOTE_NAMES[name[0]]
    rest = name[1:]
    if rest.startswith("#"):
        root, rest = root + 1, rest[1:]
    elif rest.startswith("b"):
        root, rest = root - 1, rest[1:]
    return root % 12, CHORDS[rest]


def note(name):
    """'C5' -> 72, 'F#3' -> 54."""
    pitch = NOTE_NAMES[name[0]]
    rest = name[1:]
    if rest.startswith("#"):
        pitch, rest = pitch + 1, rest[1:]
    elif rest.startswith("b"):
        pitch, rest = pitch - 1, rest[1:]
    return pitch + 12 * (int(rest) + 1)


class Song:
    """Notes on a beat grid, written out as a format-0 MIDI file."""

    def __init__(self, tempo):
        self.tempo = tempo
        self.events = []  # (tick, order, bytes)
        self.programs = {}

    def program(self, channel, program):
        self.events.append((0, 0, bytes([0xC0 | channel, program])))

    def add(self, channel, pitch, beat, beats, velocity):
        start = round(beat * TICKS)
        end = start + max(1, round(beats * TICKS) - 8)
        self.events.append((start, 2, bytes([0x90 | channel, pitch, velocity])))
        self.events.append((end, 1, bytes([0x80 | channel, pitch, 0])))

    def write(self, path):
        def varlen(value):
            out = [value & 0x7F]
            value >>= 7
            while value:
                out.insert(0, 0x80 | (value & 0x7F))
                value >>= 7
            return bytes(out)

        track = bytearray()
        micros = round(60_000_000 / self.tempo)
        track += b"\x00\xff\x51\x03" + micros.to_bytes(3, "big")
        last = 0
        for tick, _, data in sorted(self.events, key=lambda e: (e[0], e[1])):
            track += varlen(tick - last) + data
            last = tick
        track += b"\x00\xff\x2f\x00"
        with open(path, "wb") as f:
            f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, TICKS))
            f.write(b"MTrk" + struct.pack(">I", len(track)) + track)


# One loop per background of the demo story. chords: one a bar; pad, lead, bass: GM programs;
# style: how the lead plays the chord; drums: a light beat or none.
LOOPS = {
    "start_apartment": dict(tempo=80, chords="C Am F G C Am Dm G", pad=EPIANO, lead=PIANO,
                            bass=FINGER_BASS, style="arp"),
    "city_street": dict(tempo=112, chords="G D Em C G D C D", pad=CLEAN_GUITAR, lead=MARIMBA,
                        bass=FINGER_BASS, style="bounce", drums=True),
    "info_start_office_cheap": dict(tempo=96, chords="D G A D Bm G A A", pad=NYLON,
                                    lead=NYLON, bass=BASS, style="pick"),
    "info_start_office_medium": dict(tempo=92, chords="Fmaj7 Em7 Dm7 C Fmaj7 Em7 Dm7 G",
                                     pad=EPIANO, lead=VIBES, bass=FINGER_BASS, style="arp"),
    "info_start_office_expensive": dict(tempo=88, chords="Eb Cm Ab Bb Eb Cm Ab Bb", pad=STRINGS,
                                        lead=PIANO, bass=BASS, style="arp"),
    "fund_lobby": dict(tempo=76, chords="Am7 Dm7 G7 Cmaj7 Am7 Dm7 E7 Am", pad=WARM_PAD,
                       lead=VIBES, bass=BASS, style="sparse"),
    "riverside_park": dict(tempo=100, chords="F C Dm Bb F C Bb C", pad=NYLON, lead=FLUTE,
                           bass=FINGER_BASS, style="melody"),
    "vance_lobby": dict(tempo=72, chords="Dm7 Gm7 C7 Fmaj7 Dm7 Gm7 A7 Dm", pad=SLOW_STRINGS,
                        lead=EPIANO, bass=BASS, style="sparse"),
    "vance_penthouse": dict(tempo=70, chords="Cm7 Fm7 Bb7 Ebmaj7 Cm7 Fm7 G7 Cm", pad=WARM_PAD,
                            lead=EPIANO, bass=FINGER_BASS, style="sparse"),
    "airport": dict(tempo=104, chords="A E F#m D A E D E", pad=NEW_AGE_PAD, lead=CELESTA,
                    bass=SYNTH_BASS, style="bounce", drums=True),
    "plane_cabin": dict(tempo=84, chords="Dmaj7 Bm7 Gmaj7 A Dmaj7 Bm7 Gmaj7 A", pad=NEW_AGE_PAD,
                        lead=GLOCKEN, bass=FINGER_BASS, style="sparse"),
    "summit_hall": dict(tempo=108, chords="C G Am F C G F G", pad=BRASS, lead=STRINGS, bass=BASS,
                        style="melody", drums=True),
    "summit_backstage": dict(tempo=96, chords="Em C G D Em C Am B7", pad=SLOW_STRINGS,
                             lead=PIANO, bass=FINGER_BASS, style="pulse"),
    "courtroom": dict(tempo=66, chords="Dm Bb Gm A Dm Bb Gm A7", pad=SLOW_STRINGS, lead=PIANO,
                      bass=BASS, style="pulse"),
    "launch_party": dict(tempo=120, chords="Am F C G Am F C G", pad=SYNTH_BASS, lead=EPIANO,
                         bass=SYNTH_BASS, style="bounce", drums=True),
    "empty_office": dict(tempo=64, chords="Am Em F C Dm Am E E", pad=WARM_PAD, lead=PIANO,
                         bass=BASS, style="sparse"),
    "rooftop": dict(tempo=78, chords="Bbmaj7 Am7 Gm7 Fmaj7 Bbmaj7 Am7 Gm7 C7", pad=WARM_PAD,
                    lead=JAZZ_GUITAR, bass=FINGER_BASS, style="arp"),
    # Backgrounds of a story without a loop of their own.
    "default": dict(tempo=86, chords="G Em C D G Em C D", pad=EPIANO, lead=PIANO,
                    bass=FINGER_BASS, style="arp"),
}

# Short sounds for what the player does: (program, [(note, beat, beats)], tempo, velocity).
SOUNDS = {
    "choice": (MARIMBA, [("G5", 0, 0.5), ("C6", 0.25, 0.75)], 240, 70),
    "refusal": (MARIMBA, [("E4", 0, 0.5), ("Bb3", 0.3, 0.9)], 200, 80),
    "diamond": (CELESTA, [("C6", 0, 0.5), ("E6", 0.2, 0.5), ("G6", 0.4, 0.5), ("C7", 0.6, 1.2)],
                240, 70),
    "up": (GLOCKEN, [("E6", 0, 0.4), ("A6", 0.2, 0.8)], 240, 55),
    "down": (VIBES, [("A5", 0, 0.4), ("E5", 0.25, 0.8)], 240, 60),
    "picker": (HARP, [("C5", 0, 1), ("E5", 0.12, 1), ("G5", 0.24, 1), ("C6", 0.36, 1.2)], 240, 70),
    "panel_open": (WOODBLOCK, [("E6", 0, 0.3)], 240, 60),
    "panel_close": (WOODBLOCK, [("A5", 0, 0.3)], 240, 55),
    "ending": (BELLS, [("C5", 0, 2), ("G5", 0.5, 2), ("C6", 1, 3)], 120, 60),
}


def lead_pattern(style, tones, bar):
    """(offset in tones, beat in bar, beats) for one bar of the lead."""
    if style == "arp":
        order = [0, 1, 2, 1, 0, 1, 2, 3]
        return [(order[i], i * 0.5, 0.5) for i in range(8)]
    if style == "pick":
        return [(i % 3, i * 0.5, 0.5) for i in range(8) if i not in (3, 7)]
    if style == "bounce":
        return [(0, 0.5, 0.5), (1, 1.5, 0.5), (2, 2.5, 0.5), (1, 3.5, 0.5)]
    if style == "pulse":
        return [(0, b, 0.5) for b in (0, 1, 2, 3)]
    if style == "melody":
        line = [[2, 1, 0], [1, 2, 3], [2, 0, 1], [3, 2, 1]][bar % 4]
        return [(line[0], 0, 1.5), (line[1], 1.5, 0.5), (line[2], 2, 2)]
    return [(2, 0, 2), (1, 2.5, 1.5)]  # sparse


def loop_song(plan, passes):
    song = Song(plan["tempo"])
    pad, lead, bass, drums = 0, 1, 2, 9
    song.program(pad, plan["pad"])
    song.program(lead, plan["lead"])
    song.program(bass, plan["bass"])
    chords = plan["chords"].split()
    for bar_index in range(len(chords) * passes):
        root, intervals = parse_chord(chords[bar_index % len(chords)])
        beat0 = bar_index * 4
        for interval in intervals[:4]:
            song.add(pad, 60 + root + interval, beat0, 4, 42)
        tones = [72 + root + i for i in intervals] + [84 + root]
        for offset, beat, beats in lead_pattern(plan["style"], tones, bar_index):
            song.add(lead, tones[offset % len(tones)], beat0 + beat, beats, 58)
        song.add(bass, 36 + root, beat0, 2, 70)
        song.add(bass, 36 + root + intervals[2], beat0 + 2, 2, 62)
        if plan.get("drums"):
            for b in range(8):
                song.add(drums, 42, beat0 + b * 0.5, 0.25, 34)  # closed hi-hat
            song.add(drums, 36, beat0, 0.5, 60)  # kick
            song.add(drums, 36, beat0 + 2, 0.5, 56)
            song.add(drums, 37, beat0 + 1, 0.25, 40)  # side stick
            song.add(drums, 37, beat0 + 3, 0.25, 40)
    return song, len(chords) * 4


def ending_song():
    """The closing piece on the ending card: a slow cadence that rings out."""
    song = Song(72)
    song.program(0, SLOW_STRINGS)
    song.program(1, PIANO)
    song.program(2, BASS)
    for bar, chord in enumerate(["F", "G", "Em", "Am", "F", "G", "C"]):
        root, intervals = parse_chord(chord)
        beats = 4 if bar < 6 else 6
        for interval in intervals:
            song.add(0, 60 + root + interval, bar * 4, beats, 48)
        song.add(2, 36 + root, bar * 4, beats, 64)
    melody = [("A5", 0, 2), ("G5", 2, 2), ("B5", 4, 2), ("D6", 6, 2), ("B5", 8, 3), ("G5", 11, 1),
              ("C6", 12, 4), ("A5", 16, 2), ("C6", 18, 2), ("D6", 20, 2), ("B5", 22, 2),
              ("C6", 24, 6)]
    for name, beat, beats in melody:
        song.add(1, note(name), beat, beats, 60)
    return song


def sound_song(plan):
    program, notes, tempo, velocity = plan
    song = Song(tempo)
    song.program(0, program)
    for name, beat, beats in notes:
        song.add(0, note(name), beat, beats, velocity)
    return song


def render(song, workdir):
    """Renders a song to mono 16-bit samples at RATE."""
    midi = os.path.join(workdir, "piece.mid")
    wav = os.path.join(workdir, "piece.wav")
    song.write(midi)
    subprocess.run(["fluidsynth", "-n", "-i", "-q", "-g", "0.5", "-r", str(RATE), "-F", wav,
                    SOUNDFONT, midi], check=True, stdout=subprocess.DEVNULL)
    with wave.open(wav) as w:
        frames = array.array("h", w.readframes(w.getnframes()))
        channels = w.getnchannels()
    if sys.byteorder == "big":
        frames.byteswap()
    return [sum(frames[i:i + channels]) / (channels * 32768.0)
            for i in range(0, len(frames), channels)]


def shaped(samples, peak, fade_in=0.0, fade_out=0.0):
    """Scaled so the loudest sample is `peak`, with linear fades at the ends (seconds)."""
    loudest = max((abs(s) for s in samples), default=0) or 1
    out = [s * peak / loudest for s in samples]
    for n in range(min(len(out), int(fade_in * RATE))):
        out[n] *= n / (fade_in * RATE)
    count = min(len(out), int(fade_out * RATE))
    for n in range(count):
        out[len(out) - 1 - n] *= n / count
    return out


def trailing_silence_cut(samples, floor=1e-4):
    end = len(samples)
    while end > 0 and abs(samples[end - 1]) < floor:
        end -= 1
    return samples[:end]


def encode(samples, path, workdir, quality):
    wav = os.path.join(workdir, "out.wav")
    pcm = array.array("h", (max(-32767, min(32767, round(s * 32767))) for s in samples))
    if sys.byteorder == "big":
        pcm.byteswap()
    with wave.open(wav, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm.tobytes())
    os.makedirs(os.path.dirname(path), exist_ok=True)
    # A fixed stream serial: the same notes give the same file.
    subprocess.run(["oggenc", "-Q", "-q", str(quality), "--serial", "1", "--resample", "32000",
                    "-o", path, wav], check=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(ROOT, "assets"))
    parser.add_argument("names", nargs="*")
    args = parser.parse_args()
    wanted = set(args.names)
    with tempfile.TemporaryDirectory() as workdir:
        for name, plan in LOOPS.items():
            if wanted and name not in wanted:
                continue
            song, beats = loop_song(plan, 3)
            samples = render(song, workdir)
            length = round(beats * 60 / plan["tempo"] * RATE)
            middle = samples[length:2 * length]
            encode(shaped(middle, 0.5), os.path.join(args.out, "music", name + ".ogg"), workdir, 0)
            print("music/" + name + ".ogg")
        if not wanted or "ending" in wanted:
            samples = trailing_silence_cut(render(ending_song(), workdir))
            encode(shaped(samples, 0.5, fade_out=1.0), os.path.join(args.out, "music", "ending.ogg"),
                   workdir, 0)
            print("music/ending.ogg")
        for name, plan in SOUNDS.items():
            if wanted and name not in wanted:
                continue
            samples = trailing_silence_cut(render(sound_song(plan), workdir))
            encode(shaped(samples, 0.35, fade_out=0.05), os.path.join(args.out, "sounds",
                                                                      name + ".ogg"), workdir, 2)
            print("sounds/" + name + ".ogg")


if __name__ == "__main__":
    main()
