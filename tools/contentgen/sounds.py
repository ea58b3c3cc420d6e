"""Generates the sound effects under Sounds/ (16-bit PCM mono WAV at 22050 Hz).

usage: sounds.py (--list | --out DIR) [--packed]
--packed makes the sounds that go only into the archive (the hit sounds).
"""
import sys

import numpy as np

import outfiles
from synth import (RATE, band, envelope, fade_out, lowpass, normalise, seconds, shaped_noise,
                   time_varying_filter, voice)

SOUNDS = {}


def sound(name):
    def register(fn):
        SOUNDS["Sounds/" + name] = fn
        return fn
    return register


# --- engine fallback and menus -----------------------------------------------------------------

@sound("chimes.wav")
def chimes():
    out = np.zeros(int(1.6 * RATE))
    for i, f in enumerate((784.0, 988.0, 1175.0, 1568.0)):
        start = int(i * 0.18 * RATE)
        t = seconds(1.6 - i * 0.18)
        bell = sum(a * np.sin(2 * np.pi * f * m * t) for m, a in ((1, 1.0), (2.76, 0.4), (5.4, 0.2)))
        out[start:start + len(t)] += bell * envelope(len(t), 0.002, 3.5)
    return normalise(fade_out(out, 0.05), 0.7)


@sound("menu_click.wav")
def click():
    n = int(0.04 * RATE)
    t = seconds(0.04)
    x = shaped_noise(n, 1, band(3500, 1500)) * envelope(n, 0.0005, 180)
    x += 0.5 * np.sin(2 * np.pi * 1800 * t) * envelope(n, 0.0005, 120)
    return normalise(x, 0.6)


@sound("menu_Tone.wav")
def tone():
    t = seconds(0.45)
    x = np.sin(2 * np.pi * 660 * t) * envelope(len(t), 0.01, 9)
    second = t >= 0.12
    x[second] += np.sin(2 * np.pi * 990 * t[second]) * envelope(second.sum(), 0.01, 8)
    return normalise(fade_out(x, 0.05), 0.6)


@sound("menu_Thud.wav")
def thud():
    t = seconds(0.35)
    f = 90 * np.exp(-t * 6) + 45
    x = np.sin(2 * np.pi * np.cumsum(f) / RATE) * envelope(len(t), 0.002, 14)
    x += 0.3 * shaped_noise(len(t), 2, lowpass(400)) * envelope(len(t), 0.001, 30)
    return normalise(fade_out(x, 0.03), 0.8)


# --- hits: impacts ---------------------------------------------------------------------------

def impact(seed, duration, body_hz, body_decay, noise_cut, noise_decay, crack=0.0, squelch=0.0):
    n = int(duration * RATE)
    t = seconds(duration)
    f = body_hz * (1 + 0.8 * np.exp(-t * 40))
    x = np.sin(2 * np.pi * np.cumsum(f) / RATE) * envelope(n, 0.001, body_decay)
    x += 0.7 * shaped_noise(n, seed, lowpass(noise_cut)) * envelope(n, 0.0005, noise_decay)
    if crack:
        x += crack * shaped_noise(n, seed + 1, band(4000, 2000)) * envelope(n, 0.0002, 120)
    if squelch:
        wet = shaped_noise(n, seed + 2, band(700, 300))
        x += squelch * wet * envelope(n, 0.01, 12) * (0.5 + 0.5 * np.sin(2 * np.pi * 23 * t))
    return normalise(fade_out(x, 0.02), 0.9)


SOUNDS["Sounds/HitBloody.wav"] = lambda: impact(10, 0.45, 80, 18, 1500, 25, squelch=0.8)
SOUNDS["Sounds/HitBloody3.wav"] = lambda: impact(11, 0.5, 70, 15, 1200, 20, squelch=1.0)
SOUNDS["Sounds/HitCrack2.wav"] = lambda: impact(12, 0.3, 120, 30, 3000, 40, crack=1.2)
SOUNDS["Sounds/HitPunch3.wav"] = lambda: impact(13, 0.28, 100, 28, 2500, 35, crack=0.3)
SOUNDS["Sounds/HitThud.wav"] = lambda: impact(14, 0.4, 60, 16, 800, 22)


# --- hits: voices ----------------------------------------------------------------------------

VOICES = {
    # name: duration, pitch from, pitch to, vowel from, vowel to, options
    "FemaleHitGrunt.wav": (0.28, 330, 250, "u", "u", {}),
    "FemaleHitGrunt2.wav": (0.32, 360, 270, "ae", "u", {}),
    "FemaleScream2.wav": (0.8, 620, 820, "a", "ae", {"vibrato": 0.02, "breath": 0.25}),
    "FemaleScream3.wav": (1.0, 700, 560, "ae", "a", {"vibrato": 0.03, "breath": 0.25}),
    "MaleHitGroan.wav": (0.7, 140, 95, "o", "u", {"rough": 0.03}),
    "MaleHitGroan2.wav": (0.8, 130, 85, "a", "o", {"rough": 0.04}),
    "MaleHitGrunt.wav": (0.25, 150, 110, "u", "u", {}),
    "MaleHitGrunt2.wav": (0.3, 165, 120, "ae", "u", {}),
    "MaleHitGrunt3.wav": (0.22, 140, 115, "e", "u", {}),
    "MaleHitPain.wav": (0.55, 190, 140, "a", "u", {"vibrato": 0.01}),
    "MaleHitPain2.wav": (0.6, 210, 150, "ae", "o", {"vibrato": 0.015}),
    "MaleHitPain3.wav": (0.5, 180, 130, "a", "o", {"rough": 0.02}),
    "MaleYell.wav": (0.7, 200, 240, "e", "a", {"vibrato": 0.01, "attack": 0.05}),
    "MaleYellLong.wav": (1.5, 190, 260, "ae", "a", {"vibrato": 0.02, "attack": 0.08}),
}

for _i, (_name, (_d, _f0, _f1, _v0, _v1, _opts)) in enumerate(VOICES.items()):
    SOUNDS["Sounds/" + _name] = (lambda d, a, b, v0, v1, o, s: lambda: normalise(
        voice(d, a, b, v0, v1, s, **o), 0.85))(_d, _f0, _f1, _v0, _v1, _opts, 100 + _i * 7)


# --- hits: misses ----------------------------------------------------------------------------

def whoosh(seed, duration, low, high, width):
    n = int(duration * RATE)
    x = shaped_noise(n, seed, lambda f: np.ones_like(f))

    def gains(t, f):
        s = min(1.0, t / duration)
        centre = low + (high - low) * np.sin(np.pi * s)
        return np.exp(-0.5 * ((f - centre) / width) ** 2)

    y = time_varying_filter(x, gains)
    t = seconds(duration)
    env = np.sin(np.pi * np.clip(t / duration, 0, 1)) ** 2
    return normalise(y * env, 0.7)


SOUNDS["Sounds/HitHeavyMiss.wav"] = lambda: whoosh(20, 0.5, 200, 900, 250)
SOUNDS["Sounds/HitSwingMiss.wav"] = lambda: whoosh(21, 0.3, 500, 2200, 500)
SOUNDS["Sounds/HitSwingMiss2.wav"] = lambda: whoosh(22, 0.35, 400, 1800, 450)


# --- ambient loop ----------------------------------------------------------------------------

@sound("ambient_machine.wav")
def ambient_machine():
    # Every part repeats a whole number of times in the loop, so its end meets its start.
    duration = 8.0
    n = int(duration * RATE)
    t = np.arange(n) / RATE
    hum = sum(a * np.sin(2 * np.pi * f * t) for f, a in ((55, 1.0), (110, 0.5), (165, 0.25), (220, 0.12)))
    throb = 0.75 + 0.25 * np.sin(2 * np.pi * 0.5 * t)
    air = shaped_noise(n, 30, lambda f: lowpass(600)(f) * 0.6 + band(2500, 800)(f) * 0.1)
    return normalise(hum * throb * 0.6 + air * 0.5, 0.5)


# The hit sounds live only in the archive; the rest are loose files.
PACKED = ["Sounds/" + n for n in (
    "HitBloody.wav", "HitBloody3.wav", "HitCrack2.wav", "HitPunch3.wav", "HitThud.wav",
    "HitHeavyMiss.wav", "HitSwingMiss.wav", "HitSwingMiss2.wav")] + ["Sounds/" + n for n in VOICES]


def main(argv):
    packed = "--packed" in argv
    argv = [a for a in argv if a != "--packed"]
    chosen = sorted(p for p in SOUNDS if (p in PACKED) == packed)

    def make(out):
        for path in chosen:
            outfiles.write_wav("%s/%s" % (out, path), SOUNDS[path](), RATE)

    return outfiles.run_generator(argv, chosen, make)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
