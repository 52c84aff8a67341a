#!/usr/bin/env python3
"""Synthesises the game's sound effects and its fallback music.

Deterministic: every random source is seeded, so running it again rewrites the same files.
Usage: tools/assets/sounds/synth.py [OUTPUT_DIR]   (default: res/audio beside this tool)
Writes OUTPUT_DIR/effects/<name>.wav (16-bit mono PCM) and OUTPUT_DIR/music/og.ogg, the latter
through sox, which is only needed for that one file.

Every effect is brought to the same RMS loudness, then limited below full scale. Looped effects
are built only from parts that repeat exactly over the loop: sines with a whole number of
periods, modulations with a whole number of cycles, and noise filtered circularly, so the last
sample runs into the first like any two neighbours.
"""

import math
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

RATE = 44100
TARGET_RMS_DB = -20.0
PEAK_LIMIT_DB = -1.0
TAU = 2.0 * math.pi


# ---------------------------------------------------------------- building blocks

def samples(seconds):
    return int(round(seconds * RATE))


def whole_cycles(freq, n):
    """The frequency nearest to freq that fits a whole number of periods in n samples."""
    cycles = max(1, round(freq * n / RATE))
    return cycles * RATE / n


def tone(freq, n, phase=0.0):
    step = TAU * freq / RATE
    return [math.sin(phase + step * i) for i in range(n)]


def sweep(start, end, n, curve=1.0):
    """A sine whose frequency glides from start to end (curve > 1 lingers near start)."""
    out, phase = [], 0.0
    for i in range(n):
        f = start + (end - start) * (i / max(1, n - 1)) ** curve
        phase += TAU * f / RATE
        out.append(math.sin(phase))
    return out


def noise(rng, n):
    return [rng.uniform(-1.0, 1.0) for _ in range(n)]


def lowpass(x, cutoff, circular=False, poles=1):
    """Cascaded one-pole low-pass. Circular: each stage runs twice over the sound so its state
    at the start is the one it has at the end, which makes a loop's noise seamless."""
    a = math.exp(-TAU * cutoff / RATE)
    for _ in range(poles):
        y, out = 0.0, []
        for _ in range(2 if circular else 1):
            out = []
            for v in x:
                y = (1.0 - a) * v + a * y
                out.append(y)
        x = out
    return x


def highpass(x, cutoff, circular=False, poles=1):
    for _ in range(poles):
        low = lowpass(x, cutoff, circular)
        x = [a - b for a, b in zip(x, low)]
    return x


def bandpass(x, low_cut, high_cut, circular=False):
    return highpass(lowpass(x, high_cut, circular, 2), low_cut, circular, 2)


def mix(*parts):
    n = max(len(p) for _, p in parts)
    out = [0.0] * n
    for gain, p in parts:
        for i, v in enumerate(p):
            out[i] += gain * v
    return out


def shape(x, envelope):
    return [a * b for a, b in zip(x, envelope)]


def decay(n, seconds, attack=0.002):
    """Quick linear attack, then an exponential fall with the given time constant."""
    rise = max(1, samples(attack))
    return [min(1.0, i / rise) * math.exp(-max(0, i - rise) / (seconds * RATE)) for i in range(n)]


def fade_out(x, seconds):
    """Brings the tail smoothly to silence so one-shot sounds end without a click."""
    m = min(len(x), samples(seconds))
    out = list(x)
    for k in range(m):
        out[len(x) - m + k] *= 0.5 * (1.0 + math.cos(math.pi * k / m))
    return out


def saw(freq, n, harmonics):
    """A band-limited sawtooth from its first harmonics."""
    out = [0.0] * n
    for h in range(1, harmonics + 1):
        for i, v in enumerate(tone(freq * h, n)):
            out[i] += v / h
    return out


def lfo(cycles, n, depth, phase=0.0):
    """1 + depth * sin, with a whole number of cycles over n samples."""
    return [1.0 + depth * math.sin(phase + TAU * cycles * i / n) for i in range(n)]


# ---------------------------------------------------------------- the effects

def big_kaboom(rng):
    n = samples(2.6)
    rumble = lowpass(noise(rng, n), 180.0, poles=3)
    crack = highpass(noise(rng, n), 900.0)
    boom = sweep(90.0, 28.0, n, 0.5)
    body = mix((3.0, shape(rumble, decay(n, 0.9, 0.01))),
               (0.5, shape(crack, decay(n, 0.08))),
               (0.9, shape(boom, decay(n, 0.6, 0.005))))
    return fade_out(body, 0.3)


def explosion(rng):
    n = samples(1.1)
    debris = bandpass(noise(rng, n), 250.0, 2500.0)
    thump = sweep(160.0, 60.0, n, 0.6)
    body = mix((1.0, shape(debris, decay(n, 0.22, 0.003))),
               (0.5, shape(thump, decay(n, 0.12))))
    return fade_out(body, 0.15)


def air_release(rng):
    n = samples(0.9)
    hiss = highpass(noise(rng, n), 2500.0)
    env = [min(1.0, i / samples(0.04)) * (1.0 - i / n) ** 1.5 for i in range(n)]
    # The valve closing narrows the hiss: a slow wobble of its brightness.
    wobble = lfo(5, n, 0.3)
    return fade_out(shape(shape(hiss, env), wobble), 0.05)


def button(rng):
    n = samples(0.07)
    click = shape(tone(2200.0, n), decay(n, 0.008, 0.0005))
    tick = shape(highpass(noise(rng, n), 4000.0), decay(n, 0.002, 0.0002))
    body = mix((1.0, tick), (0.8, click), (0.4, shape(tone(3300.0, n), decay(n, 0.005, 0.0005))))
    return fade_out(body, 0.01)


def deliver(rng):
    n = samples(0.7)
    out = [0.0] * n
    for start, freq in ((0, 660.0), (samples(0.12), 990.0)):
        m = n - start
        bell = mix((1.0, tone(freq, m)), (0.35, tone(freq * 2.76, m)), (0.2, tone(freq * 5.4, m)))
        for i, v in enumerate(shape(bell, decay(m, 0.18, 0.004))):
            out[start + i] += v
    return fade_out(out, 0.05)


def delivery_good(rng):
    n = samples(1.1)
    out = [0.0] * n
    notes = (523.25, 659.25, 783.99, 1046.5)
    for k, freq in enumerate(notes):
        start = samples(0.09 * k)
        m = n - start
        env = decay(m, 0.35, 0.006)
        voice = mix((1.0, tone(freq, m)), (0.5, tone(freq * 2.0, m)), (0.25, tone(freq * 3.0, m)))
        for i, v in enumerate(shape(voice, env)):
            out[start + i] += v
    return fade_out(out, 0.1)


def sonar(rng):
    n = samples(1.4)
    ping = shape(tone(1150.0, n), decay(n, 0.22, 0.004))
    shimmer = shape(tone(1150.0 * 2.01, n), decay(n, 0.08, 0.004))
    echo_at = samples(0.45)
    echo = [0.0] * echo_at + [0.35 * v for v in lowpass(ping, 1800.0)[:n - echo_at]]
    return fade_out(mix((1.0, ping), (0.3, shimmer), (1.0, echo)), 0.1)


def start_game(rng):
    n = samples(0.9)
    rise = sweep(220.0, 880.0, n, 1.8)
    fifth = sweep(330.0, 1320.0, n, 1.8)
    env = [min(1.0, i / samples(0.05)) * (1.0 if i < n * 0.7 else (n - i) / (n * 0.3))
           for i in range(n)]
    sparkle = shape(highpass(noise(rng, n), 5000.0), [i / n for i in range(n)])
    return fade_out(mix((1.0, shape(rise, env)), (0.6, shape(fifth, env)), (0.15, sparkle)), 0.05)


def tank_shot(rng):
    n = samples(0.55)
    blast = shape(bandpass(noise(rng, n), 400.0, 5000.0), decay(n, 0.05, 0.001))
    thump = shape(sweep(150.0, 45.0, n, 0.4), decay(n, 0.14, 0.002))
    tail = shape(lowpass(noise(rng, n), 600.0), decay(n, 0.2, 0.02))
    return fade_out(mix((1.0, blast), (0.9, thump), (1.5, tail)), 0.1)


# Looped effects: every part repeats exactly over n samples.

def ship_move(rng):
    n = samples(2.0)
    base = whole_cycles(55.0, n)
    engine = saw(base, n, 12)
    rumble = lowpass(noise(rng, n), 300.0, True, 3)
    throb = lfo(round(6 * n / RATE), n, 0.25)
    return mix((0.6, shape(engine, throb)), (2.5, rumble))


def turret_turn(rng):
    n = samples(1.0)
    whine = whole_cycles(520.0, n)
    # The servo's pitch wobbles a whole number of times per loop; the summed phase is then
    # nudged so that it closes on a whole number of turns.
    phases, phase = [], 0.0
    for i in range(n):
        phase += TAU * whine * (1.0 + 0.04 * math.sin(TAU * 8 * i / n)) / RATE
        phases.append(phase)
    drift = phase - TAU * round(phase / TAU)
    motor = [math.sin(p) + 0.4 * math.sin(2 * p) + 0.2 * math.sin(3 * p)
             for p in (q - drift * (i + 1) / n for i, q in enumerate(phases))]
    gears = bandpass(noise(rng, n), 1500.0, 4000.0, True)
    return mix((1.0, motor), (0.5, shape(gears, lfo(16, n, 0.6))))


def command_room(rng):
    n = samples(4.0)
    hum = mix(*((g, tone(whole_cycles(f, n), n)) for g, f in ((1.0, 60.0), (0.5, 120.0),
                                                                 (0.25, 180.0), (0.3, 60.5))))
    air = lowpass(highpass(noise(rng, n), 150.0, True, 2), 700.0, True, 3)
    blips = [0.0] * n
    for start in (samples(0.7), samples(2.3), samples(3.1)):
        m = samples(0.12)
        for i, v in enumerate(shape(tone(1760.0, m), decay(m, 0.03, 0.003))):
            blips[start + i] += v * (1.0 - i / m)
    return mix((0.5, shape(hum, lfo(1, n, 0.2))), (1.2, air), (0.12, blips))


def turret_room(rng):
    n = samples(3.0)
    machine = saw(whole_cycles(100.0, n), n, 6)
    pulse = lfo(6, n, 0.5)
    clank = [0.0] * n
    metal = bandpass(noise(rng, n), 800.0, 3000.0, True)
    for k in range(3):
        start = samples(0.2 + k * 1.0)
        m = samples(0.15)
        for i in range(m):
            attack = min(1.0, i / samples(0.003))
            clank[start + i] += metal[start + i] * attack * math.exp(-i / (0.03 * RATE)) * (1.0 - i / m)
    room = lowpass(noise(rng, n), 350.0, True, 3)
    return mix((0.35, shape(machine, pulse)), (1.2, clank), (1.5, room))


def space_boss(rng):
    n = samples(4.0)
    voices = []
    for f, detune in ((41.0, 0.0), (41.0, 0.35), (61.5, -0.25)):
        voices.append((0.5, saw(whole_cycles(f, n) + round(detune * n / RATE) * RATE / n, n, 16)))
    drone = mix(*voices)
    # A slow swell of brightness: the drone through a low-pass that opens and closes per loop.
    bright = lowpass(drone, 400.0, True)
    dark = lowpass(drone, 90.0, True)
    sweep_env = [0.5 - 0.5 * math.cos(TAU * i / n) for i in range(n)]
    body = [d + s * (b - d) for d, b, s in zip(dark, bright, sweep_env)]
    choir = shape(tone(whole_cycles(246.0, n), n), lfo(2, n, 0.8, -math.pi / 2))
    return mix((1.0, body), (0.08, choir))


EFFECTS = {
    "BigKaboom": big_kaboom,
    "explosion": explosion,
    "airRelease": air_release,
    "button": button,
    "deliver": deliver,
    "deliveryGood": delivery_good,
    "sonar": sonar,
    "startGame": start_game,
    "tankShot": tank_shot,
    # Looped by the game.
    "shipMove": ship_move,
    "turretTurn": turret_turn,
    "commandRoom": command_room,
    "turretRoom": turret_room,
    "tolvane space boss": space_boss,
}


# ---------------------------------------------------------------- the music

def music(rng):
    """Eight bars of a slow minor arpeggio over a bass drone, looping cleanly."""
    beat = samples(0.25)
    n = beat * 32
    out = [0.0] * n
    chords = ((220.0, 261.63, 329.63), (174.61, 220.0, 261.63),
              (196.0, 246.94, 293.66), (164.81, 207.65, 246.94))
    for bar, chord in enumerate(chords):
        for step in range(8):
            freq = chord[step % 3] * (2.0 if step >= 4 else 1.0)
            start = (bar * 8 + step) * beat
            m = beat * 2 if start + beat * 2 <= n else n - start
            note = mix((1.0, tone(freq, m)), (0.3, tone(freq * 2, m)))
            for i, v in enumerate(shape(note, decay(m, 0.18, 0.005))):
                out[start + i] += v * (1.0 - i / m)
        bass_len = beat * 8
        bass = shape(tone(chord[0] / 2, bass_len), [min(1.0, i / 2000) * min(1.0, (bass_len - i) / 2000)
                                                     for i in range(bass_len)])
        for i, v in enumerate(bass):
            out[bar * 8 * beat + i] += 0.6 * v
    return out


# ---------------------------------------------------------------- output

def rms_db(x):
    return 10.0 * math.log10(sum(v * v for v in x) / len(x))


def level(x, target_db):
    """Brings x to the target RMS, then keeps its peak under the limit with a soft knee."""
    gain = 10.0 ** ((target_db - rms_db(x)) / 20.0)
    x = [v * gain for v in x]
    limit = 10.0 ** (PEAK_LIMIT_DB / 20.0)
    knee = 0.6 * limit
    out = []
    for v in x:
        a = abs(v)
        if a > knee:
            a = knee + (limit - knee) * math.tanh((a - knee) / (limit - knee))
        out.append(math.copysign(a, v))
    return out


def write_wav(path, x):
    frames = b"".join(struct.pack("<h", max(-32767, min(32767, int(round(v * 32767))))) for v in x)
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(frames)


def main():
    root = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "res", "audio")
    effects_dir = os.path.join(root, "effects")
    music_dir = os.path.join(root, "music")
    os.makedirs(effects_dir, exist_ok=True)
    os.makedirs(music_dir, exist_ok=True)
    for seed, (name, make) in enumerate(sorted(EFFECTS.items())):
        write_wav(os.path.join(effects_dir, name + ".wav"), level(make(random.Random(seed)), TARGET_RMS_DB))
    if shutil.which("sox") is None:
        sys.exit("synth.py: sox is needed to encode res/audio/music/og.ogg")
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "og.wav")
        write_wav(wav, level(music(random.Random(100)), TARGET_RMS_DB))
        subprocess.run(["sox", "-R", wav, "-C", "3", os.path.join(music_dir, "og.ogg")], check=True)


if __name__ == "__main__":
    main()
