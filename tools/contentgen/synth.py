"""Small synthesis helpers for the sound and music generators (numpy only, fixed seeds)."""
import numpy as np

RATE = 22050


def seconds(d, rate=RATE):
    return np.arange(int(d * rate)) / rate


def envelope(n, attack, decay_rate, rate=RATE):
    """Linear attack of `attack` seconds, then exponential decay with rate decay_rate per second."""
    t = np.arange(n) / rate
    a = np.clip(t / max(attack, 1e-6), 0, 1)
    return a * np.exp(-decay_rate * np.maximum(t - attack, 0))


def fade_out(x, d, rate=RATE):
    n = min(len(x), int(d * rate))
    x = x.copy()
    if n:
        x[-n:] *= np.linspace(1, 0, n)
    return x


def shaped_noise(n, seed, gain_of_frequency, rate=RATE):
    """Noise with the spectrum gain_of_frequency(f); periodic over its own length."""
    r = np.random.RandomState(seed)
    spectrum = (r.randn(n // 2 + 1) + 1j * r.randn(n // 2 + 1))
    f = np.fft.rfftfreq(n, 1.0 / rate)
    out = np.fft.irfft(spectrum * gain_of_frequency(f), n)
    return out / (np.abs(out).max() + 1e-12)


def band(centre, width):
    return lambda f: np.exp(-0.5 * ((f - centre) / width) ** 2)


def lowpass(cut):
    return lambda f: 1.0 / (1.0 + (f / cut) ** 4)


def time_varying_filter(x, gains, frame=512, hop=128):
    """Filters x frame by frame (overlap-add); gains(k, f) gives the gain of frame k at frequencies f."""
    window = np.hanning(frame)
    padded = np.concatenate([np.zeros(frame), x, np.zeros(frame)])
    out = np.zeros_like(padded)
    norm = np.zeros_like(padded)
    f = np.fft.rfftfreq(frame, 1.0 / RATE)
    frames = (len(padded) - frame) // hop + 1
    for k in range(frames):
        at = k * hop
        seg = padded[at:at + frame] * window
        spectrum = np.fft.rfft(seg) * gains(max(0, at - frame) / RATE, f)
        out[at:at + frame] += np.fft.irfft(spectrum, frame) * window
        norm[at:at + frame] += window ** 2
    out = out / np.maximum(norm, 1e-3)
    return out[frame:frame + len(x)]


def formant_gain(f, formants):
    g = np.zeros_like(f)
    for centre, bandwidth, level in formants:
        g += level / (1.0 + ((f - centre) / (bandwidth / 2)) ** 2)
    return g


VOWELS = {
    # (centre, bandwidth, level) of the first three formants
    "a": [(800, 110, 1.0), (1250, 140, 0.6), (2600, 200, 0.25)],
    "u": [(550, 100, 1.0), (1000, 130, 0.45), (2500, 200, 0.15)],
    "o": [(480, 90, 1.0), (850, 110, 0.55), (2500, 200, 0.15)],
    "e": [(550, 100, 1.0), (1850, 160, 0.5), (2600, 200, 0.3)],
    "ae": [(700, 110, 1.0), (1700, 150, 0.55), (2600, 200, 0.3)],
}


def mix_vowels(v1, v2, t):
    return [(c1 + (c2 - c1) * t, b1 + (b2 - b1) * t, l1 + (l2 - l1) * t)
            for (c1, b1, l1), (c2, b2, l2) in zip(VOWELS[v1], VOWELS[v2])]


def voice(duration, f0_start, f0_end, vowel_start, vowel_end, seed, breath=0.15, vibrato=0.0,
          attack=0.02, rough=0.0):
    """A sung vowel by additive synthesis: harmonics of a gliding pitch shaped by moving formants."""
    r = np.random.RandomState(seed)
    n = int(duration * RATE)
    t = np.arange(n) / RATE
    s = t / duration
    curve = s ** 0.7
    f0 = f0_start + (f0_end - f0_start) * curve
    f0 = f0 * (1 + vibrato * np.sin(2 * np.pi * 5.5 * t)) * (1 + 0.01 * np.cumsum(r.randn(n)) / np.sqrt(n))
    if rough:
        f0 = f0 * (1 + rough * np.sin(2 * np.pi * 31 * t))
    phase = 2 * np.pi * np.cumsum(f0) / RATE
    out = np.zeros(n)
    harmonics = int(5000 / max(f0.min(), 60))
    for k in range(1, harmonics + 1):
        fk = k * f0
        formants = mix_vowels(vowel_start, vowel_end, s)
        gain = np.zeros(n)
        for (centre, bandwidth, level) in formants:
            gain += level / (1.0 + ((fk - centre) / (bandwidth / 2)) ** 2)
        gain *= (fk < RATE / 2 - 500) / k ** 0.5
        out += gain * np.sin(k * phase + r.rand() * 2 * np.pi)
    noise = shaped_noise(n, seed + 1, lambda f: formant_gain(f, VOWELS[vowel_start]) + 0.05)
    out = out / (np.abs(out).max() + 1e-12) + breath * noise
    env = np.clip(t / attack, 0, 1) * np.clip((duration - t) / (0.35 * duration), 0, 1) ** 1.5
    return out * env


def normalise(x, peak=0.85):
    return x * (peak / (np.abs(x).max() + 1e-12))
