"""Generated music loops and sound effects, encoded to MP3 or Ogg Vorbis by ffmpeg.

Everything is synthesised from a few simple voices (bell, pluck, pad, bass, lead, drums) at
44.1 kHz, mono. Music is rendered as a loop: the tails of the last notes wrap around to the
start, so the track repeats without a seam. The same recipe always gives the same samples, and
ffmpeg runs with bit-exact settings, so the files are the same on every build.
"""

import os
import random
import subprocess

import numpy as np

RATE = 44100
NOTE_NAMES = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}
MAJOR = (0, 2, 4, 5, 7, 9, 11)
MINOR = (0, 2, 3, 5, 7, 8, 10)


def midi(name):
    """"A4" -> 69; a "#" or "b" after the letter raises or lowers it."""
    pitch = NOTE_NAMES[name[0]]
    rest = name[1:]
    if rest and rest[0] in "#b":
        pitch += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    return 12 * (int(rest) + 1) + pitch


def hertz(note):
    return 440.0 * 2 ** ((note - 69) / 12)


def _time(seconds):
    return np.arange(int(seconds * RATE)) / RATE


def _envelope(t, attack, decay_rate, release=0.02):
    env = np.minimum(1.0, t / max(attack, 1e-4)) * np.exp(-decay_rate * t)
    tail = np.clip((t[-1] - t) / release, 0, 1) if len(t) else t
    return env * tail


# ---- Voices: (frequency, seconds) -> samples in -1..1 ------------------------------------------

def bell(freq, seconds):
    t = _time(seconds + 1.2)
    partials = ((1, 1.0), (2.01, 0.45), (3.0, 0.2), (4.2, 0.12))
    wave = sum(a * np.sin(2 * np.pi * freq * k * t) for k, a in partials)
    return 0.45 * wave * _envelope(t, 0.004, 2.6)


def pluck(freq, seconds):
    t = _time(seconds + 0.4)
    wave = sum(np.sin(2 * np.pi * freq * k * t) / k ** 1.3 for k in range(1, 7))
    return 0.38 * wave * _envelope(t, 0.003, 7.0)


def pad(freq, seconds):
    t = _time(seconds + 0.3)
    wave = np.zeros_like(t)
    for detune in (-0.004, 0.0, 0.004):
        wave += sum(np.sin(2 * np.pi * freq * (1 + detune) * k * t) / k ** 1.8
                    for k in range(1, 6))
    attack = np.minimum(1.0, t / 0.35)
    release = np.clip((seconds + 0.3 - t) / 0.3, 0, 1)
    return 0.12 * wave * attack * release


def bass(freq, seconds):
    t = _time(seconds)
    wave = np.sin(2 * np.pi * freq * t) + 0.35 * np.sin(4 * np.pi * freq * t)
    return 0.5 * wave * _envelope(t, 0.008, 1.2, 0.05)


def lead(freq, seconds):
    t = _time(seconds)
    vibrato = 1 + 0.004 * np.sin(2 * np.pi * 5.5 * t)
    wave = sum(np.sin(2 * np.pi * freq * k * vibrato * t) / k for k in (1, 3, 5, 7))
    return 0.22 * wave * _envelope(t, 0.01, 0.8, 0.04)


def _noise(seconds, seed):
    return np.random.default_rng(seed).uniform(-1, 1, int(seconds * RATE))


def kick(seconds=0.35):
    t = _time(seconds)
    phase = 2 * np.pi * np.cumsum(45 + 90 * np.exp(-t * 30)) / RATE
    return 0.8 * np.sin(phase) * np.exp(-t * 9)


def snare(seconds=0.22):
    t = _time(seconds)
    return (0.35 * _noise(seconds, 5) + 0.3 * np.sin(2 * np.pi * 190 * t)) * np.exp(-t * 18)


def hat(seconds=0.06):
    n = _noise(seconds, 9)
    bright = np.diff(n, prepend=0.0)
    return 0.18 * bright * np.exp(-_time(seconds) * 60)


def tick(seconds=0.08):
    t = _time(seconds)
    return 0.25 * np.sin(2 * np.pi * 1900 * t) * np.exp(-t * 70)


# ---- Music -------------------------------------------------------------------------------------

class Track:
    """A loop of a given length; notes added past its end wrap around to its start."""

    def __init__(self, seconds):
        self.samples = np.zeros(int(round(seconds * RATE)))

    def add(self, at_seconds, wave, gain=1.0):
        start = int(round(at_seconds * RATE)) % len(self.samples)
        remaining = wave * gain
        while len(remaining):
            room = len(self.samples) - start
            chunk = remaining[:room]
            self.samples[start:start + len(chunk)] += chunk
            remaining = remaining[room:]
            start = 0


def _scale(key):
    minor = key.endswith("m")
    tonic = midi(key.rstrip("m") + "4")
    if tonic > midi("F#4"):
        tonic -= 12
    return tonic, (MINOR if minor else MAJOR)


def _degree(tonic, scale, degree):
    """The pitch of a scale degree (1 = tonic; 8 = the octave above, 0 = the seventh below)."""
    octave, index = divmod(degree - 1, 7)
    return tonic + 12 * octave + scale[index]


def _chord(tonic, scale, degree):
    return [_degree(tonic, scale, degree + step) for step in (0, 2, 4)]


def _voice_pad(track, chord, start, bar, beat, rng):
    for note in chord:
        track.add(start, pad(hertz(note), bar))


def _voice_arpeggio(track, chord, start, bar, beat, rng):
    pattern = chord + [chord[0] + 12, chord[2], chord[1], chord[0] + 12, chord[2]]
    for i in range(8):
        track.add(start + i * beat / 2, pluck(hertz(pattern[i % len(pattern)] + 12), beat / 2),
                  0.8)


def _voice_bass(track, chord, start, bar, beat, rng):
    root = chord[0] - 24
    for i, note in enumerate((root, root, root + 7, root)):
        track.add(start + i * beat, bass(hertz(note), beat * 0.9), 0.9)


def _melody(track, chord, start, bar, beat, rng, voice, steps, octave):
    tones = chord + [chord[0] + 12]
    position = 0.0
    while position < 4 - 1e-6:
        length = rng.choice(steps)
        if rng.random() < 0.85:
            note = rng.choice(tones) + octave
            track.add(start + position * beat, voice(hertz(note), length * beat * 0.95), 0.9)
        position += length


def _voice_bell(track, chord, start, bar, beat, rng):
    _melody(track, chord, start, bar, beat, rng, bell, (1, 1, 2), 12)


def _voice_lead(track, chord, start, bar, beat, rng):
    _melody(track, chord, start, bar, beat, rng, lead, (0.5, 0.5, 1), 12)


def _voice_drums(track, chord, start, bar, beat, rng):
    for i in range(4):
        track.add(start + i * beat, kick() if i % 2 == 0 else snare())
    for i in range(8):
        track.add(start + i * beat / 2, hat())


def _voice_tick(track, chord, start, bar, beat, rng):
    for i in range(4):
        track.add(start + i * beat, tick(), 0.8 if i else 1.0)


VOICES = {
    "pad": _voice_pad, "arpeggio": _voice_arpeggio, "bass": _voice_bass, "bell": _voice_bell,
    "lead": _voice_lead, "drums": _voice_drums, "tick": _voice_tick,
}


def music(recipe):
    """A loop of the recipe's chord progression, one bar of four beats per chord."""
    beat = 60.0 / recipe["tempo"]
    bar = 4 * beat
    per_chord = recipe.get("bars_per_chord", 1)
    progression = recipe["progression"]
    tonic, scale = _scale(recipe["key"])
    track = Track(len(progression) * per_chord * bar)
    for voice in recipe["voices"]:
        rng = random.Random(f"{recipe['seed']}:{voice}")
        for i, degree in enumerate(progression):
            for repeat in range(per_chord):
                start = (i * per_chord + repeat) * bar
                VOICES[voice](track, _chord(tonic, scale, degree), start, bar, beat, rng)
    return track.samples


# ---- Sound effects ------------------------------------------------------------------------------

def _sequence(notes, step, voice):
    waves = [voice(hertz(midi(n)), step) for n in notes]
    total = int(step * RATE) * (len(notes) - 1) + max(len(w) for w in waves)
    out = np.zeros(total)
    for i, wave in enumerate(waves):
        start = int(step * RATE) * i
        out[start:start + len(wave)] += wave
    return out


def _blip(freq, seconds):
    t = _time(seconds)
    return 0.6 * np.sin(2 * np.pi * freq * t) * _envelope(t, 0.002, 30.0, 0.01)


def _sweep(start_hz, end_hz, seconds, decay):
    t = _time(seconds)
    freq = start_hz * (end_hz / start_hz) ** (t / seconds)
    return np.sin(2 * np.pi * np.cumsum(freq) / RATE) * np.exp(-t * decay)


def _squish():
    t = _time(0.6)
    wobble = 160 + 90 * np.sin(2 * np.pi * 9 * t) * np.exp(-t * 3) - 80 * t
    tone = np.sin(2 * np.pi * np.cumsum(wobble) / RATE)
    mud = np.convolve(_noise(0.6, 3), np.ones(40) / 40, mode="same")
    return (0.6 * tone + 1.2 * mud) * _envelope(t, 0.01, 4.0, 0.05)


def _chirp():
    out = np.zeros(int(1.6 * RATE))
    rng = random.Random(5)
    at = 0.05
    for _ in range(7):
        chirp = 0.35 * _sweep(rng.uniform(2800, 3600), rng.uniform(4200, 5200), 0.07, 20)
        start = int(at * RATE)
        out[start:start + len(chirp)] += chirp
        at += rng.choice((0.09, 0.12, 0.3))
    return out


def _knock():
    out = np.zeros(int(0.7 * RATE))
    for at in (0.0, 0.22):
        t = _time(0.18)
        thump = (np.sin(2 * np.pi * 120 * t) + 0.4 * _noise(0.18, 2)) * np.exp(-t * 28)
        start = int(at * RATE)
        out[start:start + len(thump)] += 0.7 * thump
    return out


def _steps():
    out = np.zeros(int(1.3 * RATE))
    for i in range(5):
        t = _time(0.1)
        step = (0.5 * _noise(0.1, 10 + i) + np.sin(2 * np.pi * 90 * t)) * np.exp(-t * 40)
        start = int(i * 0.24 * RATE)
        out[start:start + len(step)] += 0.5 * step
    return out


def _swish():
    t = _time(0.5)
    air = np.convolve(_noise(0.5, 12), np.ones(6) / 6, mode="same")
    return 0.9 * air * np.sin(np.pi * t / 0.5) ** 2


def _shot():
    return 0.55 * _sweep(1900, 260, 0.25, 9) + 0.15 * _noise(0.25, 4) * np.exp(-_time(0.25) * 25)


def _alarm():
    out = np.zeros(int(2.0 * RATE))
    for i in range(8):
        t = _time(0.2)
        freq = 880 if i % 2 == 0 else 660
        beep = 0.3 * np.sign(np.sin(2 * np.pi * freq * t)) * _envelope(t, 0.005, 1.0, 0.02)
        start = int(i * 0.25 * RATE)
        out[start:start + len(beep)] += beep
    return out


def _splat():
    t = _time(0.45)
    burst = _noise(0.45, 21) * np.exp(-t * 14)
    thump = np.sin(2 * np.pi * 70 * t) * np.exp(-t * 10)
    return 0.6 * burst + 0.6 * thump


EFFECTS = {
    "chime": lambda s: _sequence(s["notes"], s["step"], bell),
    "blip": lambda s: _sequence(s["notes"], s["step"], _blip),
    "squish": lambda s: _squish(), "chirp": lambda s: _chirp(), "knock": lambda s: _knock(),
    "steps": lambda s: _steps(), "swish": lambda s: _swish(), "shot": lambda s: _shot(),
    "alarm": lambda s: _alarm(), "splat": lambda s: _splat(),
}


def effect(spec):
    return EFFECTS[spec["recipe"]](spec)


# ---- Encoding ----------------------------------------------------------------------------------

BITEXACT = ["-fflags", "+bitexact", "-flags:a", "+bitexact", "-map_metadata", "-1"]


def pcm16(samples, peak=0.85):
    """Samples scaled so the loudest reaches peak, with short fades against clicks, as s16le."""
    samples = np.asarray(samples, dtype=np.float64)
    loudest = np.max(np.abs(samples)) or 1.0
    return (np.clip(samples / loudest * peak, -1, 1) * 32767).astype("<i2").tobytes()


def audio_codec_args(path):
    if path.endswith(".mp3"):
        return ["-c:a", "libmp3lame", "-b:a", "128k", "-id3v2_version", "0", "-write_xing", "0"]
    if path.endswith(".ogg"):
        return ["-c:a", "libvorbis", "-q:a", "4"]
    raise ValueError(f"{path}: sounds are .mp3 or .ogg")


def encode(samples, target, loop=False):
    """Writes samples to target, MP3 or Ogg by its extension."""
    os.makedirs(os.path.dirname(target), exist_ok=True)
    if not loop:
        fade = min(len(samples) // 4, int(0.01 * RATE))
        samples = np.array(samples)
        samples[:fade] *= np.linspace(0, 1, fade)
        samples[-fade:] *= np.linspace(1, 0, fade)
    command = ["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "s16le", "-ar", str(RATE),
               "-ac", "1", "-i", "-"] + BITEXACT + audio_codec_args(target) + [target]
    subprocess.run(command, input=pcm16(samples), check=True)


def render_music(recipe, out_dir):
    target = os.path.join(out_dir, recipe["path"])
    encode(music(recipe), target, loop=True)
    return target


def render_effect(spec, out_dir):
    target = os.path.join(out_dir, spec["path"])
    encode(effect(spec), target)
    return target
