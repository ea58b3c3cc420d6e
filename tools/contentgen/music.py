"""Generates the music loop "Music/metal madness mix.mp3": 16 bars of drums, bass and distorted
power chords at 120 beats a minute (32 seconds), synthesised and encoded with lame.

usage: music.py --lame PATH (--list | --out DIR)
"""
import argparse
import os
import subprocess
import sys
import tempfile

import numpy as np

import outfiles

RATE = 44100
BPM = 120
BARS = 16
BEAT = 60.0 / BPM
LENGTH = BARS * 4 * BEAT
OUTPUT = "Music/metal madness mix.mp3"

# Root notes (MIDI) of the power chords, one per half bar, over a four-bar phrase.
RIFF = [40, 40, 43, 45, 40, 40, 47, 45, 40, 43, 45, 47, 48, 47, 45, 43]


def hz(note):
    return 440.0 * 2 ** ((note - 69) / 12.0)


def place(track, start, sound):
    i = int(start * RATE)
    n = min(len(sound), len(track) - i)
    if n > 0:
        track[i:i + n] += sound[:n]


def kick():
    t = np.arange(int(0.35 * RATE)) / RATE
    f = 50 + 110 * np.exp(-t * 35)
    return np.sin(2 * np.pi * np.cumsum(f) / RATE) * np.exp(-t * 9)


def snare(r):
    t = np.arange(int(0.25 * RATE)) / RATE
    noise = r.randn(len(t))
    noise = noise - np.convolve(noise, np.ones(4) / 4, "same")
    return (0.8 * noise * np.exp(-t * 18) + 0.4 * np.sin(2 * np.pi * 190 * t) * np.exp(-t * 25))


def hat(r):
    t = np.arange(int(0.06 * RATE)) / RATE
    noise = r.randn(len(t))
    return (noise - np.roll(noise, 1)) * np.exp(-t * 70) * 0.3


def chord(root, duration, r):
    t = np.arange(int(duration * RATE)) / RATE
    wave = np.zeros_like(t)
    for note, level in ((root, 1.0), (root + 7, 0.8), (root + 12, 0.5)):
        for detune in (-0.004, 0.004):
            phase = (hz(note) * (1 + detune) * t + r.rand()) % 1.0
            wave += level * (2 * phase - 1)
    distorted = np.tanh(wave * 3.0)
    # Palm-muted chug: each eighth note restarts a short envelope.
    eighth = BEAT / 2
    env = np.exp(-((t % eighth) / eighth) * 2.5) * 0.8 + 0.2
    smooth = np.convolve(distorted * env, np.ones(6) / 6, "same")
    return smooth * np.clip((duration - t) / 0.01, 0, 1)


def bass(root, duration):
    t = np.arange(int(duration * RATE)) / RATE
    phase = (hz(root - 12) * t) % 1.0
    tri = 2 * np.abs(2 * phase - 1) - 1
    return tri * np.clip((duration - t) / 0.01, 0, 1) * np.clip(t / 0.005, 0, 1)


def render():
    r = np.random.RandomState(1234)
    n = int(LENGTH * RATE)
    drums = np.zeros(n)
    guitar_l = np.zeros(n)
    guitar_r = np.zeros(n)
    low = np.zeros(n)
    k, hats = kick(), [hat(r) for _ in range(4)]
    snares = [snare(r) for _ in range(4)]
    for bar in range(BARS):
        start = bar * 4 * BEAT
        for beat in range(4):
            place(drums, start + beat * BEAT, k * (1.0 if beat % 2 == 0 else 0.6))
            if beat % 2 == 1:
                place(drums, start + beat * BEAT, snares[(bar + beat) % 4])
            for half in range(2):
                place(drums, start + (beat + half / 2) * BEAT, hats[(beat * 2 + half) % 4])
        if bar % 4 == 3:   # a fill of kicks before each phrase turns
            for s in range(4):
                place(drums, start + 3 * BEAT + s * BEAT / 4, k * 0.7)
        for half in range(2):
            root = RIFF[(bar % 4) * 4 + half * 2 + (bar // 4) % 2]
            t0 = start + half * 2 * BEAT
            place(guitar_l, t0, chord(root, 2 * BEAT, r))
            place(guitar_r, t0 + 0.012, chord(root, 2 * BEAT, r))
            place(low, t0, bass(root, 2 * BEAT))
    left = 0.55 * drums + 0.35 * guitar_l + 0.35 * low
    right = 0.55 * drums + 0.35 * guitar_r + 0.35 * low
    stereo = np.stack([left, right], axis=1)
    return stereo * (0.9 / np.abs(stereo).max())


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("--lame", default="lame")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--out")
    args = parser.parse_args(argv)

    def make(out):
        target = os.path.join(out, OUTPUT)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with tempfile.TemporaryDirectory() as temp:
            wav = os.path.join(temp, "music.wav")
            mp3 = os.path.join(temp, "music.mp3")
            outfiles.write_wav(wav, render(), RATE)
            subprocess.run([args.lame, "--quiet", "--cbr", "-b", "128", "-q", "5", wav, mp3], check=True)
            with open(mp3, "rb") as f:
                outfiles.write_bytes(target, f.read())

    return outfiles.run_generator(["--list"] if args.list else ["--out", args.out or ""], [OUTPUT], make)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
